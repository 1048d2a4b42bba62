/*
 * Builds the tooltip from one camera snapshot, passing the serial, addresses and location through
 * TipField for decoding, flattening and shortening.
 */
#include "tiles/camera_tip.h"

#include "base/network_text.h"

namespace {

wxString TipField(const std::string& bytes)
{
    wxString text = OneLineText(FromNetworkText(bytes));
    if (text.length() > TipFieldLength)
        text = text.Left(TipFieldLength) + wxString::FromUTF8("\xe2\x80\xa6");
    return text;
}

} // namespace

wxString CameraTipText(const CameraSnapshot& camera, std::int64_t now)
{
    wxString text = "Serial: " + TipField(camera.serial);
    for (const AddressSlot& slot : camera.slots) {
        if (slot.address.empty())
            continue;
        text << '\n' << TipField(slot.address);
        // A clock behind the last answer shows no negative age: now 100 with lastSeen 103 gives "0
        // s ago".
        if (now >= 0 && slot.lastSeen >= 0)
            text << ", " << (now > slot.lastSeen ? now - slot.lastSeen : 0) << " s ago";
    }
    return text + "\nLocation: " + TipField(camera.location);
}
