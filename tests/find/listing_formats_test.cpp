/*
 * Checks the text that listings and watch events are written as: table, CSV, JSON and one-line
 * events, with the UTC time stamps these carry. Cameras are built by hand, often with hostile
 * names, and the output is compared byte for byte, measured in display columns or parsed again
 * with cJSON. WriteListing is the streaming way to the same text, so its pieces joined together
 * must equal what FormatTable, FormatJson and FormatCsv return. Each format has its own
 * protection: the table escapes and cuts, CSV quotes and guards formulas, and JSON escapes.
 */
#include "find/listing_formats.h"
#include "base/untrusted_text.h"

#include "base/json_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Leaves the card unset and the problems and notes empty, so these cameras show the plain form: no
// NOTE column, and "card":null in JSON.
ListedCamera Camera(std::string serial, std::string name, std::string location,
                    std::vector<std::string> addresses = {})
{
    ListedCamera camera;
    camera.serial = std::move(serial);
    camera.name = std::move(name);
    camera.location = std::move(location);
    camera.addresses = std::move(addresses);
    return camera;
}

// A newline at the very end gives no extra empty entry, so the count is that of the finished
// lines.
std::vector<std::string> Lines(const std::string& text, char end = '\n')
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, end);)
        lines.push_back(line);
    return lines;
}

TEST(FormatTable, HeaderAloneWithoutCameras)
{
    // The headings set the least width of the columns, so without cameras they stand two spaces
    // apart.
    EXPECT_EQ(FormatTable({}), "NAME  LOCATION  ADDRESS  ADDRESS 2  SERIAL\n");
}

TEST(FormatTable, ColumnsAlignByDisplayWidth)
{
    const std::string table = FormatTable({
        Camera("KV-1", "Lobby", "Ground floor", {"10.1.5.20", "10.2.5.20"}),
        // Four wide characters: 12 bytes, 8 columns.
        Camera("KV-2", "\xE7\x9B\xA3\xE8\xA6\x96\xE3\x82\xAB\xE3\x83\xA1", "e\xCC\x81t\xC3\xA9",
               {"10.1.5.21"}),
        Camera("KV-3", "Yard", "", {}),
    });
    // Widths are 8, 12, 9 and 9 with two spaces between columns, so "Yard" takes 4 columns and 42
    // spaces up to its serial at column 46. The second location is 3 columns wide, because the
    // combining accent takes none, and gets 9 to fill and 2 to separate. The last column is not
    // padded.
    EXPECT_EQ(table,
              "NAME      LOCATION      ADDRESS    ADDRESS 2  SERIAL\n"
              "Lobby     Ground floor  10.1.5.20  10.2.5.20  KV-1\n"
              "\xE7\x9B\xA3\xE8\xA6\x96\xE3\x82\xAB\xE3\x83\xA1  e\xCC\x81t\xC3\xA9"
              "           10.1.5.21" + std::string(13, ' ') + "KV-2\n"
              "Yard" + std::string(42, ' ') + "KV-3\n");
}

// A camera whose address does not fit the card it was heard on. Problems are the short words for
// programs, and notes are the sentences for the table.
ListedCamera Unreachable(std::string serial, std::string address, std::vector<std::string> notes)
{
    ListedCamera camera = Camera(serial, "Cam", "", {std::move(address)});
    camera.card = "eth0";
    camera.problems = {"other subnet"};
    camera.notes = std::move(notes);
    return camera;
}

// NOTE comes last and only when some camera has a note; a line as long as
// an explanation stands whole, and the CSV keeps its own columns.
TEST(FormatTable, NoteSaysInWordsWhyAPageCannotBeReached)
{
    const std::string outside =
        "outside eth0's network 10.1.2.0/24: its page cannot be reached from here";
    const std::vector<ListedCamera> cameras = {
        Unreachable("KV-1", "192.168.0.90", {outside, "address 192.168.0.90 also claimed by KV-2"}),
        Camera("KV-3", "Cam", "", {"10.1.2.9"}),
    };
    // Several notes are joined with "; " in one cell. A camera without notes ends at its serial,
    // with no spaces after it.
    EXPECT_EQ(Lines(FormatTable(cameras)),
              (std::vector<std::string>{
                  "NAME  LOCATION  ADDRESS       ADDRESS 2  SERIAL  NOTE",
                  "Cam             192.168.0.90             KV-1    " + outside
                      + "; address 192.168.0.90 also claimed by KV-2",
                  "Cam             10.1.2.9                 KV-3",
              }));
    // Each of the 300 bytes is escaped to four columns, 1200 in all, which is far past the limit
    // for a note.
    const std::string hostile(300, '\x01');
    const std::string cut = Lines(FormatTable({Unreachable("KV-1", "10.0.0.1", {hostile})}))[1];
    // Six characters from the start of KV-1 is the end of the SERIAL cell, so the two separating
    // spaces are measured along with the note.
    const std::size_t width = DisplayWidth(cut.substr(cut.find("KV-1") + 6));
    EXPECT_LE(width, TableNoteColumns); // escapes are cut whole
    // A note may be wider than an ordinary cell; cutting it at the cell limit would lose the
    // explanation.
    EXPECT_GT(width, TableCellColumns);
    EXPECT_EQ(FormatCsv(cameras), "serial,name,location,address1,address2\r\n"
                                  "KV-1,Cam,,192.168.0.90,\r\nKV-3,Cam,,10.1.2.9,\r\n");
}

