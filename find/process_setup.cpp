#include "find/process_setup.h"

#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#endif

namespace {

volatile std::sig_atomic_t interrupted = 0;

#ifdef _WIN32
UINT consoleCodePage = 0;

void RestoreConsoleCodePage()
{
    SetConsoleOutputCP(consoleCodePage);
}
#endif

extern "C" void OnInterrupt(int)
{
    interrupted = 1;
}

#ifdef _WIN32
// Ctrl+Break, a closed console, logging off and a second Ctrl+C (the C
// library has put the default back by then) end the process without its
// atexit functions. Installed after the C library's handler, so run first.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT || interrupted)
        RestoreConsoleCodePage();
    return FALSE;
}
#endif

} // namespace

void PrepareProcess()
{
#ifdef _WIN32
    // Before anything loads a library: only the system's own folder, never
    // the program's (a download folder may hold a planted DLL).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    _setmode(_fileno(stdout), _O_BINARY);
    // The listing is UTF-8; a console shows it as such only in that code
    // page, which the console keeps after the program: put the old one back.
    DWORD mode = 0;
    const UINT codePage = GetConsoleOutputCP();
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && codePage != CP_UTF8
        && SetConsoleOutputCP(CP_UTF8)) {
        consoleCodePage = codePage;
        std::atexit(RestoreConsoleCodePage);
    }
    // The C library resets a handler to the default before it runs it.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    if (consoleCodePage != 0)
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A write that the signal interrupts goes on: the run ends as if its
    // time had run out, with every line written.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Interrupted()
{
    return interrupted != 0;
}
