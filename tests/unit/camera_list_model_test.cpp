#include "tiles/camera_list_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets the first two slots and leaves any others as they are by default; an empty text stands for
// a slot without an address.
AddressSlots At(const char* first, const char* second = "")
{
    AddressSlots slots;
    slots[0].address = first;
    slots[1].address = second;
    return slots;
}

// What the model asks of its window, in order.
struct Window {
    // The callbacks hold this, so a Window has to stay where it was made. The list is declared
    // before the model and so exists for as long as the model can call back.
    std::vector<std::string> asked;
    CameraListModel model{{[this] { asked.push_back("repaint"); },
                           [this](std::int32_t height) {
                               asked.push_back("relayout " + std::to_string(height));
                           }}};
};

TEST(CameraListModel, AsksForARepaintOnlyWhenATileChanges)
{
    Window window;
    const std::int32_t id = window.model.AddCamera("Cam", At("10.0.0.1"), "Hall");
    window.model.UpdateCamera(id, "Door", At("10.0.0.1"), "Hall");
    // An id that no tile has changes nothing and asks for nothing. Adding and removing do not ask
    // by themselves either; that is left to RefreshIfChanged.
    window.model.UpdateCamera(id + 1, "Nobody", At("10.0.0.2"), "");
    window.model.RemoveCamera(id);
    EXPECT_EQ(window.asked, (std::vector<std::string>{"repaint"}));
}

TEST(CameraListModel, RelayoutOnceWhenTilesCameOrWent)
{
    Window window;
    // Nothing has been added yet, so this call asks for nothing. Two additions later share one
    // relayout, and the repeated call after it finds nothing new.
    window.model.RefreshIfChanged();
    const std::int32_t id = window.model.AddCamera("Cam", At("10.0.0.1"), "Hall");
    window.model.AddCamera("Yard", At("10.0.0.2"), "Out");
    window.model.RefreshIfChanged();
    window.model.RefreshIfChanged();
    window.model.UpdateCamera(id, "Cam", At("", "10.0.0.3"), "Hall"); // addresses moved
    window.model.RefreshIfChanged();
    EXPECT_EQ(window.asked,
              (std::vector<std::string>{"relayout 33", "repaint", "relayout 33"}));
}

TEST(CameraListModel, SelectAtSelectsTheTileUnderThePoint)
{
    Window window;
    window.model.AddCamera("B", At("10.0.0.2"), "");
    // Added second but shown first, as A sorts before B, so the point (20, 20) falls on it.
    const std::int32_t first = window.model.AddCamera("A", At("10.0.0.1"), "");

    EXPECT_FALSE(window.model.SelectAt(5, 5).has_value()); // the margin
    const std::optional<Tile> tile = window.model.SelectAt(20, 20);
    ASSERT_TRUE(tile.has_value());
    EXPECT_TRUE(tile->selected);
    EXPECT_EQ(tile->Name(), "A");
    EXPECT_EQ(tile->Addresses()[0], "10.0.0.1");
    EXPECT_EQ(window.model.HitTest(20, 20), first);
    EXPECT_TRUE(window.model.Find(first)->selected);
    EXPECT_EQ(window.model.Size(), 2u);
}