TEST(FormatJson, CardAndProblemsFollowTheAddresses)
{
    const ListedCamera camera = Unreachable("KV-1", "192.168.0.90", {"words"});
    // The event is the compact form, without spaces or tabs. The listing below is cJSON's indented
    // form, which puts a tab after the colon, hence the different search texts.
    EXPECT_EQ(FormatWatchEvent(WatchEventKind::Changed, 0, camera),
              R"({"event":"changed","time":"1970-01-01T00:00:00Z","serial":"KV-1","name":"Cam",)"
              R"("location":"","addresses":["192.168.0.90"],"card":"eth0",)"
              R"("problems":["other subnet"]})");
    const std::string json = FormatJson({camera});
    EXPECT_NE(json.find("\"card\":\t\"eth0\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"problems\":\t[\"other subnet\"]"), std::string::npos) << json;
    EXPECT_EQ(json.find("words"), std::string::npos); // the notes are the table's
}

TEST(FormatTable, AWideCellIsCutAndPadsNoOtherRow)
{
    // One hostile answer among many: 65,000 control bytes, each escaped to
    // four columns, once padded every row to 260,000 columns.
    std::vector<ListedCamera> cameras;
    for (int i = 0; i < 100; ++i)
        cameras.push_back(Camera("KV-" + std::to_string(i), "Cam", "Hall", {"10.0.0.1"}));
    cameras.push_back(Camera("KV-X", std::string(65000, '\x01'), "Hall", {"10.0.0.2"}));
    cameras.push_back(Camera("KV-Y", std::string(64, 'n'), std::string(65, 'l'), {"10.0.0.3"}));
    const std::vector<std::string> lines = Lines(FormatTable(cameras));
    ASSERT_EQ(lines.size(), cameras.size() + 1);
    // The text that a cut by plain columns would give: 15 escapes, then half of the sixteenth
    // before the ellipsis. The row must not contain it.
    const std::string cut = [] {
        std::string text;
        for (int i = 0; i < 15; ++i)
            text += "\\x01";
        return text + "\\x\xE2\x80\xA6"; // never: an escape is not split
    }();
    EXPECT_EQ(lines[101].find(cut), std::string::npos);
    // 15 whole escapes make 60 columns; three more would split the next.
    std::string kept;
    for (int i = 0; i < 15; ++i)
        kept += "\\x01";
    // 60 columns of escapes and one for the ellipsis make 61, so 3 spaces fill the cell to 64 and
    // 2 separate it from "Hall". The ellipsis is three bytes but one column.
    EXPECT_EQ(lines[101].rfind(kept + "\xE2\x80\xA6" + std::string(64 - 61 + 2, ' ') + "Hall", 0),
              0u)
        << lines[101];
    // A cell of exactly 64 columns stays whole, one of 65 is cut.
    EXPECT_EQ(lines[102].rfind(std::string(64, 'n') + "  " + std::string(63, 'l') + "\xE2\x80\xA6  ", 0),
              0u)
        << lines[102];
    // Five cells of at most TableCellColumns and four gaps of two spaces are the widest line
    // possible without a NOTE column.
    for (const std::string& line : lines)
        EXPECT_LE(DisplayWidth(line), 5 * TableCellColumns + 4 * 2) << line.substr(0, 80);
    // The rows still align: SERIAL and KV-0 begin in one column.
    EXPECT_EQ(DisplayWidth(lines[0]) - 6, DisplayWidth(lines[1]) - 4);
}

