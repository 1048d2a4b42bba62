#pragma once

#include "tiles/page_load_watch.h"

#include <wx/string.h>

#include <array>

class wxWebView;
class wxWebViewEvent;
class wxWindow;

// The right pane: a camera's own web page in the toolkit's web view. It
// loads only what the page rule allows, and keeps the busy cursor over the
// view until the page asked for ends.
class WebPane {
public:
    // Makes the web view as a child of parent. Without a web engine the
    // toolkit gives none: then View() is null and nothing loads.
    explicit WebPane(wxWindow* parent);
    WebPane(const WebPane&) = delete;
    WebPane& operator=(const WebPane&) = delete;

    wxWindow* View() const;
    // Loads the page of a tile with these addresses, if it may open one.
    void Open(const std::array<wxString, 2>& addresses);

private:
    void OnNavigating(wxWebViewEvent& event);
    void OnDone(wxWebViewEvent& event);

    wxWebView* view;
    PageLoadWatch pageLoad; // the busy cursor is up until the page ends
};
