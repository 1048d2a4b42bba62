/*
 * Runs argument lists through ParseFindOptions and compares either the parsed options or the exact
 * refusal. Small builder functions start from the defaults and set just the fields that a case is
 * about, so the parameterised test also checks that the other options it compares stayed
 * untouched. Refused lists have their own table with full error lines, while refused addresses
 * take their expected text from ParseTypedEntry, which keeps the command line and the dialog in
 * one wording. The last tests cover the limit on typed entries and the contents of the usage text.
 */
#include "find/find_options.h"
#include "net/ipv4_address.h"
#include "discovery/typed_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One accepted argument list with the options expected from it. The initial values are the
// parser's defaults, so changing a default there means changing it here too.
struct OptionsCase {
    std::vector<std::string> arguments;
    // Expected on success:
    ListingFormat format = ListingFormat::Table;
    // Empty means that no timeout was given, which the parser reports as such instead of filling
    // in a number.
    std::optional<double> timeout;
    bool watch = false;
    bool diagnose = false;
    std::vector<std::string> addresses;
    std::vector<std::string> ranges; // first-last
    bool help = false;
    bool version = false;
};

// googletest prints a parameter with this when a case fails. The brackets keep empty arguments and
// spaces visible: {"-a", "  "} prints as [-a][  ].
std::ostream& operator<<(std::ostream& out, const OptionsCase& c)
{
    for (const std::string& a : c.arguments)
        out << "[" << a << "]";
    return out;
}

// The base of the other builders; used alone it expects pure defaults, as for {} and {"--"}.
OptionsCase With(std::vector<std::string> arguments)
{
    OptionsCase c;
    c.arguments = std::move(arguments);
    return c;
}

OptionsCase Timeout(std::vector<std::string> arguments, double seconds)
{
    OptionsCase c = With(std::move(arguments));
    c.timeout = seconds;
    return c;
}

// The format is passed separately and not read from the arguments, so the expectation does not
// depend on any parsing here.
OptionsCase Format(std::vector<std::string> arguments, ListingFormat format)
{
    OptionsCase c = With(std::move(arguments));
    c.format = format;
    return c;
}

class ParseFindOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(ParseFindOptionsTest, Taken)
{
    const OptionsCase& c = GetParam();
    const ParsedOptions parsed = ParseFindOptions(c.arguments);
    // An error ends the case, because the options that come with it are not worth comparing.
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.format, c.format);
    EXPECT_EQ(parsed.options.timeout, c.timeout);
    EXPECT_EQ(parsed.options.watch, c.watch);
    EXPECT_EQ(parsed.options.diagnose, c.diagnose);
    EXPECT_EQ(parsed.options.targets.addresses, c.addresses);
    // Ranges are turned into "first-last" text so that the cases can be written, and failures
    // read, as dotted addresses.
    std::vector<std::string> ranges;
    for (const HostRange& range : parsed.options.targets.ranges)
        ranges.push_back(Ipv4Text(range.first) + "-" + Ipv4Text(range.last));
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(parsed.options.help, c.help);
    EXPECT_EQ(parsed.options.version, c.version);
}

// Watching without a timeout must leave it empty, which the default argument expresses.
OptionsCase Watch(std::vector<std::string> arguments, std::optional<double> timeout = {})
{
    OptionsCase c = With(std::move(arguments));
    c.watch = true;
    c.timeout = timeout;
    return c;
}

// Format and addresses can be given too, since a diagnosis may be printed as JSON and may name its
// targets.
OptionsCase Diagnose(std::vector<std::string> arguments, ListingFormat format = ListingFormat::Table,
                     std::vector<std::string> addresses = {})
{
    OptionsCase c = With(std::move(arguments));
    c.diagnose = true;
    c.format = format;
    c.addresses = std::move(addresses);
    return c;
}

OptionsCase Addresses(std::vector<std::string> arguments, std::vector<std::string> addresses)
{
    OptionsCase c = With(std::move(arguments));
    c.addresses = std::move(addresses);
    return c;
}

OptionsCase Ranges(std::vector<std::string> arguments, std::vector<std::string> ranges)
{
    OptionsCase c = With(std::move(arguments));
    c.ranges = std::move(ranges);
    return c;
}

OptionsCase Help(std::vector<std::string> arguments)
{
    OptionsCase c = With(std::move(arguments));
    c.help = true;
    return c;
}

