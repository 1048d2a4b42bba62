#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>

class wxWebView;

// What the embedded view's engine is told beyond what the toolkit offers,
// for pages that come from any device on the network. Where the engine has
// no such settings, each call does what it can and says so in its comment.
class WebEngine {
public:
    // Settles the engine before the first load: website data lasts only for
    // the run (the cache off, what earlier runs left removed), a page's
    // printing is refused and its script dialogs are answered at once.
    // ready runs on the interface thread once that is done.
    WebEngine(wxWebView* view, std::function<void()> ready);
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    // Removes a host's website data (cookies, storage, caches) from the run;
    // done runs on the interface thread after.
    void ForgetHost(const wxString& host, std::function<void()> done);

    // Asks allow about the address of each page the view is about to show,
    // frames aside, once its answer has come; a false answer drops it.
    // Not asked where the engine tells no page from a frame's.
    void WatchTopLevel(std::function<bool(const wxString& url)> allow);

private:
    struct Native;
    std::unique_ptr<Native> native;
};
