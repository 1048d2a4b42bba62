// Datagrams into the registry and its tiles, with timer ticks between them.
//
// An input is a first datagram, then any number of steps, each a 0xFF byte,
// a control byte and a datagram. The control byte's low five bits move the
// clock on by that many seconds and its top three bits give the timer ticks
// to run before the datagram. A seed that holds one response and no 0xFF
// byte is one datagram. A tick must take away exactly the cameras whose
// every address has expired; after the last datagram the clock passes the
// expiry and one tick must take every camera away. Every datagram must
// read as the JSON parser reads it.

#include "base/network_text.h"
#include "base/now_seconds.h"
#include "discovery/camera_response.h"
#include "registry/camera_registry.h"
#include "tiles/camera_list_model.h"

#include <wx/init.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned char StepMark = 0xFF;
constexpr std::int64_t Expiry = 21;
constexpr std::int64_t Start = 1'700'000'000;

std::int64_t now = Start;

std::int64_t FakeSeconds()
{
    return now;
}

// The panel's list as the window has it; repaints and relayouts go nowhere.
CameraListModel::Requests Quiet()
{
    return {[] {}, [](std::int32_t) {}};
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Holds after every datagram and every tick.
void CheckRecords(const CameraRegistry& registry, CameraListModel& tiles)
{
    const std::vector<CameraSnapshot> cameras = registry.Snapshot();
    if (tiles.Size() != cameras.size())
        Fail("tile count differs from record count");
    if (cameras.size() > CameraRegistry::MaxCameras)
        Fail("more cameras than the bound");
    std::size_t textBytes = 0;
    std::set<std::int32_t> ids;
    for (const CameraSnapshot& record : cameras) {
        const AddressSlots& slots = record.slots;
        textBytes += record.serial.size() + record.name.size() + record.location.size()
            + slots[0].address.size() + slots[1].address.size();
        if (!slots[0].address.empty() && slots[0].address == slots[1].address)
            Fail("both slots hold the same address");
        for (const AddressSlot& slot : slots) {
            if (!slot.address.empty() && (slot.lastSeen < Start || slot.lastSeen > now))
                Fail("an address stamped with a time the clock never gave");
        }
        if (!ids.insert(record.tileId).second)
            Fail("two records share a tile");
        const std::optional<Tile> tile = tiles.Find(record.tileId);
        if (!tile)
            Fail("a record without its tile");
        if (tile->Name() != FromNetworkText(record.name)
            || tile->Location() != FromNetworkText(record.location))
            Fail("a tile shows other texts than its record");
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (tile->Addresses()[i] != FromNetworkText(slots[i].address))
                Fail("a tile shows other addresses than its record");
        }
    }
    if (textBytes != registry.TextBytes())
        Fail("the registry's count of text bytes differs from its texts");
    if (textBytes > CameraRegistry::MaxTextBytes)
        Fail("more text than the bound");
}

bool Silent(const AddressSlot& slot)
{
    return slot.address.empty() || now - slot.lastSeen > Expiry;
}

void Tick(CameraRegistry& registry, CameraListModel& panel)
{
    std::set<std::string> staying;
    for (const CameraSnapshot& record : registry.Snapshot()) {
        if (!Silent(record.slots[0]) || !Silent(record.slots[1]))
            staying.insert(record.serial);
    }
    registry.OnTimer(panel);
    std::set<std::string> left;
    for (const CameraSnapshot& record : registry.Snapshot()) {
        left.insert(record.serial);
        for (const AddressSlot& slot : record.slots) {
            if (!slot.address.empty() && now - slot.lastSeen > Expiry)
                Fail("an expired address outlived a sweep");
        }
    }
    if (left != staying)
        Fail("a tick kept a camera whose every address expired, or took a live one");
    CheckRecords(registry, panel);
}

void Receive(CameraRegistry& registry, CameraListModel& panel, const std::uint8_t* bytes,
             std::size_t length)
{
    if (length == 0)
        return; // the endpoint never hands over an empty datagram
    // A buffer of its own, so that reading past the end is caught.
    std::unique_ptr<std::uint8_t[]> datagram(new std::uint8_t[length]);
    std::memcpy(datagram.get(), bytes, length);
    // The reading that skips the JSON parser for flat answers must read
    // every datagram as the parser does.
    Verdict read = Verdict::Empty;
    Verdict parsed = Verdict::Empty;
    const std::optional<CameraResponse> fast = ReadCameraResponse(datagram.get(), length, read);
    const std::optional<CameraResponse> slow =
        ReadCameraResponseByParser(datagram.get(), length, parsed);
    if (read != parsed || fast.has_value() != slow.has_value()
        || (fast
            && (fast->ip != slow->ip || fast->name != slow->name
                || fast->location != slow->location || fast->serial != slow->serial)))
        Fail("the answer reads otherwise than the JSON parser reads it");
    registry.OnResponse(datagram.get(), length, panel);
    CheckRecords(registry, panel);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!wxInitialize()) {
        std::fprintf(stderr, "cannot initialise wxWidgets\n");
        std::abort();
    }
    SetClockSource(&FakeSeconds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    now = Start;
    CameraRegistry registry;
    CameraListModel panel(Quiet());

    const std::uint8_t* const end = data + size;
    const std::uint8_t* cursor = data;
    for (;;) {
        const std::uint8_t* mark = std::find(cursor, end, StepMark);
        Receive(registry, panel, cursor, static_cast<std::size_t>(mark - cursor));
        if (mark == end || mark + 1 == end)
            break;
        const std::uint8_t control = mark[1];
        now += control & 0x1F;
        for (int ticks = control >> 5; ticks > 0; --ticks)
            Tick(registry, panel);
        cursor = mark + 2;
    }

    now += Expiry + 1;
    Tick(registry, panel);
    if (!registry.Snapshot().empty())
        Fail("a tick past every expiry left cameras");
    if (panel.Size() != 0)
        Fail("tiles left once every camera has gone");
    return 0;
}
