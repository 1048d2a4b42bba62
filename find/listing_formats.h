#pragma once

#include "find/camera_listing.h"

#include <cstdint>
#include <string>
#include <vector>

// The three listings kovil-find prints, as whole texts. The cameras come
// sorted; their texts are valid UTF-8 already.

// Columns NAME, LOCATION, ADDRESS, ADDRESS 2, SERIAL under a header, two
// spaces apart and aligned by display width, one line a camera (LF), with
// every control character escaped.
std::string FormatTable(const std::vector<ListedCamera>& cameras);

// One array of {"serial","name","location","addresses":[...]}, written by
// cJSON; ends with a line feed.
std::string FormatJson(const std::vector<ListedCamera>& cameras);

// RFC 4180 with the header serial,name,location,address1,address2 and CR LF
// after every record. A field that a spreadsheet would read as a formula
// (it begins with =, +, -, @, tab or CR) gets a leading single quote.
std::string FormatCsv(const std::vector<ListedCamera>& cameras);

enum class WatchEventKind { Added, Changed, Lost };

// One line of the watch mode, without its line feed:
// {"event":...,"time":...,"serial":...,"name":...,"location":...,"addresses":[...]}
// seconds: since 1970 (UTC).
std::string FormatWatchEvent(WatchEventKind kind, std::int64_t seconds,
                             const ListedCamera& camera);

// 2024-05-01T12:34:56Z for seconds since 1970, also past 2038 and before 1970.
std::string UtcIso8601(std::int64_t seconds);