OptionsCase Version(std::vector<std::string> arguments)
{
    OptionsCase c = With(std::move(arguments));
    c.version = true;
    return c;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseFindOptionsTest, testing::Values(
    With({}),
    With({"--"}),
    Timeout({"-t", "5"}, 5),
    Timeout({"-t0.5"}, 0.5),
    Timeout({"--timeout", ".25"}, 0.25),
    Timeout({"--timeout=2.5"}, 2.5),
    Timeout({"-t", "3600"}, 3600),
    Timeout({"-t", "3600.000"}, 3600),
    Timeout({"-t", "1", "-t", "7"}, 7),
    Timeout({"-t", "0.001"}, 0.001),
    Format({"-f", "json"}, ListingFormat::Json),
    Format({"-fcsv"}, ListingFormat::Csv),
    Format({"--format=table"}, ListingFormat::Table),
    Format({"--format", "csv"}, ListingFormat::Csv),
    Watch({"-w"}),
    [] {
        // Built in a lambda called on the spot, because the Watch builder has no parameter for the
        // format. JSON named explicitly is accepted with --watch.
        OptionsCase c = Watch({"--watch", "-f", "json"});
        c.format = ListingFormat::Json;
        return c;
    }(),
    Watch({"-wt5"}, 5),
    Watch({"-w", "--timeout=30"}, 30),
    Addresses({"-a", "10.2.0.20", "--address=10.3.0.20", "-a10.2.0.20"},
              {"10.2.0.20", "10.3.0.20"}),
    Addresses({"-a", "255.255.255.255", "-a", "0.0.0.0"}, {"255.255.255.255", "0.0.0.0"}),
    // As the Detect Camera dialog takes typed text.
    Addresses({"-a", " 10.2.0.20\t"}, {"10.2.0.20"}),
    Addresses({"-a", "10.2.0.20-20"}, {"10.2.0.20"}),
    With({"-a", "  "}),
    Ranges({"-a", "10.1.5.0/24", "-a", "10.1.6.10-40", "-a", "10.1.7.1-10.1.8.2",
            "-a", "10.1.5.0/24"},
           {"10.1.5.1-10.1.5.254", "10.1.6.10-10.1.6.40", "10.1.7.1-10.1.8.2"}),
    Diagnose({"--diagnose"}),
    Diagnose({"--diagnose", "-f", "json"}, ListingFormat::Json),
    Diagnose({"-fjson", "--diagnose", "-a", "10.2.0.20"}, ListingFormat::Json, {"10.2.0.20"}),
    [] {
        // A timeout goes together with --diagnose, though --watch does not.
        OptionsCase c = Diagnose({"--diagnose", "-t", "5"});
        c.timeout = 5;
        return c;
    }(),
    Help({"-h"}),
    Help({"--help"}),
    Version({"--version"})));

TEST(ParseFindOptions, TakesAnOutputFileAndTheMonitoringFile)
{
    // A table of its own, because the output path and the time to keep lost cameras are not among
    // the fields that OptionsCase compares.
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        ListingFormat format;
        bool watch;
        // 604800 seconds, seven days, is the default expected even where nothing is kept. The
        // accepted limits are 0 and 315360000, which is 3650 days.
        std::int64_t keepLost;
    };
    // Without --watch a file may be written in any of the four formats. With it, -o goes together
    // with prometheus alone, and only in that combination may --keep-lost be given.
    const Case cases[] = {
        {{"-o", "cams.txt"}, "cams.txt", ListingFormat::Table, false, 604800},
        {{"--output=/x/c.json", "-f", "json"}, "/x/c.json", ListingFormat::Json, false, 604800},
        {{"-ocams.csv", "-fcsv"}, "cams.csv", ListingFormat::Csv, false, 604800},
        {{"-f", "prometheus"}, "", ListingFormat::Prometheus, false, 604800},
        {{"-f", "prometheus", "-o", "t.json"}, "t.json", ListingFormat::Prometheus, false, 604800},
        {{"-w", "-f", "prometheus", "-o", "t.json"}, "t.json", ListingFormat::Prometheus, true, 604800},
        {{"-wfprometheus", "-ot.json", "--keep-lost", "0"}, "t.json", ListingFormat::Prometheus, true, 0},
        {{"-w", "--format=prometheus", "--output", "t.json", "--keep-lost=315360000"}, "t.json",
         ListingFormat::Prometheus, true, 315360000},
        {{"--diagnose", "-o", "report.txt"}, "report.txt", ListingFormat::Table, false, 604800},
    };
    // The first argument names the case in a failure message, so no case here may have an empty
    // list.
    for (const Case& c : cases) {
        const ParsedOptions parsed = ParseFindOptions(c.arguments);
        ASSERT_EQ(parsed.error, "") << c.arguments.front();
        EXPECT_EQ(parsed.options.outputPath, c.output);
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(parsed.options.watch, c.watch);
        EXPECT_EQ(parsed.options.keepLostSeconds, c.keepLost);
    }
}

