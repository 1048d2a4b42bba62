#pragma once

#include "find/camera_listing.h"
#include "find/find_options.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The three listings kovil-find prints. The cameras come sorted, each
// formed when asked for; their texts are valid UTF-8 already. Each listing
// is handed to a sink a line (JSON: a camera) at a time as it is formed,
// so that no listing is held whole; a sink that returns false ends it, and
// so does the Write that called it.
using ListingSink = std::function<bool(std::string_view text)>;

// A table cell wider than this many columns is cut to it, ending in "…";
// JSON and CSV keep every text whole.
inline constexpr std::size_t TableCellColumns = 64;
// The NOTE column's cells, which say in words why a page cannot be reached.
inline constexpr std::size_t TableNoteColumns = 160;

// Columns NAME, LOCATION, ADDRESS, ADDRESS 2, SERIAL under a header, two
// spaces apart and aligned by display width, one line a camera (LF), with
// every control character escaped; a last column NOTE, the problems in
// words, when some camera has any.
bool WriteTable(const CameraRows& cameras, const ListingSink& sink);

// One array of {"serial","name","location","addresses":[...],"card":...,
// "problems":[...]}, as cJSON prints it whole; ends with a line feed. card
// is null when unknown.
bool WriteJson(const CameraRows& cameras, const ListingSink& sink);

// RFC 4180 with the header serial,name,location,address1,address2 and CR LF
// after every record. A field that a spreadsheet would read as a formula
// (FormulaLead) gets a leading single quote.
bool WriteCsv(const CameraRows& cameras, const ListingSink& sink);

// The one the format names.
bool WriteListing(ListingFormat format, const CameraRows& cameras, const ListingSink& sink);

// The same listings as whole texts.
std::string FormatTable(const std::vector<ListedCamera>& cameras);
std::string FormatJson(const std::vector<ListedCamera>& cameras);
std::string FormatCsv(const std::vector<ListedCamera>& cameras);

enum class WatchEventKind { Added, Changed, Lost };

// One line of the watch mode, without its line feed:
// {"event":...,"time":...,"serial":...,"name":...,"location":...,"addresses":[...],
//  "card":...,"problems":[...]}
// seconds: since 1970 (UTC).
std::string FormatWatchEvent(WatchEventKind kind, std::int64_t seconds,
                             const ListedCamera& camera);

// 2024-05-01T12:34:56Z for seconds since 1970, also past 2038 and before 1970.
std::string UtcIso8601(std::int64_t seconds);
