#pragma once

#include "tiles/tile_store.h"

#include <wx/string.h>

// A tile's label as a screen reader reads it: the lines drawn (name, each
// "http://" address, location), the empty ones left out, joined by ", ",
// so that a reader says it as one phrase and a braille line holds it.
wxString SpokenLabel(const Tile& tile);
