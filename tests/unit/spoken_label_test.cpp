#include "tiles/spoken_label.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SpokenCase {
    const char* what;
    const wchar_t* name;
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* location;
    const wchar_t* spoken;
};

std::ostream& operator<<(std::ostream& out, const SpokenCase& c)
{
    return out << c.what;
}

class SpokenLabelTest : public testing::TestWithParam<SpokenCase> {};

TEST_P(SpokenLabelTest, ReadsTheLabelsLinesAsOnePhrase)
{
    const SpokenCase& c = GetParam();
    Tile tile;
    tile.text = MakeTileText(c.name, {c.first, c.second}, c.location);
    EXPECT_EQ(SpokenLabel(tile), wxString(c.spoken));
}

// An empty part leaves no comma behind, and a run of breaks counts as one: \r\n in the name and
// \n\n in the location each give a single separator.
const SpokenCase SpokenCases[] = {
    {"every line", L"Lobby", L"10.0.0.2", L"", L"Ground floor",
     L"Lobby, http://10.0.0.2, Ground floor"},
    {"both addresses, in their slots' order", L"Gate", L"", L"10.0.0.9", L"North",
     L"Gate, http://10.0.0.9, North"},
    {"two addresses", L"Gate", L"10.0.0.8", L"10.0.0.9", L"North",
     L"Gate, http://10.0.0.8, http://10.0.0.9, North"},
    {"an empty location says nothing", L"Yard", L"10.0.0.3", L"", L"", L"Yard, http://10.0.0.3"},
    {"an empty name too", L"", L"10.0.0.3", L"", L"Hall", L"http://10.0.0.3, Hall"},
    {"the breaks a camera sends inside its name", L"Two\r\nlines\u2028and\u2029more", L"", L"",
     L"Roof\n\nTop", L"Two, lines, and, more, Roof, Top"},
    {"text beyond ASCII", L"Caf\u00e9 \u6771", L"10.0.0.4", L"", L"R\u00e9ception",
     L"Caf\u00e9 \u6771, http://10.0.0.4, R\u00e9ception"},
    {"nothing at all", L"", L"", L"", L"", L""},
};

INSTANTIATE_TEST_SUITE_P(Labels, SpokenLabelTest, testing::ValuesIn(SpokenCases));

} // namespace
