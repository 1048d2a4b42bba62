#pragma once

#include "camera_list.h"
#include "tile_store.h"

#include <wx/scrolwin.h>
#include <wx/thread.h>

#include <atomic>

class wxButton;
class wxWebView;
class wxWebViewEvent;

enum { ID_About = 6000, ID_DetectCamera = 6001 };

// The left pane: one tile per camera over a dark background, and a bar with
// the About and Detect Camera buttons along its bottom edge.
//
// The registry calls the CameraList operations, some on the receive thread;
// they hold the panel lock. Painting and pointer handling run on the
// interface thread and hold the lock briefly, never across a toolkit call
// that may send events back here.
class LeftFrame : public wxScrolledWindow, public CameraList {
public:
    LeftFrame(wxWindow* parent, wxWebView* webView);

    std::int32_t AddCamera(const wxString& name, const AddressSlots& slots,
                           const wxString& location) override;
    void UpdateCamera(std::int32_t id, const wxString& name, const AddressSlots& slots,
                      const wxString& location) override;
    void RemoveCamera(std::int32_t id) override;
    void RefreshIfChanged() override;

    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnSize(wxSizeEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnMotion(wxMouseEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDetectCamera(wxCommandEvent& event);

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    void RequestRepaint();
    void OnPageDone(wxWebViewEvent& event);

    TileStore tiles;
    wxWebView* webView;
    wxMutex lock;
    wxButton* aboutButton;
    wxButton* detectButton;
    std::atomic<bool> repaintQueued{false};
    bool pageLoading = false; // the busy cursor is up until the page ends

    wxDECLARE_EVENT_TABLE();
};
