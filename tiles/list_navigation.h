#pragma once

#include <cstddef>
#include <optional>

// The keyboard's arithmetic over the list: where a key moves the selection,
// which scroll position shows a tile, and where the view stays when the
// list changes. Places count tiles in display order from 0; scroll
// positions are in the panel's 10-pixel units.

enum class ListKey { Previous, Next, First, Last, PageUp, PageDown };

// The place a key moves the selection to, from place `from` (none: nothing
// selected) in a list of `count` tiles, with `pageRows` rows to a page.
// With nothing selected every key but Last starts at the first tile. No
// value only for an empty list.
std::optional<std::size_t> MovedPlace(std::optional<std::size_t> from, std::size_t count,
                                      ListKey key, std::size_t pageRows);

// Whole tile rows in a view this many pixels tall; at least one.
std::size_t RowsPerPage(int viewHeight);

// The scroll position that shows the content rows [top, bottom) with the
// list's margin around them, in a view viewHeight pixels tall that now
// starts at position: unchanged when they are shown already, else the
// least movement. A tile taller than the view shows its top.
int ScrollToShow(int position, int viewHeight, int top, int bottom);

// The scroll position kept when the list's height changes: the old one,
// clamped to what a client clientHeight pixels tall can scroll to over
// contentUnits units.
int KeptScrollPosition(int position, int contentUnits, int clientHeight);