// An argument list that must be turned down, with the whole error line and not just a part of it.
struct RefusedCase {
    std::vector<std::string> arguments;
    std::string error;
};

// Prints the expected error as the name of the case, since that tells more than the arguments do.
std::ostream& operator<<(std::ostream& out, const RefusedCase& c)
{
    return out << c.error;
}

class RefusedOptionsTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptionsTest, OneLineSaysWhy)
{
    // Compares the full text, so a change of wording in the parser has to be made here as well.
    EXPECT_EQ(ParseFindOptions(GetParam().arguments).error, GetParam().error);
}

// Ends the refusals that the option parser words itself. Refused addresses come without it.
const std::string SeeHelp = " (see kovil-find --help)";

// The message repeats the option as it was typed, -t or --timeout, and for "-wz" it names just -z,
// the letter that failed. Numbers are plain decimals: an exponent, a comma, a second point, a lone
// point and a sign are refused, and so is 3600.5 for lying above the limit. Clashes between
// options are found in either order, as "-f table -w" shows. After "--" even "-t" is an argument
// and therefore unexpected.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedOptionsTest, testing::Values(
    RefusedCase{{"-w", "-f", "prometheus"},
                "--watch -f prometheus keeps a file: it needs -o FILE" + SeeHelp},
    RefusedCase{{"-w", "-o", "t.json"},
                "--watch writes a file only with -f prometheus; its JSON lines go to standard output"
                    + SeeHelp},
    RefusedCase{{"-w", "-fjson", "-o", "t.json"},
                "--watch writes a file only with -f prometheus; its JSON lines go to standard output"
                    + SeeHelp},
    RefusedCase{{"-f", "prometheus", "-o", "t.json", "--keep-lost", "60"},
                "--keep-lost is for --watch -f prometheus -o FILE" + SeeHelp},
    RefusedCase{{"-w", "-f", "prometheus", "-o", "t.json", "--keep-lost", "1.5"},
                "--keep-lost takes whole seconds, at most 315360000, not '1.5'" + SeeHelp},
    RefusedCase{{"-w", "-f", "prometheus", "-o", "t.json", "--keep-lost=315360001"},
                "--keep-lost takes whole seconds, at most 315360000, not '315360001'" + SeeHelp},
    RefusedCase{{"-w", "-f", "prometheus", "-o", "t.json", "--keep-lost="},
                "--keep-lost takes whole seconds, at most 315360000, not ''" + SeeHelp},
    RefusedCase{{"-o", ""}, "-o needs a file name" + SeeHelp},
    RefusedCase{{"--output"}, "--output needs a value" + SeeHelp},
    RefusedCase{{"-x"}, "unknown option '-x'" + SeeHelp},
    RefusedCase{{"--colour"}, "unknown option '--colour'" + SeeHelp},
    RefusedCase{{"-wz"}, "unknown option '-z'" + SeeHelp},
    RefusedCase{{"--watch=yes"}, "--watch takes no value" + SeeHelp},
    RefusedCase{{"lobby"}, "unexpected argument 'lobby'" + SeeHelp},
    RefusedCase{{"--", "-t"}, "unexpected argument '-t'" + SeeHelp},
    RefusedCase{{"-t"}, "-t needs a value" + SeeHelp},
    RefusedCase{{"--format"}, "--format needs a value" + SeeHelp},
    RefusedCase{{"-t", "0"}, "-t takes seconds above 0 and at most 3600, not '0'" + SeeHelp},
    RefusedCase{{"-t", "3600.5"},
                "-t takes seconds above 0 and at most 3600, not '3600.5'" + SeeHelp},
    RefusedCase{{"-t", "99999999999999999999"},
                "-t takes seconds above 0 and at most 3600, not '99999999999999999999'" + SeeHelp},
    RefusedCase{{"--timeout=-1"}, "--timeout takes seconds above 0 and at most 3600, not '-1'" + SeeHelp},
    RefusedCase{{"-t", "1e3"}, "-t takes seconds above 0 and at most 3600, not '1e3'" + SeeHelp},
    RefusedCase{{"-t", "2,5"}, "-t takes seconds above 0 and at most 3600, not '2,5'" + SeeHelp},
    RefusedCase{{"-t", "."}, "-t takes seconds above 0 and at most 3600, not '.'" + SeeHelp},
    RefusedCase{{"-t", "1.2.3"}, "-t takes seconds above 0 and at most 3600, not '1.2.3'" + SeeHelp},
    RefusedCase{{"-t", ""}, "-t takes seconds above 0 and at most 3600, not ''" + SeeHelp},
    RefusedCase{{"-f", "xml"}, "-f takes table, json, csv or prometheus, not 'xml'" + SeeHelp},
    RefusedCase{{"-f", "JSON"}, "-f takes table, json, csv or prometheus, not 'JSON'" + SeeHelp},
    RefusedCase{{"-w", "-f", "csv"}, "--watch prints JSON lines; it takes no other --format" + SeeHelp},
    RefusedCase{{"-f", "table", "-w"}, "--watch prints JSON lines; it takes no other --format" + SeeHelp},
    RefusedCase{{"--diagnose", "-w"}, "--diagnose follows one listing; it does not watch" + SeeHelp},
    RefusedCase{{"-f", "csv", "--diagnose"},
                "--diagnose prints text, or JSON with -f json; not csv or prometheus" + SeeHelp},
    RefusedCase{{"--diagnose=yes"}, "--diagnose takes no value" + SeeHelp},
    // A refused address gets the dialog's reason alone; the first counts.
    RefusedCase{{"-a", "10.1.5", "-a", "x"}, ParseTypedEntry("10.1.5").refusal},
    RefusedCase{{"-x", "-a", "bad"}, "unknown option '-x'" + SeeHelp}));

