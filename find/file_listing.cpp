/*
 * Runs one listing into a temporary file, which replaces the output file unless the run or the
 * writing fails.
 */
#include "find/file_listing.h"

#include "find/atomic_file.h"
#include "find/find_run.h"
#include "find/listing_output.h"

#include <cstdio>

int RunFindIntoFile(const FindOptions& options)
{
    AtomicFile file(options.outputPath);
    if (!file.Open()) {
        std::fprintf(stderr, "kovil-find: %s\n", file.Error().c_str());
        return 2;
    }
    ListingOutput output(file.Stream());
    const int status = RunFind(options, output);
    if (status == 2)
        return status; // the new file goes, FILE stays as it was
    // Status 1, when no camera answered, is committed too, so FILE then holds that run's output.
    if (!file.Commit()) {
        std::fprintf(stderr, "kovil-find: %s\n", file.Error().c_str());
        return 2;
    }
    return status;
}
