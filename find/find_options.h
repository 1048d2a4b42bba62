#pragma once

#include "find/request_targets.h"

#include <optional>
#include <string>
#include <vector>

enum class ListingFormat { Table, Json, Csv };

inline constexpr double DefaultTimeoutSeconds = 2;
inline constexpr double MaxTimeoutSeconds = 3600;

struct FindOptions {
    ListingFormat format = ListingFormat::Table;
    bool formatGiven = false;
    std::optional<double> timeout; // seconds; none: the default, or no end when watching
    bool watch = false;
    bool diagnose = false;         // the diagnosis in place of the listing
    RequestTargets targets;        // the --address values taken
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    FindOptions options;
    // Not empty: a usage error or a refused address, one line, without the
    // program's name.
    std::string error;
};

// The arguments after the program's name.
ParsedOptions ParseFindOptions(const std::vector<std::string>& arguments);

// --help's text.
std::string FindUsage();