TEST(WriteListing, HandsOverALineAtATimeAndStopsWhenTheSinkDoes)
{
    const std::vector<ListedCamera> cameras = {Camera("A", "a", "", {"10.0.0.1"}),
                                               Camera("B", "b", "", {"10.0.0.2"}),
                                               Camera("C", "c", "", {"10.0.0.3"})};
    // The same rules hold for these three formats; the loop differs between them just in the
    // number of pieces and the text to compare with.
    for (const ListingFormat format : {ListingFormat::Table, ListingFormat::Json, ListingFormat::Csv}) {
        std::vector<std::string> pieces;
        // The piece is copied into a string, since a string_view need not stay valid after the
        // sink returns.
        EXPECT_TRUE(WriteListing(format, ListedRows(cameras), [&](std::string_view text) {
            pieces.emplace_back(text);
            return true;
        }));
        // The header (JSON: none), then one piece a camera.
        EXPECT_EQ(pieces.size(), format == ListingFormat::Json ? 3u : 4u);
        std::string whole;
        for (const std::string& piece : pieces)
            whole += piece;
        EXPECT_EQ(whole, format == ListingFormat::Table  ? FormatTable(cameras)
                         : format == ListingFormat::Json ? FormatJson(cameras)
                                                         : FormatCsv(cameras));
        int calls = 0;
        // The sink accepts the first piece and refuses the second. WriteListing must then return
        // false without a third call, as it would when the output can no longer be written.
        EXPECT_FALSE(WriteListing(format, ListedRows(cameras), [&](std::string_view) { return ++calls < 2; }));
        EXPECT_EQ(calls, 2);
    }
}

TEST(FormatTable, NoRawControlByteAndOneLineACamera)
{
    // The literal is split before "31m" because a hex escape takes in every hex digit that
    // follows, so 3 and 1 would become part of it. C2 9B is U+009B, a control character that
    // terminals may take for ESC [.
    const std::string table = FormatTable({
        Camera("KV-\x1B[8m", "\x1B]0;pwned\x07\x1B[2J", "Hall\nFloor 2\r", {"10.1.5.20"}),
        Camera("KV-2", "C1 \xC2\x9B" "31m", "del\x7F", {"10.1.5.21"}),
    });
    // The header and two cameras: the line feed inside "Hall\nFloor 2" must not start a line.
    EXPECT_EQ(Lines(table).size(), 3u);
    for (const char c : table) {
        // Where char is signed, bytes from 0x80 up are negative and would wrongly fail the
        // comparison with 0x20.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << "byte " << int(byte);
    }
    EXPECT_EQ(table.find("\xC2\x9B"), std::string::npos);
    EXPECT_NE(table.find("\\x1b]0;pwned\\x07\\x1b[2J"), std::string::npos);
    EXPECT_NE(table.find("Hall\\x0aFloor 2\\x0d"), std::string::npos);
    // The two bytes of U+009B are shown as one escape with the code point's value, not as two with
    // the bytes'.
    EXPECT_NE(table.find("C1 \\x9b31m"), std::string::npos);
    EXPECT_NE(table.find("KV-\\x1b[8m"), std::string::npos);
}

// A field as the camera sent it and as it must stand in the record; the first member just names
// the case in failures.
struct CsvCase {
    const char* what;
    std::string field;
    std::string written;
};

std::ostream& operator<<(std::ostream& out, const CsvCase& c)
{
    return out << c.what;
}

class CsvFieldTest : public testing::TestWithParam<CsvCase> {};

// The name column of one record shows how a field is written.
TEST_P(CsvFieldTest, QuotedAndGuarded)
{
    // The field goes in as the name, between a serial and a location that need no quoting, so any
    // difference in the record comes from the field.
    const std::string csv = FormatCsv({Camera("S", GetParam().field, "L", {"1.2.3.4"})});
    EXPECT_EQ(csv, "serial,name,location,address1,address2\r\nS," + GetParam().written
                       + ",L,1.2.3.4,\r\n");
}

