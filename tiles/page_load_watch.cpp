#include "tiles/page_load_watch.h"

#include "tiles/page_address.h"

void PageLoadWatch::Requested(const wxString& url)
{
    requested = url;
    state = State::Requested;
}

void PageLoadWatch::Navigating(const wxString& url)
{
    // The engine reports the address in its own form: the root path added,
    // a default port dropped, the host in lower case.
    if (state == State::Requested && SamePage(url, requested))
        state = State::Loading;
}

bool PageLoadWatch::Ended()
{
    if (state != State::Loading)
        return false;
    state = State::Idle;
    return true;
}
