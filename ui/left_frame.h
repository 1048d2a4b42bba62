#pragma once

#include "discovery/typed_entry.h"
#include "tiles/camera_list_model.h"

#include <wx/scrolwin.h>

#include <atomic>

class BroadcastThread;
class wxButton;
class wxWebView;
class wxWebViewEvent;

enum { ID_About = 6000, ID_DetectCamera = 6001 };

// The left pane: one tile per camera over a dark background, and a bar with
// the About and Detect Camera buttons along its bottom edge.
// The registry feeds its tiles through Cameras(), some of it on the receive
// thread; the window only draws them and answers the pointer.
class LeftFrame : public wxScrolledWindow {
public:
    LeftFrame(wxWindow* parent, wxWebView* webView, BroadcastThread& broadcast);

    CameraList& Cameras() { return cameras; }

    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnSize(wxSizeEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnMotion(wxMouseEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDetectCamera(wxCommandEvent& event);

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    void RequestRepaint();
    void Relayout(std::int32_t contentHeight);
    void OnPageDone(wxWebViewEvent& event);
    // Hands a typed address or range to the broadcast thread, or tells the
    // user why it cannot be swept.
    void AcceptEntry(const wxString& typed);

    CameraListModel cameras;
    wxWebView* webView;
    BroadcastThread& broadcast;
    TypedEntries typedEntries;
    wxButton* aboutButton;
    wxButton* detectButton;
    std::atomic<bool> repaintQueued{false};
    bool pageLoading = false; // the busy cursor is up until the page ends

    wxDECLARE_EVENT_TABLE();
};
