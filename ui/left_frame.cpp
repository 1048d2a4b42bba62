#include "ui/left_frame.h"

#include "ui/about_dialog.h"
#include "ui/browser_launch.h"
#include "ui/camera_table_view.h"
#include "ui/clipboard_text.h"
#include "ui/diagnostics_dialog.h"
#include "ui/native_access.h"
#include "core/typed_requests.h"
#include "registry/camera_registry.h"
#include "tiles/camera_page.h"
#include "tiles/camera_table.h"
#include "tiles/camera_tip.h"
#include "tiles/unreachable_page.h"
#include "base/network_text.h"
#include "base/now_seconds.h"
#include "ui/panel_style.h"
#include "ui/tile_list_accessible.h"
#include "ui/typed_addresses_dialog.h"
#include "ui/web_pane.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>

namespace {
constexpr int SashWidth = 6;
constexpr int TableTickMs = 1000;
} // namespace

wxBEGIN_EVENT_TABLE(LeftFrame, wxScrolledWindow)
    EVT_PAINT(LeftFrame::OnPaint)
    EVT_SIZE(LeftFrame::OnSize)
    EVT_LEFT_DOWN(LeftFrame::OnLeftDown)
    EVT_LEFT_UP(LeftFrame::OnLeftUp)
    EVT_MOUSE_CAPTURE_LOST(LeftFrame::OnCaptureLost)
    EVT_CHAR(LeftFrame::OnChar)
    EVT_TIMER(ID_TableTimer, LeftFrame::OnTableTimer)
    EVT_MENU(ID_SwitchView, LeftFrame::OnSwitchView)
    EVT_MOTION(LeftFrame::OnMotion)
    EVT_BUTTON(ID_About, LeftFrame::OnAbout)
    EVT_BUTTON(ID_DetectCamera, LeftFrame::OnDetectCamera)
    EVT_KEY_DOWN(LeftFrame::OnKeyDown)
    EVT_CONTEXT_MENU(LeftFrame::OnContextMenu)
    EVT_LEAVE_WINDOW(LeftFrame::OnLeaveWindow)
    EVT_MENU(ID_OpenPage, LeftFrame::OnOpenPage)
    EVT_MENU(ID_OpenInBrowser, LeftFrame::OnOpenInBrowser)
    EVT_MENU(ID_CopyAddress, LeftFrame::OnCopyAddress)
    EVT_MENU(ID_CopyAllCameras, LeftFrame::OnCopyAllCameras)
    EVT_MENU(ID_TypedAddresses, LeftFrame::OnTypedAddresses)
    EVT_MENU(ID_Diagnostics, LeftFrame::OnDiagnostics)
    EVT_MENU(ID_ForgetCertificate, LeftFrame::OnForgetCertificate)
wxEND_EVENT_TABLE()

LeftFrame::LeftFrame(wxWindow* parent, WebPane& page, TypedRequests& typedEntries,
                     const CameraRegistry& registry, std::function<wxString()> diagnosis)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition,
                       wxSize(PanelStyle::PanelWidth, PanelStyle::PanelInitialHeight),
                       wxHSCROLL | wxVSCROLL),
      tiles({[this] { RequestRepaint(); },
             [this](std::int32_t contentHeight) {
                 // Asked under the registry lock; SetScrollbars may send a
                 // size event at once, so it runs after the sweep.
                 CallAfter([this, contentHeight] { Relayout(contentHeight); });
             }}),
      page(page),
      typedEntries(typedEntries),
      registry(registry),
      diagnosis(std::move(diagnosis)),
      config(ConfigFilePath()),
      tableTimer(this, ID_TableTimer)
{
    aboutButton = new wxButton(this, ID_About, "About");
    detectButton = new wxButton(this, ID_DetectCamera, "Detect Camera");
    // The list takes no focus by Tab (see TakeKeyboardFocus): Shift+Tab
    // from the first button goes back to it, as Tab came from it.
    aboutButton->Bind(wxEVT_KEY_DOWN, &LeftFrame::OnFirstButtonKey, this);
    SetBackgroundColour(PanelStyle::Background);

    filterField = new wxTextCtrl(this, wxID_ANY);
    filterField->SetHint("Filter cameras");
    filterField->Hide();
    SetAccessibleName(filterField, "Filter cameras");
    filterField->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ApplyFilter(); });
    filterField->Bind(wxEVT_KEY_DOWN, &LeftFrame::OnFilterKey, this);

