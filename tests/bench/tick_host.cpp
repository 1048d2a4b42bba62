// The real main window as the program opens it, watched from outside its
// code: an event filter times every tick of the sweep timer and every paint
// of the camera list, and writes one line for each to LOG. The window opens
// its endpoint and broadcasts, so run this only in a private network
// namespace (scripts/flood-bench.sh does).
//
//   kovil-tick-host LOG
//   LOG lines: "tick START SECONDS" and "paint START SECONDS", START in
//   wall-clock seconds since 1970, SECONDS the time the handler took.
#include "ui/left_frame.h"
#include "ui/web_frame.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Handles the events it times itself, so that it can see them end: the
// inner ProcessEvent comes back through the filter, which lets it pass.
class HandlerTimes : public wxEventFilter {
public:
    HandlerTimes(std::FILE* log, WebFrame* frame) : log(log), frame(frame) {}

    int FilterEvent(wxEvent& event) override
    {
        if (inside)
            return Event_Skip;
        const char* what = nullptr;
        wxEvtHandler* handler = nullptr;
        if (event.GetEventType() == wxEVT_TIMER && event.GetId() == ID_SweepTimer) {
            what = "tick";
            handler = frame;
        } else if (event.GetEventType() == wxEVT_PAINT) {
            if (auto* panel = dynamic_cast<LeftFrame*>(event.GetEventObject())) {
                what = "paint";
                handler = panel->GetEventHandler();
            }
        }
        if (what == nullptr)
            return Event_Skip;

        inside = true;
        const double start = WallSeconds();
        handler->ProcessEvent(event);
        const double took = WallSeconds() - start;
        inside = false;
        std::fprintf(log, "%s %.6f %.6f\n", what, start, took);
        std::fflush(log);
        return Event_Processed;
    }

private:
    std::FILE* const log;
    WebFrame* const frame;
    bool inside = false;
};

} // namespace

class TickHostApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: kovil-tick-host LOG\n");
            return false;
        }
        log = std::fopen(argv[1].utf8_str(), "w");
        if (log == nullptr) {
            std::perror("kovil-tick-host");
            return false;
        }
        auto* frame = new WebFrame;
        frame->SetInitialSize(wxSize(1440, 810));
        times.emplace(log, frame);
        wxEvtHandler::AddFilter(&*times);
        frame->Show(true);
        return true;
    }

    int OnExit() override
    {
        if (times) {
            wxEvtHandler::RemoveFilter(&*times);
            times.reset();
        }
        if (log)
            std::fclose(log);
        return wxApp::OnExit();
    }

private:
    std::FILE* log = nullptr;
    std::optional<HandlerTimes> times;
};

wxIMPLEMENT_APP_NO_MAIN(TickHostApp);

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
