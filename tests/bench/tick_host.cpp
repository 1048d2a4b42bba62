// The real main window as the program opens it, watched from outside its
// code: an event filter times every tick of the sweep timer, every paint
// of the camera list and every press of the left button on it, and writes
// one line for each to LOG. The window opens its endpoint and broadcasts,
// so run this only in a private network namespace (scripts/flood-bench.sh
// and scripts/click-bench.sh do).
//
//   kovil-tick-host LOG
//   LOG lines: "tick START SECONDS", "paint START SECONDS" and
//   "click START SECONDS PRESSED", START in wall-clock seconds since 1970,
//   SECONDS the time the handler took, PRESSED the wall-clock time of the
//   X server's stamp on the button press.
#include "ui/left_frame.h"
#include "ui/web_frame.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/log.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The X server stamps input with its CLOCK_MONOTONIC in milliseconds, cut to
// 32 bits; this turns such a stamp into wall-clock seconds.
double WallOfServerStamp(long stamp)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto nowMs = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
    const auto ago = static_cast<std::int32_t>(nowMs - static_cast<std::uint32_t>(stamp));
    return WallSeconds() - ago / 1000.0;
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
        double pressed = 0;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_TIMER && event.GetId() == ID_SweepTimer) {
            what = "tick";
            handler = frame;
        } else if (type == wxEVT_PAINT || type == wxEVT_LEFT_DOWN) {
            if (auto* panel = dynamic_cast<LeftFrame*>(event.GetEventObject())) {
                what = type == wxEVT_PAINT ? "paint" : "click";
                handler = panel->GetEventHandler();
                if (type == wxEVT_LEFT_DOWN)
                    pressed = WallOfServerStamp(event.GetTimestamp());
            }
        }
        if (what == nullptr)
            return Event_Skip;

        inside = true;
        const double start = WallSeconds();
        handler->ProcessEvent(event);
        const double took = WallSeconds() - start;
        inside = false;
        if (pressed != 0)
            std::fprintf(log, "%s %.6f %.6f %.6f\n", what, start, took, pressed);
        else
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
