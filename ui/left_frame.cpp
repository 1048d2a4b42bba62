#include "ui/left_frame.h"

#include "ui/about_dialog.h"
#include "discovery/broadcast_thread.h"
#include "tiles/camera_page.h"
#include "ui/panel_style.h"
#include "ui/tile_painter.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/webview.h>

wxBEGIN_EVENT_TABLE(LeftFrame, wxScrolledWindow)
    EVT_PAINT(LeftFrame::OnPaint)
    EVT_SIZE(LeftFrame::OnSize)
    EVT_LEFT_DOWN(LeftFrame::OnLeftDown)
    EVT_MOTION(LeftFrame::OnMotion)
    EVT_BUTTON(ID_About, LeftFrame::OnAbout)
    EVT_BUTTON(ID_DetectCamera, LeftFrame::OnDetectCamera)
wxEND_EVENT_TABLE()

LeftFrame::LeftFrame(wxWindow* parent, wxWebView* webView, BroadcastThread& broadcast)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition,
                       wxSize(PanelStyle::PanelWidth, PanelStyle::PanelInitialHeight),
                       wxHSCROLL | wxVSCROLL),
      cameras({[this] { RequestRepaint(); },
               [this](std::int32_t contentHeight) { Relayout(contentHeight); }}),
      webView(webView),
      broadcast(broadcast)
{
    aboutButton = new wxButton(this, ID_About, "About");
    detectButton = new wxButton(this, ID_DetectCamera, "Detect Camera");
    SetBackgroundColour(PanelStyle::Background);

    // Without a web engine the toolkit gives no web view; the list still works.
    if (webView) {
        webView->Bind(wxEVT_WEBVIEW_LOADED, &LeftFrame::OnPageDone, this);
        webView->Bind(wxEVT_WEBVIEW_ERROR, &LeftFrame::OnPageDone, this);
    }
}

void LeftFrame::Relayout(std::int32_t contentHeight)
{
    wxASSERT(wxIsMainThread());
    // SetScrollbars may send a size event at once; the model holds no lock
    // while it calls here.
    SetScrollbars(0, TileStore::ScrollUnit, 0, contentHeight, 0, 0);
    Refresh(false);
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
}

void LeftFrame::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    const wxRect update = GetUpdateRegion().GetBox();
    const wxPoint top = CalcUnscrolledPosition(update.GetTopLeft());
    DrawTiles(dc, cameras.TilesMeeting(top.y, top.y + update.height, dc.GetCharHeight()));

    // The bar and the buttons keep to the window, whatever the scroll.
    const wxSize size = GetSize();
    const int buttonHeight = aboutButton->GetSize().y;
    const int barTop = size.y - buttonHeight - PanelStyle::BarPadding;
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

void LeftFrame::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint point = CalcUnscrolledPosition(event.GetPosition());
    std::optional<wxString> page;
    if (const std::optional<Tile> tile = cameras.SelectAt(point.x, point.y))
        page = CameraPage(tile->addresses);
    if (page && webView) {
        webView->Stop();
        webView->SetPage(wxString(), wxString());
        webView->LoadURL(*page);
        webView->SetCursor(wxCursor(wxCURSOR_WAIT));
        pageLoading = true;
    }
    Refresh(false);
}

void LeftFrame::OnPageDone(wxWebViewEvent& event)
{
    // The blank page shown before each load ends too, and so does the load
    // that a click cancels; the camera's page, wherever it redirects, ends
    // with neither of those.
    const wxString url = event.GetURL();
    if (!pageLoading || url.empty() || url == "about:blank")
        return;
    if (event.GetEventType() == wxEVT_WEBVIEW_ERROR
        && event.GetInt() == wxWEBVIEW_NAV_ERR_USER_CANCELLED)
        return;
    pageLoading = false;
    webView->SetCursor(wxNullCursor);
}

void LeftFrame::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = CalcUnscrolledPosition(event.GetPosition());
    const bool overTile = cameras.HitTest(point.x, point.y).has_value();
    SetCursor(wxCursor(overTile ? wxCURSOR_HAND : wxCURSOR_ARROW));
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
        broadcast.AddManualAddress(entry.address);
        break;
    case EntryKind::Range:
        broadcast.AddManualRange(entry.range);
        break;
    case EntryKind::Refused:
        wxMessageBox(wxString::FromUTF8(entry.refusal), "Manual Camera Detection",
                     wxOK | wxICON_WARNING | wxCENTRE, GetParent());
        break;
    case EntryKind::Nothing:
        break;
    }
}
