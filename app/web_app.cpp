/*
 * Starts the program: declares DPI awareness before any window exists, lets wxWidgets initialise,
 * then shows the main window.
 */
#include "app/web_app.h"

#include "ui/app_icon.h"
#include "app/dpi_awareness.h"
#include "ui/web_frame.h"

namespace {
const wxSize InitialSize(1440, 810);
}

bool WebApp::OnInit()
{
    SetProcessDPIAware();
    if (!wxApp::OnInit())
        return false;

    auto* frame = new WebFrame;
    frame->SetInitialSize(InitialSize);
    frame->SetIcon(LoadAppIcon());
    frame->Show(true);
    return true;
}