TEST(CameraListModel, KeysMoveTheSelectionInDisplayOrder)
{
    Window window;
    EXPECT_EQ(window.model.SelectMoved(ListKey::Next, 5), std::nullopt); // no tiles
    const std::int32_t c = window.model.AddCamera("C", At("10.0.0.3"), "");
    const std::int32_t a = window.model.AddCamera("A", At("10.0.0.1"), "");
    const std::int32_t b = window.model.AddCamera("B", At("10.0.0.2"), "");
    EXPECT_EQ(window.model.SelectedTile(), std::nullopt);

    // With nothing selected, Next starts at the first tile shown and not at the one added first.
    std::optional<Tile> tile = window.model.SelectMoved(ListKey::Next, 5);
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(tile->Name(), "A");
    EXPECT_TRUE(tile->selected);
    EXPECT_EQ(tile->rect.y, 10);
    EXPECT_EQ(window.model.SelectMoved(ListKey::Next, 5)->Name(), "B");
    EXPECT_EQ(window.model.SelectMoved(ListKey::Last, 5)->Name(), "C");
    EXPECT_EQ(window.model.SelectMoved(ListKey::Previous, 5)->Name(), "B");
    ASSERT_TRUE(window.model.SelectedTile().has_value());
    EXPECT_EQ(window.model.SelectedTile()->first, b);
    EXPECT_FALSE(window.model.Find(a)->selected);

    // The selected tile expires: the selection goes, the next key starts over.
    window.model.RemoveCamera(b);
    EXPECT_EQ(window.model.SelectedTile(), std::nullopt);
    EXPECT_EQ(window.model.SelectMoved(ListKey::PageDown, 5)->Name(), "A");
    // Two tiles are left, so a page down from A stops at the last one.
    EXPECT_EQ(window.model.SelectMoved(ListKey::PageDown, 5)->Name(), "C");
    EXPECT_EQ(window.model.SelectedTile()->first, c);
    EXPECT_EQ(window.model.InOrder().size(), 2u);
    // Keys ask the window for nothing: it repaints and scrolls itself.
    EXPECT_TRUE(window.asked.empty());
}

// A screen reader walks the tiles one place at a time, as they are shown.
TEST(CameraListModel, PlacesOfTheTilesShown)
{
    Window window;
    const std::int32_t c = window.model.AddCamera("C", At("10.0.0.3"), "");
    const std::int32_t a = window.model.AddCamera("A", At("10.0.0.1"), "");
    const std::int32_t b = window.model.AddCamera("B", At("10.0.0.2"), "");
    EXPECT_EQ(window.model.ShownSize(), 3u);
    ASSERT_TRUE(window.model.ShownAt(2).has_value());
    EXPECT_EQ(window.model.ShownAt(2)->first, c);
    // Places count from 0 and tiles are 110 apart: the first starts at 10, so place 2 starts at 10
    // + 2 * 110 = 230.
    EXPECT_EQ(window.model.ShownAt(2)->second.rect.y, 230);
    EXPECT_EQ(window.model.ShownAt(3), std::nullopt);
    EXPECT_EQ(window.model.PlaceOf(b), 1u);
    EXPECT_EQ(window.model.SelectedPlace(), std::nullopt);

    window.model.Select(c);
    EXPECT_EQ(window.model.SelectedPlace(), 2u);
    EXPECT_TRUE(window.model.ShownAt(2)->second.selected);

    // A filter: the hidden tile has no place, the others close up.
    window.model.ShowOnly(std::unordered_set<std::int32_t>{a, c});
    EXPECT_EQ(window.model.ShownSize(), 2u);
    EXPECT_EQ(window.model.PlaceOf(b), std::nullopt);
    EXPECT_EQ(window.model.PlaceOf(c), 1u);
    EXPECT_EQ(window.model.SelectedPlace(), 1u);
    EXPECT_EQ(window.model.ShownAt(1)->first, c);
    EXPECT_EQ(window.model.ShownAt(2), std::nullopt);
    // The filter hides a tile without removing it, so Size still counts all three.
    EXPECT_EQ(window.model.Size(), 3u);

    // A new tile ahead of the selected one moves it down.
    window.model.ShowOnly(std::nullopt);
    window.model.AddCamera("AA", At("10.0.0.4"), "");
    // The order is now A, AA, B, C, which puts the selected C at place 3.
    EXPECT_EQ(window.model.SelectedPlace(), 3u);
    window.model.RemoveCamera(c);
    EXPECT_EQ(window.model.SelectedPlace(), std::nullopt);
    EXPECT_EQ(window.model.PlaceOf(c), std::nullopt);
}

} // namespace
