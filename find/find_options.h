#pragma once

#include "find/request_targets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ListingFormat { Table, Json, Csv, Prometheus };

inline constexpr double DefaultTimeoutSeconds = 2;
inline constexpr double MaxTimeoutSeconds = 3600;
// Seven days; at most ten years.
inline constexpr std::int64_t DefaultKeepLostSeconds = 604800;
inline constexpr std::int64_t MaxKeepLostSeconds = 315360000;

struct FindOptions {
    ListingFormat format = ListingFormat::Table;
    bool formatGiven = false;
    std::optional<double> timeout; // seconds; none: the default, or no end when watching
    bool watch = false;
    bool diagnose = false;         // the diagnosis in place of the listing
    RequestTargets targets;        // the --address values taken
    std::string outputPath;        // -o: the listing replaces this file
    std::int64_t keepLostSeconds = DefaultKeepLostSeconds;
    bool keepLostGiven = false;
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
