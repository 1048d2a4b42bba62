#include "app/web_app.h"

#include <wx/log.h>

#include <cstdio>

#ifdef _WIN32
#include <cstdlib>

#include <windows.h>
#endif

wxIMPLEMENT_APP_NO_MAIN(WebApp);

namespace {

void PrepareProcess()
{
    // One line per receive attempt must show at once, also in a file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
}

} // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    // Before anything loads a library: only the system's own folder, never
    // the program's (a download folder may hold a planted DLL).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    PrepareProcess();
    // A message box that nobody closes would stall an unattended run (such
    // as a test under wine); with KOVIL_LOG_STDERR set, the log goes to
    // standard error instead.
    if (std::getenv("KOVIL_LOG_STDERR"))
        delete wxLog::SetActiveTarget(new wxLogStderr);
    return wxEntry(instance, previous, nullptr, show);
}
#else
int main(int argc, char** argv)
{
    PrepareProcess();
    return wxEntry(argc, argv);
}
#endif