// The guard is put on before the quoting: "=1,2" first becomes '=1,2 and is then quoted for its
// comma, which leaves the apostrophe inside the quotes. Only the first character decides about the
// guard, so "Cam -1 =2" stays as it is. Quotes are added for a comma, a quote, a line feed or a
// carriage return, and a tab gets the guard but no quotes.
INSTANTIATE_TEST_SUITE_P(Cases, CsvFieldTest, testing::Values(
    CsvCase{"plain", "Lobby", "Lobby"},
    CsvCase{"empty", "", ""},
    CsvCase{"comma", "Hall, east", "\"Hall, east\""},
    CsvCase{"quotes doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
    CsvCase{"line feed", "a\nb", "\"a\nb\""},
    CsvCase{"carriage return inside", "a\rb", "\"a\rb\""},
    CsvCase{"formula", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
    CsvCase{"plus", "+SUM(A1)", "'+SUM(A1)"},
    CsvCase{"minus", "-42", "'-42"},
    CsvCase{"at", "@SUM(A1)", "'@SUM(A1)"},
    CsvCase{"tab first", "\t=1", "'\t=1"},
    CsvCase{"carriage return first, then quoted", "\r=1", "\"'\r=1\""},
    CsvCase{"formula with a comma", "=1,2", "\"'=1,2\""},
    CsvCase{"a sign later is no formula", "Cam -1 =2", "Cam -1 =2"},
    CsvCase{"a quote first is left", "'quoted", "'quoted"}));

TEST(FormatCsv, EveryColumnIsGuardedAndAddressesFillFromTheFirst)
{
    EXPECT_EQ(FormatCsv({}), "serial,name,location,address1,address2\r\n");
    // Serial and location are guarded like the name. Each record keeps five fields, so a camera
    // with neither location nor address ends in three commas.
    EXPECT_EQ(FormatCsv({Camera("-1", "@a", "=b", {"10.0.0.1", "10.0.0.2"}),
                         Camera("+2", "c", "", {})}),
              "serial,name,location,address1,address2\r\n"
              "'-1,'@a,'=b,10.0.0.1,10.0.0.2\r\n"
              "'+2,c,,,\r\n");
}

// A missing member or one of another type gives a text that no camera here has. The comparison
// then fails with a readable message, and no null pointer reaches std::string.
std::string StringAt(const cJSON* object, const char* key)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "<not a string>";
}

TEST(FormatJson, ReadsBackToTheSameFields)
{
    const std::vector<ListedCamera> cameras = {
        Camera("KV-\"1\"", "\x1B]0;t\x07\\ \xC2\x9B \xE7\x9B\xA3", "a\nb\tc", {"10.1.5.20", "10.2.5.20"}),
        Camera("KV-2", "", "", {}),
    };
    const std::string json = FormatJson(cameras);
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.back(), '\n');
    // cJSON_Parse gives null for text it cannot read, and cJSON_IsArray is false for null, so the
    // next check covers a failed parse as well.
    JsonTree tree(cJSON_Parse(json.c_str()));
    ASSERT_TRUE(cJSON_IsArray(tree.get()));
    ASSERT_EQ(cJSON_GetArraySize(tree.get()), 2);
    for (int i = 0; i < 2; ++i) {
        const cJSON* object = cJSON_GetArrayItem(tree.get(), i);
        const ListedCamera& camera = cameras[static_cast<std::size_t>(i)];
        // Comparing after parsing shows that escaping loses nothing: quotes, the backslash, ESC
        // and U+009B come back as they were. The table would have replaced the control characters.
        EXPECT_EQ(StringAt(object, "serial"), camera.serial);
        EXPECT_EQ(StringAt(object, "name"), camera.name);
        EXPECT_EQ(StringAt(object, "location"), camera.location);
        const cJSON* addresses = cJSON_GetObjectItemCaseSensitive(object, "addresses");
        ASSERT_TRUE(cJSON_IsArray(addresses));
        std::vector<std::string> read;
        // Walks cJSON's linked list of children. An empty array has no first child, so KV-2 yields
        // an empty vector.
        for (const cJSON* a = addresses->child; a != nullptr; a = a->next)
            read.push_back(cJSON_IsString(a) ? a->valuestring : "<not a string>");
        EXPECT_EQ(read, camera.addresses);
    }
    // The members in this order.
    const cJSON* first = cJSON_GetArrayItem(tree.get(), 0);
    // Order means nothing to a JSON parser, so it is checked separately; people and scripts that
    // read the text may count on it.
    std::vector<std::string> keys;
    for (const cJSON* m = first->child; m != nullptr; m = m->next)
        keys.push_back(m->string);
    EXPECT_EQ(keys, (std::vector<std::string>{"serial", "name", "location", "addresses", "card",
                                              "problems"}));
    // C0 controls never stand raw in JSON text.
    for (const char c : json)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t');
    // No cameras still make a valid document, and it stays on one line.
    EXPECT_EQ(FormatJson({}), "[]\n");
}

