#pragma once

#include "diagnosis/reception_recorder.h"
#include "diagnosis/send_recorder.h"
#include "registry/camera_registry.h"
#include "ui/web_pane.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstddef>
#include <cstdint>

class BroadcastThread;
class LeftFrame;
class wxBoxSizer;

enum { ID_SweepTimer = 5999 };

// The main window: the camera list on the left, the camera's own web page
// on the right. It owns the registry and the sweep timer, and starts and
// stops the discovery threads.
class WebFrame : public wxFrame {
public:
    explicit WebFrame(BroadcastThread& broadcast);
    ~WebFrame() override;

    // Receive thread.
    void OnResponse(const void* bytes, std::size_t length, std::uint32_t sender);
    void OnEmptyDatagram(std::uint32_t sender);
    void OnTimer(wxTimerEvent& event);

    // Interface thread: what the Diagnostics dialog shows, as of now.
    wxString DiagnosisText() const;

private:
    BroadcastThread& broadcast;
    // Also read by the panel, a child window, which is destroyed first.
    CameraRegistry registry;
    // Told by the broadcast and the receive threads, read by DiagnosisText.
    SendRecorder sends;
    ReceptionRecorder reception;
    wxTimer timer;
    WebPane page; // its view is a child window too
    LeftFrame* panel;
    wxBoxSizer* sizer;

    wxDECLARE_EVENT_TABLE();
};

// The endpoint's handler and its notice of empty datagrams; the context is
// the WebFrame.
void ForwardResponse(void* context, const std::uint8_t* bytes, std::size_t count,
                     std::uint32_t sender);
void ForwardEmptyDatagram(void* context, std::uint32_t sender);