#if wxUSE_ACCESSIBILITY
    reader = new TileListAccessible(
        this, tiles,
        {[this] { return ListBottom(); },
         [this](std::int32_t id, bool focus) { SelectForReader(id, focus); },
         [this](std::int32_t id) { CallAfter([this, id] { OpenForReader(id); }); },
         [this](std::int32_t id) {
             const std::optional<CameraSnapshot> camera = this->registry.Details(id);
             return camera ? DetailsOf(*camera) : wxString();
         }});
    SetAccessible(reader);
#endif

    // After the window around is laid out, which gives half its width.
    if (KeptListView(config) == ListView::Table)
        CallAfter([this] { ShowView(ListView::Table); });
}

LeftFrame::~LeftFrame()
{
#if wxUSE_ACCESSIBILITY
    // It reads the tiles, a member, and a reader may still ask while the
    // window goes: the system's own account of it answers from here on.
    SetAccessible(nullptr);
    reader = nullptr;
#endif
    tableTimer.Stop();
    // The table reads the rows, a member, until it is gone; the base class
    // would destroy it only after the members.
    DestroyChildren();
}

void LeftFrame::Relayout(std::int32_t contentHeight)
{
    wxASSERT(wxIsMainThread());
    if (Filtering() || view == ListView::Table)
        contentHeight = RefreshCameras();
    if (view == ListView::Table) {
        Refresh(false);
        return;
    }
    // The view stays where the user left it.
    const int kept = KeptScrollPosition(GetViewStart().y, contentHeight, GetClientSize().y);
    SetScrollbars(0, TileStore::ScrollUnit, 0, contentHeight, 0, kept);
    Refresh(false);
    HideMovedDetails();
    TellReadersList();
    TellReadersSelection();
}

void LeftFrame::RequestRepaint()
{
    // UpdateCamera runs on the receive thread too, where no window may be
    // touched; one queued repaint covers any number of updates. The
    // receive thread is joined before this window goes, and a window drops
    // its queued calls when it is destroyed.
    if (!repaintQueued.exchange(true)) {
        CallAfter([this] {
            repaintQueued = false;
            // A name or a place changed: a filter may keep other cameras now.
            if (Filtering() || view == ListView::Table) {
                Relayout(0);
            } else {
                Refresh(false);
                TellReadersList();
            }
        });
    }
}

void LeftFrame::OnSize(wxSizeEvent&)
{
    LayoutViews();
    Refresh(true);
}

void LeftFrame::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    wxScrolledWindow::ScrollWindow(dx, dy, rect);
    // The bar and the buttons stay put while the tiles move, so moving the
    // old pixels is not enough.
    Refresh(false);
    HideMovedDetails();
}

int LeftFrame::BarTop() const
{
    return GetSize().y - aboutButton->GetSize().y - PanelStyle::BarPadding;
}

int LeftFrame::ListBottom() const
{
    if (view == ListView::Tiles && filterField->IsShown())
        return BarTop() - filterField->GetSize().y;
    return BarTop();
}

void LeftFrame::ShowProblems(std::vector<CameraProblems> found)
{
    if (found.empty() && problems.empty())
        return; // the usual case costs nothing
    problems = std::move(found);
    if (view == ListView::Table)
        RefreshCameras(); // the notes
    std::set<std::int32_t> marked;
    if (!problems.empty()) {
        for (const CameraSnapshot& camera : registry.Snapshot())
            if (ProblemsOf(problems, camera.serial))
                marked.insert(camera.tileId);
    }
    if (marked != markedTiles) {
        markedTiles = std::move(marked);
        Refresh(false);
    }
}

