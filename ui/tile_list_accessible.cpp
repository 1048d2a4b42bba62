/*
 * Answers a screen reader's questions about camera tiles that are painted on one window and have
 * no windows of their own. A shown tile is a child numbered by its place in the list; ItemOf turns
 * that number back into a tile at each query, and actions go to the panel through the callbacks in
 * does. While showsTiles is false no tile is given out, and queries about the list return
 * wxACC_NOT_IMPLEMENTED, which leaves them to the system's own object. ShowTiles, SelectionMoved
 * and ListChanged send the events that make readers ask again.
 */
#include "ui/tile_list_accessible.h"

#if wxUSE_ACCESSIBILITY

#include "tiles/camera_list_model.h"
#include "tiles/camera_page.h"
#include "tiles/spoken_label.h"

#include <wx/scrolwin.h>
#include <wx/variant.h>

namespace {

// Child id 0 is wxACC_SELF, the list itself, so places counted from 0 move up by one: place 0 is
// child 1.
int ChildOfPlace(std::size_t place)
{
    return static_cast<int>(place) + 1;
}

} // namespace

TileListAccessible::TileListAccessible(wxScrolledWindow* panel, CameraListModel& tiles, Panel does)
    : wxAccessible(panel), panel(panel), tiles(tiles), does(std::move(does))
{
}

void TileListAccessible::ShowTiles(bool shown)
{
    if (shown == showsTiles)
        return;
    // Set before the event goes out, so a reader that asks at once gets answers for the new view.
    showsTiles = shown;
    NotifyEvent(wxACC_EVENT_OBJECT_REORDER, panel, wxOBJID_CLIENT, wxACC_SELF);
}

void TileListAccessible::SelectionMoved()
{
    wxASSERT(wxIsMainThread());
    if (!showsTiles)
        return;
    const auto selected = tiles.SelectedTile();
    const std::int32_t id = selected ? selected->first : -1;
    // Repeated calls for the same tile send nothing. No selection counts as -1, so a tile
    // deselected and selected again is announced again if a call came in between.
    if (id == toldSelected)
        return;
    toldSelected = id;
    const std::optional<std::size_t> place = id >= 0 ? tiles.PlaceOf(id) : std::nullopt;
    if (!place)
        return;
    const int child = ChildOfPlace(*place);
    NotifyEvent(wxACC_EVENT_OBJECT_SELECTION, panel, wxOBJID_CLIENT, child);
    // The selection can move while another window has the keyboard; a focus event then would pull
    // the reader away from that window.
    if (PanelFocused())
        NotifyEvent(wxACC_EVENT_OBJECT_FOCUS, panel, wxOBJID_CLIENT, child);
}

// Child ids follow places, so a tile added or taken out renumbers those after it. The reorder
// event tells readers that the children they know are out of date.
void TileListAccessible::ListChanged()
{
    wxASSERT(wxIsMainThread());
    if (showsTiles)
        NotifyEvent(wxACC_EVENT_OBJECT_REORDER, panel, wxOBJID_CLIENT, wxACC_SELF);
}

std::optional<std::pair<std::int32_t, Tile>> TileListAccessible::ItemOf(int childId)
{
    // Ids below 1 are refused before the cast, since 0 - 1 as std::size_t would be a huge place.
    // Child 3 is looked up as place 2.
    if (!showsTiles || childId < 1)
        return std::nullopt;
    return tiles.ShownAt(static_cast<std::size_t>(childId - 1));
}

bool TileListAccessible::PanelFocused() const
{
    return wxWindow::FindFocus() == panel;
}

