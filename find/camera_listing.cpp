#include "find/camera_listing.h"

#include "base/untrusted_text.h"
#include "base/network_text.h"

#include <algorithm>
#include <memory>
#include <numeric>

ListedCamera ListedCameraOf(const CameraSnapshot& camera, const CameraProblems* problems)
{
    ListedCamera listed;
    listed.serial = RepairUtf8(camera.serial);
    listed.name = RepairUtf8(camera.name);
    listed.location = RepairUtf8(camera.location);
    for (const AddressSlot& slot : camera.slots) {
        if (!slot.address.empty())
            listed.addresses.push_back(RepairUtf8(slot.address));
    }
    listed.tileId = camera.tileId;
    const AddressSlot* latest = nullptr;
    for (const AddressSlot& slot : camera.slots) {
        if (!slot.address.empty() && (!latest || slot.lastSeen > latest->lastSeen))
            latest = &slot;
    }
    if (latest && latest->card)
        listed.card = RepairUtf8(latest->card->name);
    if (problems) {
        for (const ProblemAt& at : problems->problems) {
            const std::string name = ProblemName(at.problem);
            if (std::find(listed.problems.begin(), listed.problems.end(), name)
                == listed.problems.end())
                listed.problems.push_back(name);
            listed.notes.push_back(RepairUtf8(ProblemLine(at, camera.serial)));
        }
    }
    return listed;
}

bool Reachable(const CameraSnapshot& camera)
{
    return std::any_of(camera.slots.begin(), camera.slots.end(),
                       [](const AddressSlot& slot) { return !slot.address.empty(); });
}

namespace {

// One text of a camera as the window's order compares it. Kept as the
// snapshot's bytes when the toolkit reads them as UTF-8, which gives the
// same code points: a copy of every name as a wxString would cost more
// than the listing itself at 20,000 cameras.
struct OrderText {
    const std::string* bytes;
    bool utf8;
    // Only when not UTF-8: the user's character set's reading.
    std::unique_ptr<wxString> converted;

    explicit OrderText(const std::string& text)
        : bytes(&text),
          // As FromNetworkText decides, and only text that is UTF-8 by the
          // strict rules, which DecodeUtf8 reads as the toolkit does.
          utf8(text.empty()
               || (!wxString::FromUTF8(text.data(), text.size()).empty() && RepairUtf8(text) == text))
    {
        if (!utf8)
            converted = std::make_unique<wxString>(FromNetworkText(text));
    }
    wxString Converted() const
    {
        return utf8 ? FromNetworkText(*bytes) : *converted;
    }
};

// Where a code point sorts among the toolkit's code units: UTF-16 on
// Windows puts those past U+FFFF (surrogate pairs) between U+D7FF and
// U+E000; UTF-32 elsewhere keeps code point order.
char32_t UnitOrder(char32_t c)
{
#ifdef _WIN32
    if (c >= 0x10000)
        return 0xD800 + (c - 0x10000);
    if (c >= 0xE000)
        return c + 0x110000;
#endif
    return c;
}

int Compare(const OrderText& a, const OrderText& b)
{
    if (!a.utf8 || !b.utf8)
        return a.Converted().compare(b.Converted());
    const std::string& x = *a.bytes;
    const std::string& y = *b.bytes;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < x.size() && j < y.size()) {
        const char32_t p = UnitOrder(DecodeUtf8(x, i));
        const char32_t q = UnitOrder(DecodeUtf8(y, j));
        if (p != q)
            return p < q ? -1 : 1;
    }
    return (i < x.size()) - (j < y.size());
}

} // namespace

std::vector<std::size_t> ListOrder(const std::vector<CameraSnapshot>& snapshot)
{
    // The window orders its tiles by the texts it shows, converted as the
    // registry hands them over, which is not how they are printed here:
    // by name, then location, then arrival, as TileOrderLess does.
    struct Key {
        OrderText name;
        OrderText location;
        std::int32_t id;
    };
    std::vector<Key> keys;
    keys.reserve(snapshot.size());
    for (const CameraSnapshot& camera : snapshot)
        keys.push_back({OrderText(camera.name), OrderText(camera.location), camera.tileId});

    std::vector<std::size_t> order(snapshot.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int c = Compare(keys[a].name, keys[b].name))
            return c < 0;
        if (const int c = Compare(keys[a].location, keys[b].location))
            return c < 0;
        return keys[a].id < keys[b].id;
    });
    return order;
}

SnapshotRows::SnapshotRows(std::vector<CameraSnapshot> cameras,
                           std::vector<CameraProblems> problems)
    : snapshot(std::move(cameras)), problems(std::move(problems))
{
    for (const std::size_t i : ListOrder(snapshot)) {
        if (Reachable(snapshot[i]))
            order.push_back(i);
    }
}

std::vector<ListedCamera> ListCameras(const std::vector<CameraSnapshot>& snapshot,
                                      const std::vector<CameraProblems>& problems)
{
    std::vector<ListedCamera> listed;
    listed.reserve(snapshot.size());
    for (const std::size_t i : ListOrder(snapshot)) {
        if (Reachable(snapshot[i]))
            listed.push_back(ListedCameraOf(snapshot[i], ProblemsOf(problems, snapshot[i].serial)));
    }
    return listed;
}
