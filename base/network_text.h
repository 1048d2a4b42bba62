#pragma once

#include <wx/string.h>

#include <string>

// Text that arrives from cameras. JSON is UTF-8 by definition, so valid
// UTF-8 is decoded as such whatever the locale; other bytes fall back to the
// C library's converter. Empty when neither can read them.
wxString FromNetworkText(const std::string& bytes);

// Conversions through the C library's narrow character set (the system's
// ANSI code page on Windows), for the texts the user types. Empty when the
// text cannot be converted.
std::string ToNarrowText(const wxString& text);
wxString FromNarrowText(const std::string& bytes);