wxAccStatus TileListAccessible::HitTest(const wxPoint& pt, int* childId, wxAccessible** childObject)
{
    if (!showsTiles)
        return wxACC_NOT_IMPLEMENTED;
    const wxPoint at = panel->ScreenToClient(pt);
    const wxSize size = panel->GetClientSize();
    *childId = wxACC_SELF;
    *childObject = nullptr;
    // The right and bottom edges are outside: in a window 230 wide, x 229 is a hit and x 230 is
    // not.
    if (at.x < 0 || at.y < 0 || at.x >= size.x || at.y >= size.y)
        return wxACC_FALSE;
    // The bar's buttons and the filter field are windows the system knows.
    if (at.y >= does.listBottom())
        return wxACC_NOT_IMPLEMENTED;
    // Tiles lie in content coordinates. With 100 pixels scrolled off the top, a point at y 40 in
    // the window is looked up at y 140.
    const wxPoint content = panel->CalcUnscrolledPosition(at);
    const std::optional<std::int32_t> id = tiles.HitTest(content.x, content.y);
    const std::optional<std::size_t> place = id ? tiles.PlaceOf(*id) : std::nullopt;
    // A point between tiles belongs to the list: childId stays wxACC_SELF and childObject is this
    // object.
    if (place)
        *childId = ChildOfPlace(*place);
    else
        *childObject = this;
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetLocation(wxRect& rect, int elementId)
{
    if (LeftToSystem(elementId))
        return wxACC_NOT_IMPLEMENTED;
    const auto item = ItemOf(elementId);
    if (!item)
        return wxACC_FAIL;
    const TileRect& box = item->second.rect;
    // The way back from HitTest, content to window to screen: a tile at content y 150 with 100
    // scrolled off starts at window y 50. The box isn't clipped, so a tile scrolled away gets a
    // place outside the window.
    const wxPoint at = panel->CalcScrolledPosition(wxPoint(box.x, box.y));
    rect = wxRect(panel->ClientToScreen(at), wxSize(box.width, box.height));
    return wxACC_OK;
}

wxAccStatus TileListAccessible::Navigate(wxNavDir navDir, int fromId, int* toId,
                                         wxAccessible** toObject)
{
    if (!showsTiles)
        return wxACC_NOT_IMPLEMENTED;
    *toObject = nullptr;
    const int count = static_cast<int>(tiles.ShownSize());
    // Zero means no target. Directions from a tile that no branch below handles, such as left and
    // right, leave it so and end in wxACC_FALSE.
    int to = 0;
    if (fromId == wxACC_SELF) {
        // The panel's siblings are the system's business.
        if (navDir == wxNAVDIR_FIRSTCHILD)
            to = 1;
        else if (navDir == wxNAVDIR_LASTCHILD)
            to = count;
        else
            return wxACC_NOT_IMPLEMENTED;
    } else if (fromId > count) {
        // An id beyond the count, perhaps kept from before the list shrank, is an error and not
        // the end of the list.
        return wxACC_FAIL;
    } else if (navDir == wxNAVDIR_NEXT || navDir == wxNAVDIR_DOWN) {
        to = fromId + 1;
    } else if (navDir == wxNAVDIR_PREVIOUS || navDir == wxNAVDIR_UP) {
        to = fromId - 1;
    }
    // Catches steps past either end: with 5 tiles, next from 5 gives 6. In an empty list the first
    // child, 1, exceeds the count of 0.
    if (to < 1 || to > count)
        return wxACC_FALSE;
    *toId = to;
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetName(int childId, wxString* name)
{
    if (!showsTiles)
        return wxACC_NOT_IMPLEMENTED;
    if (childId == wxACC_SELF) {
        *name = "Cameras";
        return wxACC_OK;
    }
    const auto item = ItemOf(childId);
    if (!item)
        return wxACC_FAIL;
    *name = SpokenLabel(item->second);
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetChildCount(int* childCount)
{
    if (!showsTiles)
        return wxACC_NOT_IMPLEMENTED;
    *childCount = static_cast<int>(tiles.ShownSize());
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetChild(int childId, wxAccessible** child)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    if (!ItemOf(childId))
        return wxACC_FAIL;
    *child = nullptr; // an element of the list, not an object of its own
    return wxACC_OK;
}

wxAccStatus TileListAccessible::DoDefaultAction(int childId)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    const auto item = ItemOf(childId);
    if (!item)
        return wxACC_FAIL;
    // Passes the tile's own id, not the child number, which means another tile once places shift.
    does.open(item->first);
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetDefaultAction(int childId, wxString* actionName)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    const auto item = ItemOf(childId);
    if (!item)
        return wxACC_FAIL;
    // The context menu's words; a tile whose page cannot open has none.
    actionName->clear();
    if (CameraPage(item->second.Addresses()))
        *actionName = "Open Page";
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetDescription(int childId, wxString* description)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    const auto item = ItemOf(childId);
    if (!item)
        return wxACC_FAIL;
    *description = does.describe(item->first);
    return wxACC_OK;
}

// A tile has no help, shortcut or value of its own; answered here, so that
// the system's object for the window is not asked about a child id that
// means one of its child windows to it.
wxAccStatus TileListAccessible::GetHelpText(int childId, wxString* helpText)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    helpText->clear();
    return ItemOf(childId) ? wxACC_OK : wxACC_FAIL;
}

wxAccStatus TileListAccessible::GetKeyboardShortcut(int childId, wxString* shortcut)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    shortcut->clear();
    return ItemOf(childId) ? wxACC_OK : wxACC_FAIL;
}

