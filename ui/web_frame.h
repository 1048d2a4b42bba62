#pragma once

#include "core/broadcast_thread.h"
#include "core/discovery_core.h"
#include "ui/web_pane.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class BroadcastRecv;
class LeftFrame;
class wxBoxSizer;

enum { ID_SweepTimer = 5999 };

// The main window: the camera list on the left, the camera's own web page
// on the right. It owns the discovery core, the endpoint, the sweep timer
// and the broadcast thread, and starts and stops the discovery threads.
class WebFrame : public wxFrame {
public:
    WebFrame();
    ~WebFrame() override;

    // Receive thread.
    void OnResponse(const void* bytes, std::size_t length, std::uint32_t sender,
                    std::uint32_t arrival);
    void OnEmptyDatagram(std::uint32_t sender);
    void OnTimer(wxTimerEvent& event);

    // Interface thread: what the Diagnostics dialog shows, as of now.
    wxString DiagnosisText() const;

private:
    // Also read by the panel, a child window, which is destroyed first.
    DiscoveryCore core;
    std::unique_ptr<BroadcastRecv> endpoint;
    BroadcastThread broadcast; // drives the core's cycle
    wxTimer timer;
    WebPane page; // its view is a child window too
    LeftFrame* panel;
    wxBoxSizer* sizer;

    wxDECLARE_EVENT_TABLE();
};

// The endpoint's handler and its notice of empty datagrams; the context is
// the WebFrame.
void ForwardResponse(void* context, const std::uint8_t* bytes, std::size_t count,
                     std::uint32_t sender, std::uint32_t arrival);
void ForwardEmptyDatagram(void* context, std::uint32_t sender);
