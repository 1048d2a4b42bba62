#include "ui/left_frame.h"

#include "ui/about_dialog.h"
#include "ui/browser_launch.h"
#include "ui/clipboard_text.h"
#include "ui/diagnostics_dialog.h"
#include "core/typed_requests.h"
#include "registry/camera_registry.h"
#include "tiles/camera_page.h"
#include "tiles/camera_table.h"
#include "tiles/camera_tip.h"
#include "base/now_seconds.h"
#include "ui/panel_style.h"
#include "ui/tile_painter.h"
#include "ui/typed_addresses_dialog.h"
#include "ui/web_pane.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

wxBEGIN_EVENT_TABLE(LeftFrame, wxScrolledWindow)
    EVT_PAINT(LeftFrame::OnPaint)
    EVT_SIZE(LeftFrame::OnSize)
    EVT_LEFT_DOWN(LeftFrame::OnLeftDown)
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
      diagnosis(std::move(diagnosis))
{
    aboutButton = new wxButton(this, ID_About, "About");
    detectButton = new wxButton(this, ID_DetectCamera, "Detect Camera");
    // The list takes no focus by Tab (see TakeKeyboardFocus): Shift+Tab
    // from the first button goes back to it, as Tab came from it.
    aboutButton->Bind(wxEVT_KEY_DOWN, &LeftFrame::OnFirstButtonKey, this);
    SetBackgroundColour(PanelStyle::Background);
}

void LeftFrame::Relayout(std::int32_t contentHeight)
{
    wxASSERT(wxIsMainThread());
    // The view stays where the user left it.
    const int kept = KeptScrollPosition(GetViewStart().y, contentHeight, GetClientSize().y);
    SetScrollbars(0, TileStore::ScrollUnit, 0, contentHeight, 0, kept);
    Refresh(false);
    HideMovedDetails();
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
            Refresh(false);
        });
    }
}

void LeftFrame::OnSize(wxSizeEvent&)
{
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

void LeftFrame::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    const wxRect update = GetUpdateRegion().GetBox();
    const wxPoint top = CalcUnscrolledPosition(update.GetTopLeft());
    DrawTiles(dc, tiles.TilesMeeting(top.y, top.y + update.height, dc.GetCharHeight()));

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
    TakeKeyboardFocus();
    HideDetails();
    const wxPoint point = CalcUnscrolledPosition(event.GetPosition());
    if (tiles.SelectAt(point.x, point.y)) {
        if (const auto selected = tiles.SelectedTile())
            OpenPage(selected->first, selected->second);
    }
    Refresh(false);
}

void LeftFrame::OpenPage(std::int32_t id, const Tile& tile)
{
    // Trust in a certificate goes by the camera's serial, never its address,
    // and the serial tells the pane when another device answers at one.
    const std::optional<CameraSnapshot> camera = registry.Details(id);
    page.Open(tile.addresses, camera ? camera->serial : std::string(),
              camera ? camera->name : std::string());
}

void LeftFrame::OnMotion(wxMouseEvent& event)
{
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
    // The bar covers the tiles that pass beneath it.
    if (point.x < 0 || point.y < 0 || point.y >= BarTop())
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
    const wxString text = CameraTipText(*camera, NowSeconds());
    detailsTile = id;
    if (text == detailsShown)
        return;
    detailsShown = text;
    SetToolTip(text);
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
    if (modifiers == wxMOD_CONTROL && key == 'C') {
        CopySelectedAddress();
        return;
    }
    if (modifiers == wxMOD_CONTROL && key == 'D') {
        wxCommandEvent open;
        OnDiagnostics(open);
        return;
    }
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
    const int barTop = BarTop();
    if (const std::optional<Tile> tile = tiles.SelectMoved(key, RowsPerPage(barTop)))
        ScrollToTile(tile->rect);
    Refresh(false);
}

void LeftFrame::ScrollToTile(const TileRect& rect)
{
    const int position = GetViewStart().y;
    const int wanted = ScrollToShow(position, BarTop(), rect.y, rect.y + rect.height);
    if (wanted != position)
        Scroll(-1, wanted);
}

void LeftFrame::OnContextMenu(wxContextMenuEvent& event)
{
    std::optional<Tile> tile;
    wxPoint at;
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
    }
    ShowContextMenu(at, tile);
}

void LeftFrame::ShowContextMenu(const wxPoint& at, const std::optional<Tile>& tile)
{
    // Both menus are made here alone; a command for both goes at the end.
    wxMenu menu;
    if (tile) {
        const bool opens = CameraPage(tile->addresses).has_value();
        menu.Append(ID_OpenPage, "Open Page")->Enable(opens);
        menu.Append(ID_OpenInBrowser, "Open in Browser")->Enable(opens);
        menu.Append(ID_CopyAddress, "Copy Address")
            ->Enable(CopiedAddress(tile->addresses).has_value());
        const std::optional<CameraSnapshot> camera = SelectedCamera();
        if (camera && page.HasTrustedCertificate(camera->serial))
            menu.Append(ID_ForgetCertificate, "Forget Trusted Certificate");
    }
    menu.Append(ID_CopyAllCameras, "Copy All Cameras");
    if (tile)
        menu.AppendSeparator();
    menu.Append(ID_TypedAddresses, wxString::FromUTF8("Typed Addresses\xe2\x80\xa6"));
    menu.Append(ID_Diagnostics, wxString::FromUTF8("Diagnostics\xe2\x80\xa6"));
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
    if (const std::optional<wxString> url = CameraPage(selected->second.addresses))
        OpenInBrowser(*url, GetParent());
}

void LeftFrame::OnCopyAddress(wxCommandEvent&)
{
    CopySelectedAddress();
}

void LeftFrame::CopySelectedAddress()
{
    if (const auto selected = tiles.SelectedTile()) {
        if (const std::optional<wxString> address = CopiedAddress(selected->second.addresses))
            CopyToClipboard(*address);
    }
}

void LeftFrame::OnCopyAllCameras(wxCommandEvent&)
{
    CopyToClipboard(CameraTableText(CameraTableRows(tiles.InOrder(), registry.Snapshot())));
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
