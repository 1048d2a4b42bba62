#pragma once

#include "config/config_file.h"
#include "diagnosis/camera_problems.h"
#include "registry/camera_registry.h"
#include "tiles/camera_filter.h"
#include "tiles/camera_list_model.h"
#include "tiles/table_rows.h"
#include "ui/list_view_choice.h"
#include "ui/tile_painter.h"

#include <wx/scrolwin.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class CameraTableView;
class TileListAccessible;
class TypedRequests;
class WebPane;
class wxButton;
class wxDataViewEvent;
class wxTextCtrl;

enum {
    ID_About = 6000,
    ID_DetectCamera = 6001,
    // The context menu's commands.
    ID_OpenPage = 6002,
    ID_OpenInBrowser = 6003,
    ID_CopyAddress = 6004,
    ID_CopyAllCameras = 6005,
    ID_TypedAddresses = 6006,
    ID_Diagnostics = 6007,
    ID_ForgetCertificate = 6008,
    ID_SwitchView = 6009,
    ID_TableTimer = 6010,
};

// The left pane: one tile per camera over a dark background, and a bar with
// the About and Detect Camera buttons along its bottom edge.
// The registry feeds its tiles through Tiles(), some of it on the receive
// thread; the window only draws them and answers the pointer and the keys.
// A tile's page opens in the web pane beside it.
// The registry itself is read for what the tiles do not hold (serials, the
// times of last answers).
// The same cameras show as a table instead when the user asks (the choice
// is kept), and typing over either view filters them.
class LeftFrame : public wxScrolledWindow {
public:
    // diagnosis gives the Diagnostics dialog's text, on the interface thread.
    LeftFrame(wxWindow* parent, WebPane& page, TypedRequests& typedEntries,
              const CameraRegistry& registry, std::function<wxString()> diagnosis);
    ~LeftFrame() override;

    CameraList& Tiles() { return tiles; }
    // Interface thread, once a second: the cameras that answer but whose
    // page cannot be reached; their tiles carry a mark, their tooltips say
    // why, and opening one shows what to do first.
    void ShowProblems(std::vector<CameraProblems> found);

    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnSize(wxSizeEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnMotion(wxMouseEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDetectCamera(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnOpenPage(wxCommandEvent& event);
    void OnOpenInBrowser(wxCommandEvent& event);
    void OnCopyAddress(wxCommandEvent& event);
    void OnCopyAllCameras(wxCommandEvent& event);
    void OnTypedAddresses(wxCommandEvent& event);
    void OnDiagnostics(wxCommandEvent& event);
    void OnForgetCertificate(wxCommandEvent& event);
    void OnSwitchView(wxCommandEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnChar(wxKeyEvent& event);
    // The camera of the tile selected, as the registry has it now.
    std::optional<CameraSnapshot> SelectedCamera();

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    void RequestRepaint();
    void Relayout(std::int32_t contentHeight);
    // Has a typed address or range asked, or tells the user why it cannot
    // be swept.
    void AcceptEntry(const wxString& typed);
    void RemoveEntry(std::size_t index);

    void TakeKeyboardFocus();
    void OnFirstButtonKey(wxKeyEvent& event);
    void OpenPage(std::int32_t id, const Tile& tile);
    void MoveSelection(ListKey key);
    void ScrollToTile(const TileRect& rect);
    // The context menu at a window point, with the tile's commands when it
    // is for a tile.
    void ShowContextMenu(const wxPoint& at, const std::optional<Tile>& tile);
    void CopySelectedAddress();
    // The tile under a window point, where no bar covers it.
    std::optional<std::int32_t> TileAt(const wxPoint& point);
    // The tooltip with the details of the tile under a window point.
    void ShowDetailsAt(const wxPoint& point);
    wxString DetailsOf(const CameraSnapshot& camera) const;
    void HideDetails();
    void HideMovedDetails();
    int BarTop() const;
    // Where the tiles stop: the bar, or the filter field over the list's foot.
    int ListBottom() const;

    // The table view and the filter. Refresh... reads the cameras again
    // when the table or a filter needs them, and gives the tiles' height.
    void ShowView(ListView wanted);
    std::int32_t RefreshCameras();
    bool Filtering() const;
    void OpenFilter(const wxString& typed);
    void CloseFilter();
    void ApplyFilter();
    void LayoutViews();
    void SetPaneWidth(int width);
    bool OverSash(const wxPoint& point) const;
    void MoveTableSelection(ListKey key);
    void OpenSelected();
    bool HandleCommonKey(const wxKeyEvent& event);
    void OnFilterKey(wxKeyEvent& event);
    void OnTableKey(wxKeyEvent& event);
    void OnTableChar(wxKeyEvent& event);
    void OnTableActivated(wxDataViewEvent& event);
    void OnTableSelection(wxDataViewEvent& event);
    void OnTableMenu(wxDataViewEvent& event);
    void OnTableSorted(wxDataViewEvent& event);
    void OnTableTimer(wxTimerEvent& event);

    // What screen readers are told and asked of the tiles, where the
    // toolkit gives them the window (Windows).
    void TellReadersSelection();
    void TellReadersList();
    void SelectForReader(std::int32_t id, bool focus);
    void OpenForReader(std::int32_t id);

    CameraListModel tiles;
    WebPane& page;
    TypedRequests& typedEntries;
    const CameraRegistry& registry;
    const std::function<wxString()> diagnosis;
    wxButton* aboutButton;
    wxButton* detectButton;
    std::atomic<bool> repaintQueued{false};
    wxString detailsShown; // the tooltip's text, empty while there is none
    std::optional<std::int32_t> detailsTile; // the tile it is about
    std::vector<CameraProblems> problems;    // in serial order
    std::set<std::int32_t> markedTiles;
    TilePainter painter;

    const ConfigFile config;
    ListView view = ListView::Tiles;
    CameraTableView* table = nullptr; // made on the first switch
    wxTextCtrl* filterField;
    TableRows rows;
    wxTimer tableTimer; // the ages in the table, once a second
    int chosenWidth = 0; // the table view's width as the sash left it; 0: as needed
    bool draggingSash = false;
#if wxUSE_ACCESSIBILITY
    TileListAccessible* reader = nullptr; // owned by the window
#endif

    wxDECLARE_EVENT_TABLE();
};
