#include "tiles/page_load_watch.h"

void PageLoadWatch::Requested(const wxString& url)
{
    requested = url;
    state = State::Requested;
}

void PageLoadWatch::Navigating(const wxString& url)
{
    // The engine reports an address without a path with its root path.
    if (state == State::Requested && (url == requested || url == requested + "/"))
        state = State::Loading;
}

bool PageLoadWatch::Ended()
{
    if (state != State::Loading)
        return false;
    state = State::Idle;
    return true;
}
