/*
 * Turns the command line into a FindOptions or one error text, and holds the help text. Run walks
 * the arguments and splits names from values, Take tells flags from options with a value, and
 * Apply checks and stores each value. Run and Take advance the same index, next, so a value taken
 * by Take is not read again as an argument. The first error is kept and ends the walk. Rules about
 * combinations are checked after it, since options may come in any order.
 */
#include "find/find_options.h"

#include "find/listing_formats.h"
#include "discovery/typed_entry.h"

#include <cstddef>
#include <string_view>

namespace {

// Seconds as digits with an optional fraction ("2", "0.5", ".25"), read
// without the C library, whose decimal point follows the locale.
std::optional<double> ParseSeconds(std::string_view text)
{
    double whole = 0;
    double fraction = 0;
    // The place value of the latest fraction digit, divided by ten before each use: "2.25" gives
    // 2, then 2 * 0.1 and 5 * 0.01.
    double scale = 1;
    bool digits = false;
    bool point = false;
    for (const char c : text) {
        // A second point fails this test and the digit test, so "1.2.3" is refused.
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point)
                fraction += (c - '0') * (scale /= 10);
            else if ((whole = whole * 10 + (c - '0')) > MaxTimeoutSeconds)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Empty text and a lone "." get through the loop without a digit.
    if (!digits)
        return std::nullopt;
    return whole + fraction;
}

std::optional<std::int64_t> ParseWholeSeconds(std::string_view text)
{
    // The limit is tested after each digit, so a long row of digits is refused as soon as it
    // passes the limit and cannot run on to overflow. Zero is accepted, as the help text promises
    // for --keep-lost.
    std::int64_t seconds = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || (seconds = seconds * 10 + (c - '0')) > MaxKeepLostSeconds)
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    return seconds;
}

// State of one parse. The arguments are held by reference and must outlive it; next is the index
// of the first argument not yet taken.
struct Parser {
    const std::vector<std::string>& arguments;
    ParsedOptions parsed;
    std::size_t next = 0;

    bool Failed() const { return !parsed.error.empty(); }

    void Fail(std::string error)
    {
        // Later errors are dropped, so the user reads about the first thing that went wrong and
        // not about its consequences.
        if (!Failed())
            parsed.error = std::move(error) + " (see kovil-find --help)";
    }

    // Refused --address values get the reason alone, as the window gives it.
    void Refuse(std::string reason)
    {
        if (!Failed())
            parsed.error = std::move(reason);
    }

    // Stores one value, or records why it is refused. An option given twice keeps its last value,
    // except --address, which passes each value on to the same list of targets.
    void Apply(const std::string& option, const std::string& value)
    {
        FindOptions& options = parsed.options;
        if (option == "-t" || option == "--timeout") {
            const std::optional<double> seconds = ParseSeconds(value);
            // ParseSeconds limits only the whole part, so with a limit of 3600 the text "3600.5"
            // still arrives here and is refused. "0" and "0.0" parse as well and fall to the test
            // for above 0.
            if (!seconds || *seconds <= 0 || *seconds > MaxTimeoutSeconds)
                Fail(option + " takes seconds above 0 and at most 3600, not '" + value + "'");
            else
                options.timeout = *seconds;
        } else if (option == "-f" || option == "--format") {
            // Noted apart from the value because table is the default: Run must tell "--watch -f
            // table", which it refuses, from a plain "--watch".
            options.formatGiven = true;
            if (value == "table")
                options.format = ListingFormat::Table;
            else if (value == "json")
                options.format = ListingFormat::Json;
            else if (value == "csv")
                options.format = ListingFormat::Csv;
            else if (value == "prometheus")
                options.format = ListingFormat::Prometheus;
            else
                Fail(option + " takes table, json, csv or prometheus, not '" + value + "'");
        } else if (option == "-o" || option == "--output") {
            if (value.empty())
                Fail(option + " needs a file name");
            options.outputPath = value;
        } else if (option == "--keep-lost") {
            const std::optional<std::int64_t> seconds = ParseWholeSeconds(value);
            if (!seconds)
                Fail(option + " takes whole seconds, at most " + std::to_string(MaxKeepLostSeconds)
                     + ", not '" + value + "'");
            else
                options.keepLostSeconds = *seconds;
            // Lets Run refuse the option outside monitoring even when the value given equals the
            // default.
            options.keepLostGiven = true;
        } else if (option == "-a" || option == "--address") {
            std::string refusal = AddRequestTarget(options.targets, value);
            if (!refusal.empty())
                Refuse(std::move(refusal));
        }
    }