void LeftFrame::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    const wxRect update = GetUpdateRegion().GetBox();
    const wxPoint top = CalcUnscrolledPosition(update.GetTopLeft());
    if (view == ListView::Tiles) {
        const auto meeting = tiles.TilesMeeting(top.y, top.y + update.height, dc.GetCharHeight());
        painter.DrawTiles(dc, meeting);
        for (const auto& [id, tile] : meeting)
            if (markedTiles.count(id))
                DrawProblemMark(dc, tile.rect);
    }

    // The bar and the buttons keep to the window, whatever the scroll.
    const wxSize size = GetSize();
    const int buttonHeight = aboutButton->GetSize().y;
    const int barTop = BarTop();
    dc.SetPen(wxPen(PanelStyle::BarColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(PanelStyle::BarColour, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(wxRect(CalcUnscrolledPosition(wxPoint(0, barTop)),
                            wxSize(size.x, buttonHeight + PanelStyle::BarPadding)));

    const int buttonWidth =
        (size.x - 2 * PanelStyle::ButtonSideInset - PanelStyle::ButtonGap) / 2;
    const int buttonTop = size.y - buttonHeight - PanelStyle::ButtonTopInset;
    aboutButton->SetSize(buttonWidth, buttonHeight);
    detectButton->SetSize(buttonWidth, buttonHeight);
    aboutButton->Move(PanelStyle::ButtonSideInset, buttonTop);
    detectButton->Move(size.x - buttonWidth - PanelStyle::ButtonSideInset, buttonTop);
    // A scroll moves the children with the tiles.
    if (view == ListView::Tiles && filterField->IsShown())
        filterField->Move(0, ListBottom());
}

void LeftFrame::TakeKeyboardFocus()
{
    // A panel with focusable children takes no focus itself and hands it
    // on to the first of them, the About button; the keys are for the list.
    // Focusable only for the grab, so that Tab still goes on to the buttons.
    SetCanFocus(true);
    SetFocusIgnoringChildren();
    SetCanFocus(false);
}

void LeftFrame::OnFirstButtonKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_TAB && event.GetModifiers() == wxMOD_SHIFT)
        TakeKeyboardFocus();
    else
        event.Skip();
}

void LeftFrame::OnLeftDown(wxMouseEvent& event)
{
    if (view == ListView::Table) {
        if (OverSash(event.GetPosition())) {
            draggingSash = true;
            CaptureMouse();
        }
        return;
    }
    TakeKeyboardFocus();
    HideDetails();
    const wxPoint point = CalcUnscrolledPosition(event.GetPosition());
    if (tiles.SelectAt(point.x, point.y)) {
        if (const auto selected = tiles.SelectedTile())
            OpenPage(selected->first, selected->second);
    }
    Refresh(false);
    TellReadersSelection();
}

void LeftFrame::OpenPage(std::int32_t id, const Tile& tile)
{
    // Trust in a certificate goes by the camera's serial, never its address,
    // and the serial tells the pane when another device answers at one.
    const std::optional<CameraSnapshot> camera = registry.Details(id);
    const CameraProblems* all = camera ? ProblemsOf(problems, camera->serial) : nullptr;
    const std::optional<wxString> pageUrl = CameraPage(tile.Addresses());
    // Only the problems of the address the page opens, its first one held:
    // a camera's other address may be out of reach while this one is not.
    std::optional<CameraProblems> found;
    if (all && pageUrl) {
        const auto held = std::find_if(camera->slots.begin(), camera->slots.end(),
                                       [](const AddressSlot& slot) { return !slot.address.empty(); });
        found = CameraProblems{all->serial, {}};
        for (const ProblemAt& at : all->problems)
            if (held != camera->slots.end() && at.address == held->address)
                found->problems.push_back(at);
        if (found->problems.empty())
            found.reset();
    }
    if (found) {
        // Its page would hang or belong to another camera: say so first.
        std::vector<std::string> taken;
        for (const CameraSnapshot& other : registry.Snapshot())
            for (const AddressSlot& slot : other.slots)
                if (!slot.address.empty())
                    taken.push_back(slot.address);
        page.ShowInstead(tile.Addresses(), camera->serial, camera->name,
                         UnreachablePage(*camera, *found, taken, *pageUrl));
        return;
    }
    page.Open(tile.Addresses(), camera ? camera->serial : std::string(),
              camera ? camera->name : std::string());
}

void LeftFrame::OnMotion(wxMouseEvent& event)
{
    if (view == ListView::Table) {
        if (draggingSash)
            SetPaneWidth(event.GetPosition().x + SashWidth / 2);
        SetCursor(wxCursor(draggingSash || OverSash(event.GetPosition()) ? wxCURSOR_SIZEWE
                                                                         : wxCURSOR_ARROW));
        return;
    }
    const wxPoint point = CalcUnscrolledPosition(event.GetPosition());
    const bool overTile = tiles.HitTest(point.x, point.y).has_value();
    SetCursor(wxCursor(overTile ? wxCURSOR_HAND : wxCURSOR_ARROW));
    ShowDetailsAt(event.GetPosition());
}

