#include "find/file_listing.h"
#include "find/find_options.h"
#include "find/find_run.h"
#include "find/listing_output.h"
#include "find/process_setup.h"
#include "kovil_version.h"

#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// --help and --version: 0 once written (or when the reader went), 2 with
// the reason when the text could not be written.
int PrintAbout(const char* what, const std::string& text)
{
    ListingOutput output(stdout);
    output.Write(text);
    if (output.Error().empty())
        return 0;
    std::fprintf(stderr, "kovil-find: cannot write the %s: %s\n", what, output.Error().c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareProcess();
    const ParsedOptions parsed = ParseFindOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kovil-find: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help)
        return PrintAbout("help", FindUsage());
    if (parsed.options.version)
        return PrintAbout("version", "kovil-find " KOVIL_VERSION_STRING "\n");

    // The window's tiles, whose order the listing follows, read bytes that
    // are not UTF-8 in the user's character set, as the toolkit's window
    // library sets it up.
    std::setlocale(LC_CTYPE, "");
    // The registry's locks and text conversions need the toolkit's base
    // library; its log would only put its own lines among the errors.
    wxSetAssertHandler(nullptr);
    wxLog::EnableLogging(false);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "kovil-find: the wxWidgets base library did not start\n");
        return 2;
    }
    if (!parsed.options.outputPath.empty() && !parsed.options.watch)
        return RunFindIntoFile(parsed.options);
    ListingOutput output(stdout);
    return RunFind(parsed.options, output);
}