TEST(FormatJson, IsWhatCJsonPrintsOfTheWholeArray)
{
    const std::vector<ListedCamera> cameras = {
        Camera("KV-1", "Lobby\n\"1\"", "Hall", {"10.1.5.20", "10.2.5.20"}),
        Camera("KV-2", "", "", {}),
        Camera("KV-3", "\xE7\x9B\xA3", "\t", {"10.1.5.22"}),
    };
    // Goes from one camera to three, because the output is put together piece by piece: the first,
    // a middle and the last camera differ in the brackets and commas around them.
    for (std::size_t count = 1; count <= cameras.size(); ++count) {
        const std::vector<ListedCamera> some(cameras.begin(), cameras.begin() + count);
        JsonTree array(cJSON_CreateArray());
        for (const ListedCamera& camera : some) {
            cJSON* object = cJSON_CreateObject();
            cJSON_AddStringToObject(object, "serial", camera.serial.c_str());
            cJSON_AddStringToObject(object, "name", camera.name.c_str());
            cJSON_AddStringToObject(object, "location", camera.location.c_str());
            // Creates the array inside the object, which then owns it; the pointer is just for
            // filling it.
            cJSON* addresses = cJSON_AddArrayToObject(object, "addresses");
            for (const std::string& address : camera.addresses)
                cJSON_AddItemToArray(addresses, cJSON_CreateString(address.c_str()));
            // A missing card is written as null and not left out, so each object has the same
            // members.
            if (camera.card)
                cJSON_AddStringToObject(object, "card", camera.card->c_str());
            else
                cJSON_AddNullToObject(object, "card");
            cJSON* problems = cJSON_AddArrayToObject(object, "problems");
            for (const std::string& problem : camera.problems)
                cJSON_AddItemToArray(problems, cJSON_CreateString(problem.c_str()));
            // Hands the object over to the array, so that freeing the array frees it too. It must
            // not be deleted separately.
            cJSON_AddItemToArray(array.get(), object);
        }
        // cJSON's own print of the whole tree is the reference for FormatJson, which adds a line
        // feed at the end.
        EXPECT_EQ(FormatJson(some), PrintedJson(array.get(), true) + "\n") << count;
    }
}

TEST(FormatWatchEvent, OneCompactLine)
{
    // The line comes without a line feed of its own, and quotes and line feeds inside texts are
    // escaped, so one event stays one line.
    EXPECT_EQ(FormatWatchEvent(WatchEventKind::Added, 1714566896,
                               Camera("KV-1", "Lobby", "Ground \"floor\"", {"10.1.5.20"})),
              R"({"event":"added","time":"2024-05-01T12:34:56Z","serial":"KV-1","name":"Lobby",)"
              R"("location":"Ground \"floor\"","addresses":["10.1.5.20"],"card":null,"problems":[]})");
    EXPECT_EQ(FormatWatchEvent(WatchEventKind::Changed, 0, Camera("S", "a\nb", "", {})),
              R"({"event":"changed","time":"1970-01-01T00:00:00Z","serial":"S","name":"a\nb",)"
              R"("location":"","addresses":[],"card":null,"problems":[]})");
    // Just the beginning is compared, since the other members are covered by the two events above.
    EXPECT_EQ(FormatWatchEvent(WatchEventKind::Lost, 0, Camera("S", "", "", {"1.2.3.4", "5.6.7.8"}))
                  .find(R"({"event":"lost",)"),
              0u);
}

struct TimeCase {
    std::int64_t seconds;
    const char* text;
};

class UtcIso8601Test : public testing::TestWithParam<TimeCase> {};

TEST_P(UtcIso8601Test, CivilTime)
{
    // Seconds are counted from 1970 in UTC, so the result does not depend on the time zone of the
    // machine that runs the test.
    EXPECT_EQ(UtcIso8601(GetParam().seconds), GetParam().text);
}

// Second -1 must round down into 1969 and not towards zero. 2000 has a 29 February but 2100 has
// none, so 4107542400 falls on 1 March; a rule of every fourth year would be a day off. 2147483648
// is one more than a signed 32-bit integer holds, and the last case is the final second with a
// four-digit year.
INSTANTIATE_TEST_SUITE_P(Cases, UtcIso8601Test, testing::Values(
    TimeCase{0, "1970-01-01T00:00:00Z"},
    TimeCase{-1, "1969-12-31T23:59:59Z"},
    TimeCase{951782400, "2000-02-29T00:00:00Z"},
    TimeCase{951868799, "2000-02-29T23:59:59Z"},
    TimeCase{4107542400, "2100-03-01T00:00:00Z"},
    TimeCase{2147483648, "2038-01-19T03:14:08Z"},
    TimeCase{1714566896, "2024-05-01T12:34:56Z"},
    TimeCase{253402300799, "9999-12-31T23:59:59Z"}));

} // namespace
