#include "find/listing_formats.h"

#include "base/untrusted_text.h"

#include "base/json_tree.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace {

// The camera's members, in this order, added to object.
void AddCameraMembers(cJSON* object, const ListedCamera& camera)
{
    cJSON_AddStringToObject(object, "serial", camera.serial.c_str());
    cJSON_AddStringToObject(object, "name", camera.name.c_str());
    cJSON_AddStringToObject(object, "location", camera.location.c_str());
    cJSON* addresses = cJSON_AddArrayToObject(object, "addresses");
    for (const std::string& address : camera.addresses)
        cJSON_AddItemToArray(addresses, cJSON_CreateString(address.c_str()));
}

std::string Address(const ListedCamera& camera, std::size_t index)
{
    return index < camera.addresses.size() ? camera.addresses[index] : std::string();
}

std::string CsvField(std::string text)
{
    if (!text.empty()) {
        const char first = text.front();
        if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t'
            || first == '\r')
            text.insert(text.begin(), '\'');
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

std::string FormatTable(const std::vector<ListedCamera>& cameras)
{
    constexpr std::size_t Columns = 5;
    using Row = std::array<std::string, Columns>;
    std::vector<Row> rows;
    rows.reserve(cameras.size() + 1);
    rows.push_back({"NAME", "LOCATION", "ADDRESS", "ADDRESS 2", "SERIAL"});
    for (const ListedCamera& camera : cameras) {
        rows.push_back({EscapeForTerminal(camera.name), EscapeForTerminal(camera.location),
                        EscapeForTerminal(Address(camera, 0)),
                        EscapeForTerminal(Address(camera, 1)), EscapeForTerminal(camera.serial)});
    }

    std::array<std::size_t, Columns> widths{};
    std::vector<std::array<std::size_t, Columns>> cellWidths(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < Columns; ++c) {
            cellWidths[r][c] = DisplayWidth(rows[r][c]);
            widths[c] = std::max(widths[c], cellWidths[r][c]);
        }
    }

    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Trailing spaces only pad empty columns at the end: left out.
        std::size_t last = Columns - 1;
        while (last > 0 && rows[r][last].empty())
            --last;
        for (std::size_t c = 0; c <= last; ++c) {
            out += rows[r][c];
            if (c < last)
                out.append(widths[c] - cellWidths[r][c] + 2, ' ');
        }
        out += '\n';
    }
    return out;
}

std::string FormatJson(const std::vector<ListedCamera>& cameras)
{
    JsonTree array(cJSON_CreateArray());
    for (const ListedCamera& camera : cameras) {
        cJSON* object = cJSON_CreateObject();
        AddCameraMembers(object, camera);
        cJSON_AddItemToArray(array.get(), object);
    }
    return PrintedJson(array.get(), true) + "\n";
}

std::string FormatCsv(const std::vector<ListedCamera>& cameras)
{
    std::string out = "serial,name,location,address1,address2\r\n";
    for (const ListedCamera& camera : cameras) {
        out += CsvField(camera.serial) + ',' + CsvField(camera.name) + ','
            + CsvField(camera.location) + ',' + CsvField(Address(camera, 0)) + ','
            + CsvField(Address(camera, 1)) + "\r\n";
    }
    return out;
}

std::string FormatWatchEvent(WatchEventKind kind, std::int64_t seconds, const ListedCamera& camera)
{
    static constexpr const char* Names[] = {"added", "changed", "lost"};
    JsonTree object(cJSON_CreateObject());
    cJSON_AddStringToObject(object.get(), "event", Names[static_cast<int>(kind)]);
    cJSON_AddStringToObject(object.get(), "time", UtcIso8601(seconds).c_str());
    AddCameraMembers(object.get(), camera);
    return PrintedJson(object.get(), false);
}

std::string UtcIso8601(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(year), month, day, static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}