void LeftFrame::OnLeaveWindow(wxMouseEvent& event)
{
    HideDetails();
    event.Skip();
}

std::optional<std::int32_t> LeftFrame::TileAt(const wxPoint& point)
{
    // The bar covers the tiles that pass beneath it, and so does the filter.
    if (view != ListView::Tiles || point.x < 0 || point.y < 0 || point.y >= ListBottom())
        return std::nullopt;
    const wxPoint content = CalcUnscrolledPosition(point);
    return tiles.HitTest(content.x, content.y);
}

void LeftFrame::ShowDetailsAt(const wxPoint& point)
{
    // Read as the pointer comes to rest, just before the tooltip shows: the
    // tile's own copy has no serial, and its times would be stale.
    const std::optional<std::int32_t> id = TileAt(point);
    std::optional<CameraSnapshot> camera;
    if (id)
        camera = registry.Details(*id);
    if (!camera) {
        HideDetails();
        return;
    }
    const wxString text = DetailsOf(*camera);
    detailsTile = id;
    if (text == detailsShown)
        return;
    detailsShown = text;
    SetToolTip(text);
}

wxString LeftFrame::DetailsOf(const CameraSnapshot& camera) const
{
    wxString text = CameraTipText(camera, NowSeconds());
    if (const CameraProblems* found = ProblemsOf(problems, camera.serial))
        for (const ProblemAt& at : found->problems)
            text += "\n" + FromNetworkText(ProblemLine(at, camera.serial));
    return text;
}

void LeftFrame::HideDetails()
{
    detailsTile.reset();
    if (detailsShown.empty())
        return;
    detailsShown.clear();
    UnsetToolTip();
}

void LeftFrame::HideMovedDetails()
{
    // Only the pointer's own movement shows a tooltip; one whose tile went
    // or moved away from under the pointer goes.
    if (detailsTile && TileAt(ScreenToClient(wxGetMousePosition())) != detailsTile)
        HideDetails();
}

void LeftFrame::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (HandleCommonKey(event))
        return;
    if (modifiers != wxMOD_NONE) {
        event.Skip();
        return;
    }
    switch (key) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        MoveSelection(ListKey::Previous);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        MoveSelection(ListKey::Next);
        break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        MoveSelection(ListKey::First);
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        MoveSelection(ListKey::Last);
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        MoveSelection(ListKey::PageUp);
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        MoveSelection(ListKey::PageDown);
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (const auto selected = tiles.SelectedTile())
            OpenPage(selected->first, selected->second);
        break;
    default:
        // Tab, the menu keys and the rest go on to the toolkit.
        event.Skip();
        break;
    }
}

void LeftFrame::MoveSelection(ListKey key)
{
    const int barTop = ListBottom();
    if (const std::optional<Tile> tile = tiles.SelectMoved(key, RowsPerPage(barTop)))
        ScrollToTile(tile->rect);
    Refresh(false);
    TellReadersSelection();
}

void LeftFrame::ScrollToTile(const TileRect& rect)
{
    const int position = GetViewStart().y;
    const int wanted = ScrollToShow(position, ListBottom(), rect.y, rect.y + rect.height);
    if (wanted != position)
        Scroll(-1, wanted);
}

void LeftFrame::OnContextMenu(wxContextMenuEvent& event)
{
    std::optional<Tile> tile;
    wxPoint at;
    if (view == ListView::Table) {
        // A click on the table has its own event (OnTableMenu); the menu
        // key opens it at the selected row.
        if (event.GetPosition() != wxDefaultPosition)
            return;
        const std::optional<std::size_t> row = table->SelectedRow();
        if (row)
            tile = tiles.Find(rows.Row(*row).tileId);
        const wxRect cell = row ? table->GetItemRect(table->GetSelection()) : wxRect();
        at =
            table->GetPosition() + cell.GetTopLeft() + wxPoint(PanelStyle::LabelInset, cell.height);
        ShowContextMenu(at, tile);
        return;
    }
    if (event.GetPosition() == wxDefaultPosition) {
        // From the keyboard: at the selected tile, if there is one.
        at = wxPoint(TileStore::Margin, TileStore::Margin);
        if (const auto selected = tiles.SelectedTile()) {
            tile = selected->second;
            ScrollToTile(tile->rect);
            at = CalcScrolledPosition(wxPoint(tile->rect.x + PanelStyle::LabelInset,
                                              tile->rect.y + PanelStyle::LabelInset));
        }
    } else {
        // A right-click selects the tile under it without loading its page.
        TakeKeyboardFocus();
        HideDetails();
        at = ScreenToClient(event.GetPosition());
        const wxPoint point = CalcUnscrolledPosition(at);
        tile = tiles.SelectAt(point.x, point.y);
        Refresh(false);
        Update();
        TellReadersSelection();
    }
    ShowContextMenu(at, tile);
}

