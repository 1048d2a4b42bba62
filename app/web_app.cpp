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

    broadcast.emplace();
    auto* frame = new WebFrame(*broadcast);
    frame->SetInitialSize(InitialSize);
    frame->SetIcon(LoadAppIcon());
    frame->Show(true);
    return true;
}

int WebApp::OnExit()
{
    // The main window, which stops the thread, is gone by now.
    broadcast.reset();
    return wxApp::OnExit();
}
