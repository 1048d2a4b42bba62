#pragma once

#include <wx/defs.h>

#if wxUSE_ACCESSIBILITY

#include <wx/access.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class CameraListModel;
class wxScrolledWindow;
struct Tile;

// The tiles panel as a screen reader finds it through the system's
// accessibility interface (Windows): a list whose items are the tiles
// shown, in the order shown, each named by its label's lines and selected
// as the panel shows it. An item's child id is its place + 1, looked up in
// the model at each call, so that 20,000 tiles cost no objects. Interface
// thread only. While the panel shows the table instead, the system's own
// account of the window (its child windows) stands.
class TileListAccessible : public wxAccessible {
public:
    // What only the panel knows or does.
    struct Panel {
        // Where the tiles stop in the window: the bar, or the filter field.
        std::function<int()> listBottom;
        // As the keys do: selects the tile, shows it, and takes the
        // keyboard focus if asked.
        std::function<void(std::int32_t id, bool focus)> select;
        // As a click does: opens the tile's page (queued, so that the
        // reader's call returns first).
        std::function<void(std::int32_t id)> open;
        // The tile's details, as its tooltip gives them.
        std::function<wxString(std::int32_t id)> describe;
    };

    TileListAccessible(wxScrolledWindow* panel, CameraListModel& tiles, Panel does);

    void ShowTiles(bool shown);
    // Tell screen readers, each in one call whatever the number of tiles:
    // the selection may have moved; tiles came, went, moved or changed.
    void SelectionMoved();
    void ListChanged();

    wxAccStatus HitTest(const wxPoint& pt, int* childId, wxAccessible** childObject) override;
    wxAccStatus GetLocation(wxRect& rect, int elementId) override;
    wxAccStatus Navigate(wxNavDir navDir, int fromId, int* toId, wxAccessible** toObject) override;
    wxAccStatus GetName(int childId, wxString* name) override;
    wxAccStatus GetChildCount(int* childCount) override;
    wxAccStatus GetChild(int childId, wxAccessible** child) override;
    wxAccStatus DoDefaultAction(int childId) override;
    wxAccStatus GetDefaultAction(int childId, wxString* actionName) override;
    wxAccStatus GetDescription(int childId, wxString* description) override;
    wxAccStatus GetHelpText(int childId, wxString* helpText) override;
    wxAccStatus GetKeyboardShortcut(int childId, wxString* shortcut) override;
    wxAccStatus GetRole(int childId, wxAccRole* role) override;
    wxAccStatus GetState(int childId, long* state) override;
    wxAccStatus GetValue(int childId, wxString* strValue) override;
    wxAccStatus Select(int childId, wxAccSelectionFlags selectFlags) override;
    wxAccStatus GetFocus(int* childId, wxAccessible** child) override;
    wxAccStatus GetSelections(wxVariant* selections) override;

private:
    // The tile, with its id, that is the item with this child id; none
    // when there is no such item.
    std::optional<std::pair<std::int32_t, Tile>> ItemOf(int childId);
    bool PanelFocused() const;
    // What the system itself says of the window, for the panel's own
    // properties and while the table is shown.
    bool LeftToSystem(int childId) const { return !showsTiles || childId == wxACC_SELF; }

    wxScrolledWindow* const panel;
    CameraListModel& tiles;
    const Panel does;
    bool showsTiles = true;
    std::int32_t toldSelected = -1; // the tile last told as selected
};

#endif // wxUSE_ACCESSIBILITY
