#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>

namespace bench {

// The main of a benchmark that draws: the toolkit is started first.
inline int RunWithToolkit(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Without an application object of the GUI kind, wxEntryStart sets up
    // wxBase only and nothing can be drawn.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fputs("cannot start the toolkit (is DISPLAY set?)\n", stderr);
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}

} // namespace bench