// Entries that are refused for their content, each as it would be typed into the dialog.
class RefusedAddressTest : public testing::TestWithParam<const char*> {};

TEST_P(RefusedAddressTest, RefusedWithTheDialogsReason)
{
    // The expected text comes from the dialog's own parser, so the reasons are not written out a
    // second time.
    const std::string reason = ParseTypedEntry(GetParam()).refusal;
    // Guards the comparison below: if the dialog accepted the entry, two empty strings would match
    // and the test would pass for nothing.
    ASSERT_NE(reason, "");
    // The options around the address are valid, and -w follows it, so the error can come from the
    // address alone and must survive the rest of the parsing.
    EXPECT_EQ(ParseFindOptions({"-t", "1", "--address", GetParam(), "-w"}).error, reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedAddressTest, testing::Values(
    "010.1.5.20", "10.1.5.256", "camera.local", "10.1.5.20/33", "10.1.0.0/16",
    "10.1.5.40-10", "127.0.0.0/24", "10.1.5.1-10.1.9.1", "10.1.5.1/24/2"));

TEST(ParseFindOptions, AtMostTheDialogsNumberOfEntries)
{
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i <= MaxTypedEntries; ++i)
        arguments.push_back("--address=10.7." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1));
    ParsedOptions parsed = ParseFindOptions(arguments);
    EXPECT_NE(parsed.error.find("at most " + std::to_string(MaxTypedEntries)), std::string::npos)
        << parsed.error;
    // Removes the entry that was too many, leaving exactly the limit. The repeated one brings the
    // argument count back over it, so the parser must count distinct entries and not arguments.
    arguments.pop_back();
    // The same entry again counts once.
    arguments.push_back(arguments.front());
    parsed = ParseFindOptions(arguments);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.targets.addresses.size(), MaxTypedEntries);
}

TEST(FindUsage, NamesEveryOptionTheLimitsAndTheFormulaGuard)
{
    // The limits are put together from the constants the parser is tested with, so a changed limit
    // that the help text does not follow fails here.
    const std::string usage = FindUsage();
    // The literals are wrapped in std::string because a braced list in a range-based for needs one
    // element type, and the last two entries are already strings.
    for (const std::string& text :
         {std::string("--timeout"), std::string("--format"), std::string("--address"),
          std::string("--watch"), std::string("--diagnose"), std::string("--help"),
          std::string("--version"),
          std::string("table"), std::string("json"), std::string("csv"),
          std::string("single quote"), std::string("formula"), std::string("U+FFFD"),
          std::string("\\x1b"), std::string("Exit status"),
          "at most " + std::to_string(MaxRangeHosts) + " hosts",
          "at most " + std::to_string(MaxTypedEntries) + ")"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
}

} // namespace
