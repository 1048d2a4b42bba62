#pragma once

#include "discovery/broadcast_thread.h"

#include <wx/app.h>

#include <optional>

class WebApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

private:
    // A wxThread may exist only inside the toolkit's entry, so it is made
    // on start-up and destroyed on exit, not by static initialisation.
    std::optional<BroadcastThread> broadcast;
};

wxDECLARE_APP(WebApp);