void LeftFrame::ShowContextMenu(const wxPoint& at, const std::optional<Tile>& tile)
{
    // Both menus are made here alone; a command for both goes at the end.
    wxMenu menu;
    if (tile) {
        const bool opens = CameraPage(tile->Addresses()).has_value();
        menu.Append(ID_OpenPage, "Open Page")->Enable(opens);
        menu.Append(ID_OpenInBrowser, "Open in Browser")->Enable(opens);
        menu.Append(ID_CopyAddress, "Copy Address")
            ->Enable(CopiedAddress(tile->Addresses()).has_value());
        const std::optional<CameraSnapshot> camera = SelectedCamera();
        if (camera && page.HasTrustedCertificate(camera->serial))
            menu.Append(ID_ForgetCertificate, "Forget Trusted Certificate");
    }
    menu.Append(ID_CopyAllCameras, "Copy All Cameras");
    if (tile)
        menu.AppendSeparator();
    menu.Append(ID_TypedAddresses, wxString::FromUTF8("Typed Addresses\xe2\x80\xa6"));
    menu.Append(ID_Diagnostics, wxString::FromUTF8("Diagnostics\xe2\x80\xa6"));
    menu.AppendSeparator();
    menu.Append(ID_SwitchView,
                view == ListView::Tiles ? "Show as Table\tCtrl+T" : "Show as Tiles\tCtrl+T");
    PopupMenu(&menu, at);
}

void LeftFrame::OnForgetCertificate(wxCommandEvent&)
{
    if (const std::optional<CameraSnapshot> camera = SelectedCamera())
        page.ForgetTrustedCertificate(camera->serial);
}

std::optional<CameraSnapshot> LeftFrame::SelectedCamera()
{
    const auto selected = tiles.SelectedTile();
    return selected ? registry.Details(selected->first) : std::nullopt;
}

void LeftFrame::OnOpenPage(wxCommandEvent&)
{
    OpenSelected();
}

void LeftFrame::OpenSelected()
{
    // The tile may have gone while the menu was open: then so has the
    // selection.
    if (const auto selected = tiles.SelectedTile())
        OpenPage(selected->first, selected->second);
}

void LeftFrame::OnOpenInBrowser(wxCommandEvent&)
{
    const auto selected = tiles.SelectedTile();
    if (!selected)
        return;
    if (const std::optional<wxString> url = CameraPage(selected->second.Addresses()))
        OpenInBrowser(*url, GetParent());
}

void LeftFrame::OnCopyAddress(wxCommandEvent&)
{
    CopySelectedAddress();
}

void LeftFrame::CopySelectedAddress()
{
    if (const auto selected = tiles.SelectedTile()) {
        if (const std::optional<wxString> address = CopiedAddress(selected->second.Addresses()))
            CopyToClipboard(*address);
    }
}

void LeftFrame::OnCopyAllCameras(wxCommandEvent&)
{
    // The cameras shown, in the order shown.
    if (view == ListView::Table) {
        RefreshCameras();
        CopyToClipboard(CameraTableText(rows.CopiedRows()));
        return;
    }
    CopyToClipboard(CameraTableText(CameraTableRows(tiles.ShownInOrder(), registry.Snapshot())));
}

void LeftFrame::OnTypedAddresses(wxCommandEvent&)
{
    TypedAddressesDialog dialog(
        GetParent(),
        [this] {
            std::vector<wxString> texts;
            for (const KeptEntry& kept : typedEntries.Kept())
                texts.push_back(wxString::FromUTF8(kept.text));
            return texts;
        },
        [this](std::size_t index) { RemoveEntry(index); });
    dialog.ShowModal();
}

void LeftFrame::OnDiagnostics(wxCommandEvent&)
{
    DiagnosticsDialog dialog(GetParent(), diagnosis);
    dialog.ShowModal();
}

