// Test host: the real main window, fed from a FIFO instead of (as well as)
// the network. Each line read is one datagram handed to the window's
// receive handler from a worker thread, as the endpoint would; a line
// "@clock N" sets the clock to N seconds and "@clock +N" moves it on, so
// expiry can be watched without waiting. Every event of the web view's
// page loads is printed to standard output as
// "page <seconds since 1970> <navigating|navigated|loaded|error> <url> <code>",
// and every change of the keyboard focus as "focus <class> <label>".
#include "base/now_seconds.h"
#include "ui/web_frame.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/time.h>
#include <wx/webview.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::atomic<std::int64_t> fakeNow{-2};

std::int64_t FakeClock()
{
    return fakeNow.load();
}

class FeedReader {
public:
    void Start(const char* path, WebFrame* frame)
    {
        worker = std::thread([this, path, frame] { Run(path, frame); });
    }

    void Stop()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }

private:
    void Run(const char* path, WebFrame* frame)
    {
        // Read-write, so the FIFO never reports end of file between writers.
        const int fd = ::open(path, O_RDWR | O_NONBLOCK);
        if (fd < 0)
            return;
        std::string pending;
        char chunk[4096];
        while (!stop) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                continue;
            pending.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                Handle(pending.substr(0, end), frame);
                pending.erase(0, end + 1);
            }
        }
        ::close(fd);
    }

    static void Handle(const std::string& line, WebFrame* frame)
    {
        if (line.rfind("@clock ", 0) == 0) {
            const std::string value = line.substr(7);
            const bool relative = !value.empty() && value[0] == '+';
            std::int64_t seconds;
            try {
                seconds = std::stoll(relative ? value.substr(1) : value);
            } catch (const std::exception&) {
                std::fprintf(stderr, "panel host: bad clock line: %s\n", line.c_str());
                return;
            }
            if (fakeNow == -2 || !relative) {
                SetClockSource(&FakeClock);
                fakeNow = seconds;
            } else {
                fakeNow += seconds;
            }
            return;
        }
        if (!line.empty())
            // Lines come from no network: no sender, no card.
            ForwardResponse(frame, reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                            0, 0);
    }

    std::atomic<bool> stop{false};
    std::thread worker;
};

void PrintPageEvent(wxWebViewEvent& event)
{
    const wxEventType type = event.GetEventType();
    const char* kind = type == wxEVT_WEBVIEW_NAVIGATING ? "navigating"
        : type == wxEVT_WEBVIEW_NAVIGATED               ? "navigated"
        : type == wxEVT_WEBVIEW_LOADED                  ? "loaded"
                                                        : "error";
    const wxLongLong ms = wxGetUTCTimeMillis();
    std::printf("page %lld.%03lld %s %s %d\n", (ms / 1000).GetValue(), (ms % 1000).GetValue(),
                kind, static_cast<const char*>(event.GetURL().utf8_str()), event.GetInt());
    event.Skip();
}

// Checked whenever the event loop runs dry.
void PrintFocusChange(wxIdleEvent& event)
{
    static wxWindow* last = nullptr;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != last) {
        last = focus;
        const wxString kind = focus ? wxString(focus->GetClassInfo()->GetClassName()) : "none";
        const wxString label = focus ? focus->GetLabel() : wxString();
        std::printf("focus %s %s\n", static_cast<const char*>(kind.utf8_str()),
                    static_cast<const char*>(label.utf8_str()));
    }
    event.Skip();
}

void TracePageEvents(wxWindow* frame)
{
    wxWindow* view = wxWindow::FindWindowByName("wxWebView", frame);
    if (!view)
        return;
    view->Bind(wxEVT_WEBVIEW_NAVIGATING, &PrintPageEvent);
    view->Bind(wxEVT_WEBVIEW_NAVIGATED, &PrintPageEvent);
    view->Bind(wxEVT_WEBVIEW_LOADED, &PrintPageEvent);
    view->Bind(wxEVT_WEBVIEW_ERROR, &PrintPageEvent);
}

// A failed assertion fails the test that drives the host: said on standard
// error, where the test's log shows it, and then the end. The toolkit's own
// handler would open a dialog that nobody closes.
void AbortOnAssert(const wxString& file, int line, const wxString& function,
                   const wxString& condition, const wxString& message)
{
    std::fprintf(stderr, "panel host: assertion \"%s\" failed in %s (%s:%d)%s%s\n",
                 static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(function.utf8_str()),
                 static_cast<const char*>(file.utf8_str()), line, message.empty() ? "" : ": ",
                 static_cast<const char*>(message.utf8_str()));
    std::abort();
}

} // namespace

class HostApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: kovil-panel-host FIFO\n");
            return false;
        }
        auto* frame = new WebFrame;
        frame->SetInitialSize(wxSize(1440, 810));
        // The feed must stop before the window it feeds is destroyed.
        frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            feed.Stop();
            event.Skip();
        });
        TracePageEvents(frame);
        Bind(wxEVT_IDLE, &PrintFocusChange);
        frame->Show(true);
        feedPath = argv[1].ToStdString();
        feed.Start(feedPath.c_str(), frame);
        return true;
    }

    int OnExit() override
    {
        feed.Stop();
        return wxApp::OnExit();
    }

private:
    FeedReader feed;
    std::string feedPath;
};

wxIMPLEMENT_APP_NO_MAIN(HostApp);

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    wxSetAssertHandler(&AbortOnAssert);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
