#include "ui/web_frame.h"

#include "config/config_file.h"
#include "core/discovery_port.h"
#include "diagnosis/report_text.h"
#include "net/broadcast_recv_native.h"
#include "net/receive_trace.h"
#include "ui/left_frame.h"

#include <wx/sizer.h>

namespace {
constexpr int SweepPeriodMs = 1000;
} // namespace

wxBEGIN_EVENT_TABLE(WebFrame, wxFrame)
    EVT_TIMER(ID_SweepTimer, WebFrame::OnTimer)
wxEND_EVENT_TABLE()

void ForwardResponse(void* context, const std::uint8_t* bytes, std::size_t count,
                     std::uint32_t sender, std::uint32_t arrival)
{
    static_cast<WebFrame*>(context)->OnResponse(bytes, count, sender, arrival);
}

void ForwardEmptyDatagram(void* context, std::uint32_t sender)
{
    static_cast<WebFrame*>(context)->OnEmptyDatagram(sender);
}

WebFrame::WebFrame()
    : wxFrame(nullptr, wxID_ANY, "Kovil Discovery", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE),
      core(WindowPace, ConfigFilePath()),
      broadcast(core.Cycle()),
      page(this)
{
    panel = new LeftFrame(this, page, core.Typed(), core.Registry(), [this] { return DiagnosisText(); });

    sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(panel, 0, wxEXPAND | wxTOP | wxBOTTOM, 0);
    if (page.View())
        sizer->Add(page.View(), 2, wxEXPAND, 0);

    timer.SetOwner(this, ID_SweepTimer);
    timer.Start(SweepPeriodMs, wxTIMER_CONTINUOUS);

    // The receive thread may call OnResponse as soon as the endpoint is
    // open: the registry and the panel are complete by now.
    // Before the broadcast thread's first cycle.
    core.Typed().Load();
    endpoint = std::make_unique<NativeBroadcastRecv>(&PrintReceiveTrace);
    endpoint->Open(DiscoveryPort, &ForwardResponse, this, &ForwardEmptyDatagram);
    broadcast.endpoint = endpoint.get();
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
    endpoint->Close();
    timer.Stop();
    // The panel and the web view refer to the members below; the base
    // class would destroy them only after the members are gone.
    DestroyChildren();
}

void WebFrame::OnResponse(const void* bytes, std::size_t length, std::uint32_t sender,
                          std::uint32_t arrival)
{
    core.Take(panel->Tiles(), bytes, length, sender, arrival);
}

void WebFrame::OnEmptyDatagram(std::uint32_t sender)
{
    core.TakeEmpty(sender);
}

wxString WebFrame::DiagnosisText() const
{
    wxASSERT(wxIsMainThread());
    const DiagnosisReport report = core.Report(endpoint->LocalPort(), ReportReader::Window);
    // Card names and typed entries are the system's and the user's text;
    // the report holds them as UTF-8.
    return wxString::FromUTF8(ReportText(report));
}

void WebFrame::OnTimer(wxTimerEvent&)
{
    core.Sweep(panel->Tiles());
    panel->ShowProblems(core.Problems());
}