void LeftFrame::RemoveEntry(std::size_t index)
{
    typedEntries.Remove(index);
}

void LeftFrame::OnAbout(wxCommandEvent&)
{
    AboutDialog dialog(GetParent(), "About", wxSize(428, 169));
    dialog.ShowFor(ProductText());
}

void LeftFrame::OnDetectCamera(wxCommandEvent&)
{
    wxTextEntryDialog dialog(GetParent(), "Enter IP of camera:", "Manual Camera Detection",
                             wxString(), wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    AcceptEntry(dialog.GetValue());
}

void LeftFrame::AcceptEntry(const wxString& typed)
{
    const wxScopedCharBuffer utf8 = typed.ToUTF8();
    const TypedEntry entry = typedEntries.Accept(std::string(utf8.data(), utf8.length()));
    switch (entry.kind) {
    case EntryKind::Address:
    case EntryKind::Range:
        if (!entry.note.empty())
            wxMessageBox(wxString::FromUTF8(entry.note), "Manual Camera Detection",
                         wxOK | wxICON_INFORMATION | wxCENTRE, GetParent());
        break;
    case EntryKind::Refused:
        wxMessageBox(wxString::FromUTF8(entry.refusal), "Manual Camera Detection",
                     wxOK | wxICON_WARNING | wxCENTRE, GetParent());
        break;
    case EntryKind::Nothing:
        break;
    }
}

bool LeftFrame::HandleCommonKey(const wxKeyEvent& event)
{
    // The list's own keys, the same in both views.
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (modifiers == wxMOD_CONTROL && key == 'C') {
        CopySelectedAddress();
        return true;
    }
    if (modifiers == wxMOD_CONTROL && key == 'D') {
        wxCommandEvent open;
        OnDiagnostics(open);
        return true;
    }
    if (modifiers == wxMOD_CONTROL && key == 'T') {
        ShowView(view == ListView::Tiles ? ListView::Table : ListView::Tiles);
        return true;
    }
    if (modifiers == wxMOD_NONE && key == WXK_ESCAPE && filterField->IsShown()) {
        CloseFilter();
        return true;
    }
    return false;
}

void LeftFrame::OnSwitchView(wxCommandEvent&)
{
    ShowView(view == ListView::Tiles ? ListView::Table : ListView::Tiles);
}

void LeftFrame::ShowView(ListView wanted)
{
    if (wanted == view)
        return;
    HideDetails();
    view = wanted;
#if wxUSE_ACCESSIBILITY
    if (reader)
        reader->ShowTiles(view == ListView::Tiles);
#endif
    if (view == ListView::Table) {
        if (!table) {
            table = new CameraTableView(this, rows);
            TurnOffNativeSearch(table);
            table->Bind(wxEVT_KEY_DOWN, &LeftFrame::OnTableKey, this);
            table->Bind(wxEVT_CHAR, &LeftFrame::OnTableChar, this);
            table->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &LeftFrame::OnTableActivated, this);
            table->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &LeftFrame::OnTableSelection, this);
            table->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &LeftFrame::OnTableMenu, this);
            table->Bind(wxEVT_DATAVIEW_COLUMN_SORTED, &LeftFrame::OnTableSorted, this);
        }
        // The table does its own scrolling.
        Scroll(0, 0);
        SetScrollbars(0, 0, 0, 0);
        RefreshCameras();
        table->Show();
        const int needed = std::max(table->WidthNeeded() + SashWidth, PanelStyle::PanelWidth);
        SetPaneWidth(chosenWidth > 0 ? chosenWidth : needed);
        tableTimer.Start(TableTickMs);
        table->SetFocus();
    } else {
        tableTimer.Stop();
        if (table)
            table->Hide();
        SetCursor(wxCursor(wxCURSOR_ARROW));
        SetMinSize(wxSize(PanelStyle::PanelWidth, PanelStyle::PanelInitialHeight));
        if (wxSizer* around = GetContainingSizer())
            around->SetItemMinSize(this, PanelStyle::PanelWidth, PanelStyle::PanelInitialHeight);
        GetParent()->Layout();
        Relayout(tiles.ShowOnly(rows.ShownTiles()));
        if (const auto selected = tiles.SelectedTile())
            ScrollToTile(selected->second.rect);
        TakeKeyboardFocus();
    }
    LayoutViews();
    Refresh(true);
    const std::string problem = KeepListView(config, view);
    if (!problem.empty())
        wxLogDebug("view choice not kept: %s", problem);
}

