#pragma once

#include <wx/string.h>

#include <array>
#include <optional>

// The web page to open for a tile: its first non-empty address, as
// "http://" + address. No value when there is no address or when the text is
// not strictly a dotted-decimal IPv4 address with an optional port: the
// address comes from any host on the network, and a web engine reads looser
// forms ("010", "0x7f.1", names) as hosts other than the one shown. Nor for
// 0.0.0.0, which an engine opens on the user's own computer.
std::optional<wxString> CameraPage(const std::array<wxString, 2>& addresses);

bool IsPlainIpv4Address(const wxString& address);

// What Copy Address and Ctrl+C copy for a tile: its first non-empty address
// when that is a plain IPv4 address with an optional port, nothing
// otherwise. The text comes from any host on the network, and a line break
// in it would put a second command on a pasted shell line.
std::optional<wxString> CopiedAddress(const std::array<wxString, 2>& addresses);
