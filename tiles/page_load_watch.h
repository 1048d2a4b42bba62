#pragma once

#include <wx/string.h>

// When the busy cursor over the web view goes: at the end of the page last
// requested, not at the end of another load. WebKitGTK ends a superseded
// load with an error that is not "cancelled", then at once a "loaded" event
// that already carries the new address, seconds before the new page ends;
// the blank page shown before each load ends as well. So after a request
// every event is passed over until the engine starts navigating to the
// address requested; the next end after that, whatever its address (a
// redirect ends on another one), is the page's.
class PageLoadWatch {
public:
    void Requested(const wxString& url);
    void Navigating(const wxString& url);
    // A load ended or failed. True when that ends the requested page: the
    // cursor goes back now.
    bool Ended();
    bool Busy() const { return state != State::Idle; }

private:
    enum class State { Idle, Requested, Loading };
    State state = State::Idle;
    wxString requested;
};
