/*
 * Tracks the two addresses a camera may hold, with the time, network card and answer order of
 * each. A slot is free while its text is empty, and slots are found by comparing text. AddAddress
 * comes first: the later updates pass silently over an address no slot holds.
 */
#include "registry/camera_record.h"

#include "base/now_seconds.h"

// An empty address matches a free slot, so AddAddress then returns true without storing anything.
bool CameraRecord::HasAddress(const std::string& address) const
{
    return address == slots[0].address || address == slots[1].address;
}

bool CameraRecord::AddAddress(const std::string& address)
{
    if (HasAddress(address))
        return true;
    for (AddressSlot& slot : slots) {
        if (slot.address.empty()) {
            slot.address = address;
            slot.lastSeen = NowSeconds();
            return true;
        }
    }
    return false;
}

bool CameraRecord::RemoveAddress(const std::string& address)
{
    // The sweep passes a slot's own text: compare on a copy, since clearing
    // that slot would change the argument under our feet.
    const std::string wanted = address;
    bool removed = false;
    for (AddressSlot& slot : slots) {
        if (slot.address == wanted) {
            slot.address.clear();
            slot.card.reset();
            // Back to 0, or the slot's next address would inherit this one's start; lastSeen may
            // stay, since AddAddress stamps it anew.
            slot.heldSince = 0;
            slot.answered = 0;
            removed = true;
        }
    }
    return removed;
}

void CameraRecord::TouchAddress(const std::string& address)
{
    if (!HasAddress(address))
        return;
    const std::int64_t now = NowSeconds();
    for (AddressSlot& slot : slots) {
        if (slot.address == address)
            slot.lastSeen = now;
    }
}

namespace {

bool SameCard(const std::optional<NetworkCard>& held, const NetworkCard* card)
{
    // A null card equals only an empty slot card, so losing a known card counts as a change.
    if (!card)
        return !held;
    return held && held->index == card->index && held->address == card->address
        && held->prefix == card->prefix && held->name == card->name;
}

} // namespace

bool CameraRecord::SetCard(const std::string& address, const NetworkCard* card)
{
    bool changed = false;
    for (AddressSlot& slot : slots) {
        if (slot.address.empty() || slot.address != address || SameCard(slot.card, card))
            continue;
        slot.card = card ? std::optional<NetworkCard>(*card) : std::nullopt;
        changed = true;
    }
    return changed;
}

void CameraRecord::Answered(const std::string& address, std::uint64_t order)
{
    for (AddressSlot& slot : slots) {
        if (slot.address.empty() || slot.address != address)
            continue;
        // Set by the first answer only: orders 7 and then 9 leave heldSince at 7 and answered at
        // 9.
        if (slot.heldSince == 0)
            slot.heldSince = order;
        slot.answered = order;
    }
}
