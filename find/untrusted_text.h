#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from the network as kovil-find prints it. Everything here works on
// the received bytes and knows nothing of the toolkit or the locale.

// Valid UTF-8: each maximal ill-formed part (a stray byte, a cut-off or
// overlong sequence, a surrogate, a code point past U+10FFFF) becomes one
// U+FFFD, as the Unicode standard recommends.
std::string RepairUtf8(std::string_view bytes);

// For a terminal: C0 controls, DEL and C1 controls as \xHH, line and
// paragraph separators and bidirectional controls (which reorder or break
// what follows them) as \uHHHH, and the backslash doubled, so an escape in
// the output always was one. text must be valid UTF-8.
std::string EscapeForTerminal(std::string_view text);

// Columns a terminal gives valid UTF-8 text: 2 for wide and full-width
// characters, 0 for combining marks and zero-width characters, 1 for the
// rest. Control characters count 1; escape them first.
std::size_t DisplayWidth(std::string_view text);