wxAccStatus TileListAccessible::GetValue(int childId, wxString* strValue)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    strValue->clear();
    return ItemOf(childId) ? wxACC_OK : wxACC_FAIL;
}

wxAccStatus TileListAccessible::GetRole(int childId, wxAccRole* role)
{
    if (!showsTiles)
        return wxACC_NOT_IMPLEMENTED;
    if (childId == wxACC_SELF) {
        *role = wxROLE_SYSTEM_LIST;
        return wxACC_OK;
    }
    if (!ItemOf(childId))
        return wxACC_FAIL;
    *role = wxROLE_SYSTEM_LISTITEM;
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetState(int childId, long* state)
{
    if (!showsTiles)
        return wxACC_NOT_IMPLEMENTED;
    const bool focused = PanelFocused();
    if (childId == wxACC_SELF) {
        *state = wxACC_STATE_SYSTEM_FOCUSABLE | (focused ? wxACC_STATE_SYSTEM_FOCUSED : 0);
        return wxACC_OK;
    }
    const auto item = ItemOf(childId);
    if (!item)
        return wxACC_FAIL;
    const Tile& tile = item->second;
    *state = wxACC_STATE_SYSTEM_SELECTABLE | wxACC_STATE_SYSTEM_FOCUSABLE;
    // The selected tile counts as focused only while the panel itself has the keyboard focus.
    if (tile.selected)
        *state |= wxACC_STATE_SYSTEM_SELECTED | (focused ? wxACC_STATE_SYSTEM_FOCUSED : 0);
    // Scrolled away, or under the bar.
    const int top = panel->CalcScrolledPosition(wxPoint(0, tile.rect.y)).y;
    // With a tile at content y 200, 60 high, and 260 pixels scrolled off, top is -60 and the sum
    // 0: just out of sight. One pixel less scrolled and it is on screen.
    if (top + tile.rect.height <= 0 || top >= does.listBottom())
        *state |= wxACC_STATE_SYSTEM_OFFSCREEN;
    return wxACC_OK;
}

wxAccStatus TileListAccessible::Select(int childId, wxAccSelectionFlags selectFlags)
{
    if (LeftToSystem(childId))
        return wxACC_NOT_IMPLEMENTED;
    const auto item = ItemOf(childId);
    // One tile at a time: nothing to add, extend or take away.
    const int single = wxACC_SEL_TAKEFOCUS | wxACC_SEL_TAKESELECTION;
    // Either flag or both will do; any other flag beside them fails the whole request, as does a
    // request with neither.
    if (!item || (selectFlags & ~single) != 0 || (selectFlags & single) == 0)
        return wxACC_FAIL;
    does.select(item->first, (selectFlags & wxACC_SEL_TAKEFOCUS) != 0);
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetFocus(int* childId, wxAccessible** child)
{
    // Elsewhere, the focus is in one of the child windows or outside.
    if (!showsTiles || !PanelFocused())
        return wxACC_NOT_IMPLEMENTED;
    *childId = wxACC_SELF;
    *child = nullptr;
    // The window holds the real focus, so the selected tile stands in for it, or the list when
    // none is selected.
    if (const std::optional<std::size_t> place = tiles.SelectedPlace())
        *childId = ChildOfPlace(*place);
    else
        *child = this;
    return wxACC_OK;
}

wxAccStatus TileListAccessible::GetSelections(wxVariant* selections)
{
    if (!showsTiles)
        return wxACC_NOT_IMPLEMENTED;
    selections->MakeNull();
    // A single child id goes out as a long; with no selection the variant stays null and the call
    // still succeeds.
    if (const std::optional<std::size_t> place = tiles.SelectedPlace())
        *selections = wxVariant(static_cast<long>(ChildOfPlace(*place)));
    return wxACC_OK;
}

#endif // wxUSE_ACCESSIBILITY
