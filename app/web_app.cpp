#include "web_app.h"

#include "app_icon.h"
#include "broadcast_thread.h"
#include "dpi_awareness.h"
#include "web_frame.h"

namespace {
const wxSize InitialSize(1440, 810);
}

bool WebApp::OnInit()
{
    SetProcessDPIAware();
    if (!wxApp::OnInit())
        return false;

    CreateBroadcastThread();
    auto* frame = new WebFrame();
    frame->SetInitialSize(InitialSize);
    frame->SetIcon(LoadAppIcon());
    frame->Show(true);
    return true;
}

int WebApp::OnExit()
{
    // The main window, which stops the thread, is gone by now.
    DestroyBroadcastThread();
    return wxApp::OnExit();
}