void LeftFrame::SetPaneWidth(int width)
{
    // Up to half the window; no narrower than the tiles.
    const int half = GetParent()->GetClientSize().x / 2;
    width = std::max(PanelStyle::PanelWidth, std::min(width, half));
    if (width == GetSize().x)
        return;
    if (draggingSash)
        chosenWidth = width;
    SetMinSize(wxSize(width, PanelStyle::PanelInitialHeight));
    if (wxSizer* around = GetContainingSizer())
        around->SetItemMinSize(this, width, PanelStyle::PanelInitialHeight);
    GetParent()->Layout();
}

bool LeftFrame::OverSash(const wxPoint& point) const
{
    return view == ListView::Table && point.x >= GetClientSize().x - SashWidth
        && point.y < BarTop();
}

void LeftFrame::OnLeftUp(wxMouseEvent&)
{
    if (draggingSash) {
        draggingSash = false;
        if (HasCapture())
            ReleaseMouse();
    }
}

void LeftFrame::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    draggingSash = false;
}

void LeftFrame::LayoutViews()
{
    const wxSize size = GetClientSize();
    const int fieldHeight = filterField->GetBestSize().y;
    if (view == ListView::Table) {
        int top = 0;
        if (filterField->IsShown()) {
            filterField->SetSize(0, 0, size.x - SashWidth, fieldHeight);
            top = fieldHeight;
        }
        if (table)
            table->SetSize(0, top, std::max(0, size.x - SashWidth), std::max(0, BarTop() - top));
    } else if (filterField->IsShown()) {
        filterField->SetSize(0, BarTop() - fieldHeight, size.x, fieldHeight);
    }
}

bool LeftFrame::Filtering() const
{
    return filterField->IsShown() && !filterField->IsEmpty();
}

std::int32_t LeftFrame::RefreshCameras()
{
    rows.Follow(tiles, registry, problems);
    // The tiles take the filter's choice when they show (ShowView hands it
    // over too); the table reads the rows alone.
    if (view == ListView::Tiles)
        return rows.TakeShownChanged() ? tiles.ShowOnly(rows.ShownTiles()) : tiles.ContentHeight();
    if (table) {
        std::int32_t selected = tiles.SelectedId();
        // As in the tiles: a camera the filter no longer keeps is not selected.
        if (selected >= 0 && !rows.RowOf(selected)) {
            tiles.Select(-1);
            selected = -1;
        }
        table->RowsChanged(NowSeconds(), selected);
    }
    return tiles.ContentHeight();
}

void LeftFrame::OnChar(wxKeyEvent& event)
{
    // Typing over the tiles starts a filter; the toolkit has the rest.
    const wxChar typed = event.GetUnicodeKey();
    if (view == ListView::Tiles && typed > ' ' && typed != 0x7F
        && (event.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT)) == 0)
        OpenFilter(wxString(typed));
    else
        event.Skip();
}

void LeftFrame::OnTableChar(wxKeyEvent& event)
{
    const wxChar typed = event.GetUnicodeKey();
    if (typed > ' ' && typed != 0x7F && (event.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT)) == 0)
        OpenFilter(wxString(typed));
    else
        event.Skip();
}

void LeftFrame::OpenFilter(const wxString& typed)
{
    HideDetails();
    const bool opening = !filterField->IsShown();
    if (opening) {
        // The tiles need the serials, which only the registry holds.
        if (view == ListView::Tiles)
            rows.Follow(tiles, registry, problems);
        filterField->ChangeValue(wxString());
        filterField->Show();
        LayoutViews();
    }
    filterField->SetFocus();
    filterField->AppendText(typed); // its text event filters
    Refresh(false);
}

void LeftFrame::CloseFilter()
{
    filterField->ChangeValue(wxString());
    filterField->Hide();
    ApplyFilter();
    LayoutViews();
    if (view == ListView::Table)
        table->SetFocus();
    else
        TakeKeyboardFocus();
    Refresh(true);
}

void LeftFrame::ApplyFilter()
{
    rows.Filter(CameraFilter(filterField->IsShown() ? filterField->GetValue() : wxString()));
    const std::int32_t height = tiles.ShowOnly(rows.ShownTiles());
    if (view == ListView::Table) {
        const auto selected = tiles.SelectedTile();
        table->RowsChanged(NowSeconds(), selected ? selected->first : -1);
        return;
    }
    // Filtered tiles are laid out from the top.
    Scroll(0, 0);
    Relayout(height);
}