    // A new option with a value must be named here as well as in Apply: Take looks here before it
    // calls Apply, and Run uses this to decide whether the rest of a short group is a value.
    static bool TakesValue(const std::string& option)
    {
        return option == "-t" || option == "--timeout" || option == "-f" || option == "--format"
            || option == "-a" || option == "--address" || option == "-o" || option == "--output"
            || option == "--keep-lost";
    }

    // A flag or an option with its value; false for an unknown name.
    bool Take(const std::string& option, const std::string* attached)
    {
        FindOptions& options = parsed.options;
        if (TakesValue(option)) {
            // Null means that no value was joined to the name, while an empty string is a value:
            // "--output=" reaches Apply and is refused there for its empty name.
            if (attached) {
                Apply(option, *attached);
            } else if (next < arguments.size()) {
                // The next argument is taken whatever it looks like, so "-o -w" names a file "-w"
                // and does not turn on watching.
                Apply(option, arguments[next++]);
            } else {
                Fail(option + " needs a value");
            }
            return true;
        }
        if (attached) {
            Fail(option + " takes no value");
            return true;
        }
        if (option == "-w" || option == "--watch")
            options.watch = true;
        else if (option == "--diagnose")
            options.diagnose = true;
        else if (option == "-h" || option == "--help")
            options.help = true;
        else if (option == "--version")
            options.version = true;
        else
            return false;
        return true;
    }

    void Run()
    {
        while (next < arguments.size() && !Failed()) {
            const std::string& argument = arguments[next++];
            // The size test leaves a bare "--" to its own branch below.
            if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
                // Only the first "=" divides, so "--output=a=b" names the file "a=b".
                const std::size_t equals = argument.find('=');
                const std::string name = argument.substr(0, equals);
                const std::string value =
                    equals == std::string::npos ? std::string() : argument.substr(equals + 1);
                if (!Take(name, equals == std::string::npos ? nullptr : &value))
                    Fail("unknown option '" + name + "'");
            } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
                // Short options may share one argument: -wt5, -f csv.
                for (std::size_t i = 1; i < argument.size() && !Failed(); ++i) {
                    const std::string name = std::string("-") + argument[i];
                    // In "-wt5", -w is taken as a flag, then -t finds "5" behind it as its value
                    // and the group ends. In "-wt 5" nothing follows the t, so Take fetches the
                    // next argument instead.
                    if (TakesValue(name) && i + 1 < argument.size()) {
                        const std::string value = argument.substr(i + 1);
                        Take(name, &value);
                        break;
                    }
                    if (!Take(name, nullptr))
                        Fail("unknown option '" + name + "'");
                }
            } else if (argument == "--") {
                // Options end here, and no other arguments are taken.
                if (next < arguments.size())
                    Fail("unexpected argument '" + arguments[next] + "'");
            } else {
                // A lone "-" and an empty argument end up here too, since neither is long enough
                // to be an option.
                Fail("unexpected argument '" + argument + "'");
            }
        }
        const FindOptions& options = parsed.options;
        // Monitoring, which is --watch with the prometheus format, keeps a file up to date; the
        // other form of --watch prints lines. Most of the rules below turn on this difference, and
        // each is skipped once an error is set.
        const bool monitoring = options.watch && options.format == ListingFormat::Prometheus;
        if (!Failed() && monitoring && options.outputPath.empty())
            Fail("--watch -f prometheus keeps a file: it needs -o FILE");
        if (!Failed() && options.watch && !monitoring && !options.outputPath.empty())
            Fail("--watch writes a file only with -f prometheus; its JSON lines go to standard output");
        if (!Failed() && options.keepLostGiven && !monitoring)
            Fail("--keep-lost is for --watch -f prometheus -o FILE");
        if (!Failed() && options.watch && options.formatGiven && !monitoring
            && options.format != ListingFormat::Json)
            Fail("--watch prints JSON lines; it takes no other --format");
        if (!Failed() && options.diagnose && options.watch)
            Fail("--diagnose follows one listing; it does not watch");
        // Only csv and prometheus are refused, so an explicit "-f table" is accepted with
        // --diagnose, unlike with --watch.
        if (!Failed() && options.diagnose
            && (options.format == ListingFormat::Csv || options.format == ListingFormat::Prometheus))
            Fail("--diagnose prints text, or JSON with -f json; not csv or prometheus");
    }
};

} // namespace

