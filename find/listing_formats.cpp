/*
 * Turns cameras into text: an aligned table, JSON, CSV, the Prometheus document, or a single watch
 * event. WriteListing picks the writer, and the table, JSON and CSV writers pull cameras from
 * CameraRows by index and push finished pieces to the sink, stopping at its first false. The table
 * goes through the rows twice, once to measure and once to print. The Format functions for whole
 * listings run the same writers with a sink that appends to a string. JSON listings and watch
 * events share one routine for the camera's members, so both name them alike.
 */
#include "find/listing_formats.h"

#include "find/prometheus_targets.h"
#include "base/json_tree.h"
#include "base/untrusted_text.h"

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
    // The key is written even without a card, so every object has the same members.
    if (camera.card)
        cJSON_AddStringToObject(object, "card", camera.card->c_str());
    else
        cJSON_AddNullToObject(object, "card");
    cJSON* problems = cJSON_AddArrayToObject(object, "problems");
    for (const std::string& problem : camera.problems)
        cJSON_AddItemToArray(problems, cJSON_CreateString(problem.c_str()));
}

// Joins the notes into one cell: "a" and "b" give "a; b", and no notes give an empty string.
std::string NoteOf(const ListedCamera& camera)
{
    std::string note;
    for (const std::string& line : camera.notes)
        note += (note.empty() ? "" : "; ") + line;
    return note;
}

// A missing address yields an empty string, so a CSV record has five fields however many addresses
// the camera has.
std::string Address(const ListedCamera& camera, std::size_t index)
{
    return index < camera.addresses.size() ? camera.addresses[index] : std::string();
}