void LeftFrame::OnFilterKey(wxKeyEvent& event)
{
    // The field keeps the text keys; the list's keys still move over the
    // cameras shown.
    if (HandleCommonKey(event) && event.GetKeyCode() != 'C')
        return;
    if (event.GetModifiers() != wxMOD_NONE) {
        event.Skip();
        return;
    }
    std::optional<ListKey> move;
    switch (event.GetKeyCode()) {
    case WXK_UP:
        move = ListKey::Previous;
        break;
    case WXK_DOWN:
        move = ListKey::Next;
        break;
    case WXK_PAGEUP:
        move = ListKey::PageUp;
        break;
    case WXK_PAGEDOWN:
        move = ListKey::PageDown;
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        OpenSelected();
        return;
    default:
        event.Skip();
        return;
    }
    if (view == ListView::Table)
        MoveTableSelection(*move);
    else
        MoveSelection(*move);
}

void LeftFrame::MoveTableSelection(ListKey key)
{
    const std::optional<std::size_t> to =
        MovedPlace(table->SelectedRow(), rows.Size(), key, table->RowsPerPage());
    if (!to)
        return;
    table->SelectRow(*to);
    tiles.Select(rows.Row(*to).tileId);
}

void LeftFrame::OnTableKey(wxKeyEvent& event)
{
    if (!HandleCommonKey(event))
        event.Skip();
}

void LeftFrame::OnTableActivated(wxDataViewEvent& event)
{
    // As a click on a tile does.
    if (const std::optional<std::size_t> row = table->RowOfItem(event.GetItem())) {
        const std::int32_t id = rows.Row(*row).tileId;
        tiles.Select(id);
        if (const std::optional<Tile> tile = tiles.Find(id))
            OpenPage(id, *tile);
    }
}

void LeftFrame::OnTableSelection(wxDataViewEvent&)
{
    const std::optional<std::size_t> row = table->SelectedRow();
    tiles.Select(row ? rows.Row(*row).tileId : -1);
}

void LeftFrame::OnTableMenu(wxDataViewEvent& event)
{
    std::optional<Tile> tile;
    if (const std::optional<std::size_t> row = table->RowOfItem(event.GetItem())) {
        const std::int32_t id = rows.Row(*row).tileId;
        tiles.Select(id);
        table->SelectRow(*row);
        tile = tiles.Find(id);
    }
    ShowContextMenu(ScreenToClient(wxGetMousePosition()), tile);
}

void LeftFrame::OnTableSorted(wxDataViewEvent& event)
{
    if (const wxDataViewColumn* column = event.GetDataViewColumn()) {
        rows.SortBy(CameraTableView::ColumnOf(column), column->IsSortOrderAscending());
        const auto selected = tiles.SelectedTile();
        table->RowsChanged(NowSeconds(), selected ? selected->first : -1);
    }
}

void LeftFrame::OnTableTimer(wxTimerEvent&)
{
    RefreshCameras();
}

void LeftFrame::TellReadersSelection()
{
#if wxUSE_ACCESSIBILITY
    if (reader)
        reader->SelectionMoved();
#endif
}

void LeftFrame::TellReadersList()
{
#if wxUSE_ACCESSIBILITY
    if (reader)
        reader->ListChanged();
#endif
}

void LeftFrame::SelectForReader(std::int32_t id, bool focus)
{
    if (view != ListView::Tiles || !tiles.PlaceOf(id))
        return;
    tiles.Select(id);
    if (const std::optional<Tile> tile = tiles.Find(id))
        ScrollToTile(tile->rect);
    if (focus)
        TakeKeyboardFocus();
    Refresh(false);
    TellReadersSelection();
}

void LeftFrame::OpenForReader(std::int32_t id)
{
    // As a click on the tile does; it may have gone, or a filter hidden
    // it, since it was asked.
    const std::optional<Tile> tile = tiles.Find(id);
    if (view != ListView::Tiles || !tile || !tiles.PlaceOf(id))
        return;
    TakeKeyboardFocus();
    HideDetails();
    tiles.Select(id);
    OpenPage(id, *tile);
    Refresh(false);
    TellReadersSelection();
}
