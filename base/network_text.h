#pragma once

#include <wx/string.h>

#include <string>

// Text that arrives from cameras. JSON is UTF-8 by definition, so valid
// UTF-8 is decoded as such whatever the locale; other bytes fall back to the
// C library's converter. Empty when neither can read them.
wxString FromNetworkText(const std::string& bytes);

// Network text set on one line, where a break would split a row or a
// tooltip: tabs and line breaks become spaces.
wxString OneLineText(const wxString& text);

// Conversions through the C library's narrow character set (the system's
// ANSI code page on Windows), for the texts the user types. Empty when the
// text cannot be converted.
std::string ToNarrowText(const wxString& text);
wxString FromNarrowText(const std::string& bytes);