std::string CsvField(std::string text)
{
    // The single quote goes in before the quoting test, so in a field that needs quoting it ends
    // up inside the double quotes.
    if (!text.empty() && FormulaLead(static_cast<unsigned char>(text.front())))
        text.insert(text.begin(), '\'');
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // Inner double quotes are doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    // Moves day 0 to 1 March of year 0. With years starting in March, the leap day is the last day
    // of its year and needs no special case below.
    days += 719468;
    // Rounds down for negative days too, where plain division would round towards zero: -1 gives
    // era -1 and day 146096 of that era, so dayOfEra stays within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and five of them from March on span 153 days. For 1970-01-01,
    // dayOfYear is 306, shiftedMonth 10 and day 1; the month becomes 1, and January and February
    // add one to the year, 1969 + 1.
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

bool WriteTable(const CameraRows& cameras, const ListingSink& sink)
{
    constexpr std::size_t Columns = 6;
    constexpr std::size_t Note = Columns - 1;
    using Row = std::array<std::string_view, Columns>;
    const Row header = {"NAME", "LOCATION", "ADDRESS", "ADDRESS 2", "SERIAL", "NOTE"};
    std::string note; // the row's, alive while its cells are used
    // The cells are views into the camera and into note, so a row is valid only while that camera
    // lives and until the next call of this lambda. The callers therefore hold the camera in a
    // local variable.
    const auto row = [&note](const ListedCamera& camera) {
        const auto address = [&](std::size_t i) {
            return i < camera.addresses.size() ? std::string_view(camera.addresses[i])
                                               : std::string_view();
        };
        note = NoteOf(camera);
        return Row{camera.name, camera.location, address(0), address(1), camera.serial, note};
    };
    const auto cut = [](std::size_t c) { return c == Note ? TableNoteColumns : TableCellColumns; };

    // Widths first, from the cells as they will be cut; nothing is kept.
    // NOTE stands only when some camera has one.
    std::array<std::size_t, Columns> widths{};
    for (std::size_t c = 0; c < Columns; ++c)
        widths[c] = DisplayWidth(header[c]);
    bool noted = false;
    // This pass must cut cells exactly as the printing pass does. Then no width is smaller than a
    // cell printed in its column, which the unsigned subtraction in the padding relies on.
    for (std::size_t i = 0; i < cameras.Count(); ++i) {
        const ListedCamera camera = cameras.At(i);
        const Row cells = row(camera);
        noted = noted || !camera.notes.empty();
        for (std::size_t c = 0; c < Columns; ++c)
            widths[c] = std::max(widths[c], CutForTerminal(cells[c], cut(c)).width);
    }

    std::string line;
    const auto write = [&](const Row& cells, bool escape) {
        // Trailing spaces only pad empty columns at the end: left out.
        std::size_t last = noted ? Columns - 1 : Note - 1;
        // Only empty cells at the end are dropped: without a second address but with a serial,
        // ADDRESS 2 is still padded so that SERIAL lines up.
        while (last > 0 && cells[last].empty())
            --last;
        line.clear();
        for (std::size_t c = 0; c <= last; ++c) {
            // The header is fixed text and goes out as it is; camera texts are cut and escaped
            // here.
            TerminalCell cell = escape ? CutForTerminal(cells[c], cut(c))
                                       : TerminalCell{std::string(cells[c]), DisplayWidth(cells[c])};
            line += cell.text;
            // A cell 4 wide in a column 8 wide gets 6 spaces: 4 to fill the column and 2 as the
            // gap. The last cell gets none.
            if (c < last)
                line.append(widths[c] - cell.width + 2, ' ');
        }
        line += '\n';
        return sink(line);
    };
    if (!write(header, false))
        return false;
    for (std::size_t i = 0; i < cameras.Count(); ++i) {
        const ListedCamera camera = cameras.At(i);
        if (!write(row(camera), true))
            return false;
    }
    return true;
}

bool WriteJson(const CameraRows& cameras, const ListingSink& sink)
{
    // The closing bracket is attached to the last camera, so the loop below would write nothing at
    // all for an empty list.
    if (cameras.Count() == 0)
        return sink("[]\n");
    // cJSON's print of the whole array, an element at a time: each object
    // one level deeper, so one more tab after each of its line feeds (its
    // strings hold none raw), and ", " between them.
    std::string text = "[";
    for (std::size_t i = 0; i < cameras.Count(); ++i) {
        JsonTree object(cJSON_CreateObject());
        AddCameraMembers(object.get(), cameras.At(i));
        const std::string printed = PrintedJson(object.get(), true);
        if (i > 0)
            text += ", ";
        for (const char c : printed) {
            text += c;
            if (c == '\n')
                text += '\t';
        }
        // The bracket joins the last camera's piece, so the sink is called exactly once per
        // camera.
        if (i + 1 == cameras.Count())
            text += "]\n";
        if (!sink(text))
            return false;
        text.clear();
    }
    return true;
}

bool WriteCsv(const CameraRows& cameras, const ListingSink& sink)
{
    if (!sink("serial,name,location,address1,address2\r\n"))
        return false;
    for (std::size_t i = 0; i < cameras.Count(); ++i) {
        const ListedCamera camera = cameras.At(i);
        if (!sink(CsvField(camera.serial) + ',' + CsvField(camera.name) + ','
                  + CsvField(camera.location) + ',' + CsvField(Address(camera, 0)) + ','
                  + CsvField(Address(camera, 1)) + "\r\n"))
            return false;
    }
    return true;
}

bool WriteListing(ListingFormat format, const CameraRows& cameras, const ListingSink& sink)
{
    switch (format) {
    case ListingFormat::Json:
        return WriteJson(cameras, sink);
    case ListingFormat::Csv:
        return WriteCsv(cameras, sink);
    case ListingFormat::Prometheus: {
        // Target groups are one JSON document, made whole.
        std::vector<ListedCamera> listed;
        listed.reserve(cameras.Count());
        for (std::size_t i = 0; i < cameras.Count(); ++i)
            listed.push_back(cameras.At(i));
        return sink(FormatPrometheusListing(listed));
    }
    case ListingFormat::Table:
        break;
    }
    // Placed after the switch, so a value outside the enum also gets the table.
    return WriteTable(cameras, sink);
}

namespace {

// The writer is a template argument, giving one instance per format. The sink never returns false,
// so the writer's result can be ignored.
template <bool (*Write)(const CameraRows&, const ListingSink&)>
std::string Whole(const std::vector<ListedCamera>& cameras)
{
    std::string out;
    Write(ListedRows(cameras), [&out](std::string_view text) {
        out += text;
        return true;
    });
    return out;
}

} // namespace

std::string FormatTable(const std::vector<ListedCamera>& cameras)
{
    return Whole<&WriteTable>(cameras);
}

std::string FormatJson(const std::vector<ListedCamera>& cameras)
{
    return Whole<&WriteJson>(cameras);
}

std::string FormatCsv(const std::vector<ListedCamera>& cameras)
{
    return Whole<&WriteCsv>(cameras);
}

std::string FormatWatchEvent(WatchEventKind kind, std::int64_t seconds, const ListedCamera& camera)
{
    // Indexed by the enum's value, so the names must stay in the order of WatchEventKind.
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
    // Division rounds towards zero, so times before 1970 leave a negative rest. For -1, days 0 and
    // rest -1 become days -1 and rest 86399, which prints as 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    char text[48];
    // The rest of the day splits into hours, minutes and seconds: 45296 gives 12:34:56.
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(year), month, day, static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}
