#include "ui/web_engine.h"

// The back ends without WebKitGTK's settings: the page loads as the
// toolkit's view loads it.
struct WebEngine::Native {};

WebEngine::WebEngine(wxWebView*, std::function<void()> ready)
{
    ready();
}

WebEngine::~WebEngine() = default;

void WebEngine::ForgetHost(const wxString&, std::function<void()> done)
{
    done();
}

void WebEngine::WatchTopLevel(std::function<bool(const wxString& url)>) {}