ParsedOptions ParseFindOptions(const std::vector<std::string>& arguments)
{
    Parser parser{arguments, {}, 0};
    parser.Run();
    // The error must be looked at before the options, which may hold the values stored before the
    // failure.
    return parser.parsed;
}

std::string FindUsage()
{
    // Limits joined in from constants follow them, but the 3600 seconds and the defaults are
    // written out and must be edited by hand; Apply's message repeats the 3600. The ellipsis
    // stands in an ordinary literal because a raw one would print its escapes as typed, which is
    // just what the \x1b example wants. A cut cell keeps one column less than the limit to make
    // room for the ellipsis.
    return R"(Usage: kovil-find [OPTION]...
Find Kovil cameras and print them. The discovery request goes where the Kovil
Discovery window sends it (255.255.255.255 and the subnet broadcast of every
network card) and to each --address, and again every second; the answers are
collected for the time-out and then listed, sorted by name, location and the
order in which the cameras answered, as the window shows them.

  -t, --timeout SECONDS  collect answers this long (default 2, fractions
                         allowed, at most 3600)
  -f, --format FORMAT    table (the default), json, csv or prometheus (the
                         target groups of Prometheus' file-based service
                         discovery)
  -o, --output FILE      write the listing to FILE instead of standard
                         output: into a new file beside it, renamed over it
                         when complete, so a reader never sees half of it
  -a, --address ADDRESS  also ask this address, or each host of this range
                         (10.1.5.20, 10.1.5.0/24, 10.1.5.10-10.1.5.40 or
                         10.1.5.10-40; at most )" + std::to_string(MaxRangeHosts) + R"( hosts), as the window's
                         Detect Camera takes them: cameras behind a router
                         (repeatable, at most )" + std::to_string(MaxTypedEntries) + R"()
  -w, --watch            print one JSON object a line as cameras are added,
                         change or are lost (21 seconds after they fall
                         silent), until interrupted, or until --timeout if
                         given; with -f prometheus -o FILE, keep FILE
                         instead: read it back at start, rewrite it when a
                         camera is added, changes, is lost or forgotten, at
                         most once a second; lost cameras stay in it,
                         labelled kovil_state "lost"
      --keep-lost SECONDS
                         with -w -f prometheus, keep lost cameras in FILE
                         this long (default 604800, seven days; 0: not at
                         all); their last-seen times are kept in
                         FILE.last-seen
      --diagnose         collect answers as for a listing, then print instead
                         of it why cameras were or were not found: each
                         request and whether it went out, the UDP port the
                         answers must reach, what arrived and what was
                         refused, with hints; -f json gives one JSON object
  -h, --help             print this help and exit
      --version          print the version and exit

Every name, location and serial comes from any host on the network. The table
shows control characters escaped (ESC as \x1b, a backslash as \\), and cuts a
cell wider than )" + std::to_string(TableCellColumns) + " columns to "
        + std::to_string(TableCellColumns - 1) + " and \"\xE2\x80\xA6\"" + R"(; JSON and CSV keep
every text whole. In CSV, a field that begins with =, +, -, @, tab or CR gets a
leading single quote, so a spreadsheet never runs it as a formula. Text that
is not valid UTF-8 is printed with U+FFFD in place of the bytes that are not.

Exit status: 0 when at least one camera was listed (with --diagnose, found), 1
when none answered, 2 for a usage error, when the network socket cannot be
opened or when the output file cannot be written.
)";
}
