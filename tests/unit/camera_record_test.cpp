/*
 * Checks how a camera record fills, clears and re-stamps its two address slots. A table gives the
 * slots before and after one operation, together with the returned value and the number of clock
 * reads; the fixture's fake clock supplies the time. Two further tests run several operations on a
 * record in sequence and remove an address through the slot's own text.
 */
#include "registry/camera_record.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

enum class Op { Add, Remove, Touch };

struct RecordCase {
    const char* what;
    AddressSlots before;
    Op op;
    std::string address;
    std::int64_t clock;
    bool result; // Touch returns nothing; left false there
    AddressSlots after;
    // An exact count, so an operation that asks for the time without having a slot to stamp fails
    // its case.
    int clockReads;
};

std::ostream& operator<<(std::ostream& out, const RecordCase& c)
{
    return out << c.what;
}

// Keeps the table short; the third member of each slot is left at its default and is not compared.
AddressSlots Slots(std::string a0, std::int64_t t0, std::string a1, std::int64_t t1)
{
    return {AddressSlot{std::move(a0), t0, {}}, AddressSlot{std::move(a1), t1, {}}};
}

class CameraRecordTest : public FakeClockTest,
                         public testing::WithParamInterface<RecordCase> {};

TEST_P(CameraRecordTest, Operation)
{
    const RecordCase& c = GetParam();
    CameraRecord record;
    // Set directly and not through AddAddress, so that a case can start from states adding would
    // not produce, such as an empty slot with a time.
    record.slots = c.before;
    FakeClock::now = c.clock;

    bool result = false;
    switch (c.op) {
    case Op::Add: result = record.AddAddress(c.address); break;
    case Op::Remove: result = record.RemoveAddress(c.address); break;
    // Nothing comes back here, so result keeps its initial false and matches the table's filler
    // value.
    case Op::Touch: record.TouchAddress(c.address); break;
    }

    EXPECT_EQ(result, c.result);
    // Times are compared for empty slots as well: removing "a" stamped 90 must leave an empty slot
    // that still holds 90.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(record.slots[i].address, c.after[i].address) << "slot " << i;
        EXPECT_EQ(record.slots[i].lastSeen, c.after[i].lastSeen) << "slot " << i;
    }
    EXPECT_EQ(FakeClock::reads, c.clockReads);
}

// Free slots carry a stale time of their own (7) so that a stray write shows.
const RecordCase Cases[] = {
    {"add to empty record", Slots("", 7, "", 7), Op::Add, "a", 100, true,
     Slots("a", 100, "", 7), 1},
    {"add fills second", Slots("a", 90, "", 7), Op::Add, "b", 100, true,
     Slots("a", 90, "b", 100), 1},
    {"freed first slot is filled first", Slots("", 90, "b", 95), Op::Add, "c", 100, true,
     Slots("c", 100, "b", 95), 1},
    {"add held by second keeps first free", Slots("", 7, "b", 95), Op::Add, "b", 100, true,
     Slots("", 7, "b", 95), 0},
    {"add held by first refreshes nothing", Slots("a", 90, "b", 95), Op::Add, "a", 100, true,
     Slots("a", 90, "b", 95), 0},
    {"add empty with a free slot", Slots("a", 90, "", 7), Op::Add, "", 100, true,
     Slots("a", 90, "", 7), 0},
    {"add empty to empty record", Slots("", 7, "", 7), Op::Add, "", 100, true,
     Slots("", 7, "", 7), 0},
    {"add empty with both taken", Slots("a", 90, "b", 95), Op::Add, "", 100, false,
     Slots("a", 90, "b", 95), 0},
    {"add third address", Slots("a", 90, "b", 95), Op::Add, "c", 100, false,
     Slots("a", 90, "b", 95), 0},
    {"add differs in case", Slots("cam", 90, "", 7), Op::Add, "CAM", 100, true,
     Slots("cam", 90, "CAM", 100), 1},
    {"add with no clock", Slots("", 7, "", 7), Op::Add, "a", -1, true, Slots("a", -1, "", 7), 1},
    {"remove first keeps times", Slots("a", 90, "b", 95), Op::Remove, "a", 100, true,
     Slots("", 90, "b", 95), 0},
    {"remove second", Slots("a", 90, "b", 95), Op::Remove, "b", 100, true,
     Slots("a", 90, "", 95), 0},
    {"remove unknown", Slots("a", 90, "b", 95), Op::Remove, "c", 100, false,
     Slots("a", 90, "b", 95), 0},
    {"remove prefix of held", Slots("a.1", 90, "", 7), Op::Remove, "a.", 100, false,
     Slots("a.1", 90, "", 7), 0},
    {"touch first", Slots("a", 90, "b", 95), Op::Touch, "a", 100, false,
     Slots("a", 100, "b", 95), 1},
    {"touch second", Slots("a", 90, "b", 95), Op::Touch, "b", 100, false,
     Slots("a", 90, "b", 100), 1},
    {"touch unknown", Slots("a", 90, "b", 95), Op::Touch, "c", 100, false,
     Slots("a", 90, "b", 95), 0},
    {"touch with no clock", Slots("a", 90, "b", 95), Op::Touch, "b", -1, false,
     Slots("a", 90, "b", -1), 1},
};

INSTANTIATE_TEST_SUITE_P(Table, CameraRecordTest, testing::ValuesIn(Cases));

using CameraRecordSequenceTest = FakeClockTest;

// The free slot with the lower index is taken first, even when the other address is older than the
// new one. "c" therefore lands in slot 0 with time 1002, and "b" stays in slot 1 with 1001.
TEST_F(CameraRecordSequenceTest, RemovedFirstAddressIsRefilledBeforeTheSecond)
{
    CameraRecord record;
    ASSERT_TRUE(record.AddAddress("a"));
    FakeClock::now = 1001;
    ASSERT_TRUE(record.AddAddress("b"));
    ASSERT_TRUE(record.RemoveAddress("a"));
    FakeClock::now = 1002;
    ASSERT_TRUE(record.AddAddress("c"));
    EXPECT_EQ(record.slots[0].address, "c");
    EXPECT_EQ(record.slots[0].lastSeen, 1002);
    EXPECT_EQ(record.slots[1].address, "b");
    EXPECT_EQ(record.slots[1].lastSeen, 1001);
}

TEST_F(CameraRecordSequenceTest, RemoveTakesTheSlotsOwnTextAsArgument)
{
    // The sweep does this: the argument is the very string being cleared.
    for (std::size_t i = 0; i < 2; ++i) {
        CameraRecord record;
        record.slots = Slots("a", 90, "b", 95);
        // Clearing the slot may empty the argument too, so a removal that went on comparing after
        // the clear could be looking for an empty text.
        EXPECT_TRUE(record.RemoveAddress(record.slots[i].address)) << "slot " << i;
        EXPECT_TRUE(record.slots[i].address.empty()) << "slot " << i;
        // 1 - i is the other slot, which must come through untouched.
        EXPECT_EQ(record.slots[1 - i].address, i == 0 ? "b" : "a") << "slot " << i;
        EXPECT_EQ(record.slots[0].lastSeen, 90);
        EXPECT_EQ(record.slots[1].lastSeen, 95);
    }
}

} // namespace
