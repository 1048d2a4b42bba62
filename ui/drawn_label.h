#pragma once

#include <wx/string.h>

#include <vector>

class wxDC;

// The text of a label drawn at x in dc, as far as it can be seen: a long
// left-to-right line is cut where it has passed the context's right edge,
// with each character of the rest that its start lacks put after the cut,
// off the edge, so that the line stands as tall as it would whole. A line
// that lays out from the right, reorders, or breaks within itself, stays
// whole: its logical end may show at the left, or below. The label is
// given as its parts, each begun on a line of its own, so that long texts
// are read where they are.
wxString DrawnLabel(wxDC& dc, const std::vector<const wxString*>& parts, int x);
