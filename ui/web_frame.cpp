#include "ui/web_frame.h"

#include "net/broadcast_recv_native.h"
#include "discovery/broadcast_thread.h"
#include "net/receive_trace.h"
#include "diagnosis/diagnosis_report.h"
#include "diagnosis/recorded_intake.h"
#include "diagnosis/report_text.h"
#include "ui/left_frame.h"

#include <wx/sizer.h>
#include <wx/webview.h>
#ifdef _WIN32
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msw/registry.h>
#include <wx/msw/webview_edge.h>
#include <wx/msw/webview_ie.h>
#include <wx/stdpaths.h>
#endif

namespace {
constexpr std::int32_t DiscoveryPort = 4000;
constexpr int SweepPeriodMs = 1000;

#if defined(_WIN32) && !wxUSE_WEBVIEW_EDGE
// The IE back end renders like IE7 unless the program is listed, by its
// file name, for a later mode; read when the first web view is made. The
// toolkit's own helper gives up, with a warning box, where the key does not
// exist yet.
void UseModernIeMode()
{
    wxLogNull quiet;
    const wxString program = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetFullName();
    wxRegKey key(wxRegKey::HKCU, "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl"
                                 "\\FEATURE_BROWSER_EMULATION");
    if (key.Create())
        key.SetValue(program, wxWEBVIEWIE_EMU_IE11_FORCE); // 11001, whatever a page declares
}
#endif
} // namespace

wxBEGIN_EVENT_TABLE(WebFrame, wxFrame)
    EVT_TIMER(ID_SweepTimer, WebFrame::OnTimer)
wxEND_EVENT_TABLE()

void ForwardResponse(void* context, const std::uint8_t* bytes, std::size_t count,
                     std::uint32_t sender)
{
    static_cast<WebFrame*>(context)->OnResponse(bytes, count, sender);
}

void ForwardEmptyDatagram(void* context, std::uint32_t sender)
{
    static_cast<WebFrame*>(context)->OnEmptyDatagram(sender);
}

WebFrame::WebFrame(BroadcastThread& broadcast)
    : wxFrame(nullptr, wxID_ANY, "Kovil Discovery", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE),
      broadcast(broadcast),
      cameras(&PrintCapacityNotice)
{
#if defined(_WIN32) && wxUSE_WEBVIEW_EDGE
    webView = new wxWebViewEdge(this, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                                0, "wxWebView");
#else
#if defined(_WIN32)
    UseModernIeMode();
#endif
    webView = wxWebView::New(this, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                             wxWebViewBackendDefault, 0, "wxWebView");
#endif
    panel = new LeftFrame(this, webView, broadcast, cameras, [this] { return DiagnosisText(); });

    sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(panel, 0, wxEXPAND | wxTOP | wxBOTTOM, 0);
    if (webView)
        sizer->Add(webView, 2, wxEXPAND, 0);

    timer.SetOwner(this, ID_SweepTimer);
    timer.Start(SweepPeriodMs, wxTIMER_CONTINUOUS);

    // The receive thread may call OnResponse as soon as the endpoint is
    // open: the registry and the panel are complete by now.
    broadcast.endpoint = new NativeBroadcastRecv(&PrintReceiveTrace);
    broadcast.endpoint->Open(DiscoveryPort, &ForwardResponse, this, &ForwardEmptyDatagram);
    broadcast.sendReport = &sends;
    broadcast.stop = false;
    broadcast.Run();

    SetSizerAndFit(sizer);
}

WebFrame::~WebFrame()
{
    if (broadcast.IsRunning()) {
        broadcast.stop = true;
        broadcast.Wait(wxTHREAD_WAIT_BLOCK);
    }
    // Closed even when the thread never ran: the receive thread would
    // otherwise go on calling into this window after it is gone.
    if (broadcast.endpoint) {
        broadcast.endpoint->Close();
        delete broadcast.endpoint;
        broadcast.endpoint = nullptr;
    }
    timer.Stop();
}

void WebFrame::OnResponse(const void* bytes, std::size_t length, std::uint32_t sender)
{
    TakeDatagram(cameras, panel->Cameras(), reception, bytes, length, sender);
}

void WebFrame::OnEmptyDatagram(std::uint32_t sender)
{
    reception.Reject(Rejection::Empty, sender);
}

wxString WebFrame::DiagnosisText() const
{
    wxASSERT(wxIsMainThread());
    const std::uint16_t port = broadcast.endpoint ? broadcast.endpoint->LocalPort() : 0;
    const DiagnosisReport report =
        ComposeReport(sends.Record(), reception.Counts(), port, cameras.Size());
    // Card names and typed entries are the system's and the user's text;
    // the report holds them as UTF-8.
    return wxString::FromUTF8(ReportText(report));
}

void WebFrame::OnTimer(wxTimerEvent&)
{
    cameras.OnTimer(panel->Cameras());
}
