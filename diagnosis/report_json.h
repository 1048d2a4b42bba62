#pragma once

#include <string>

struct DiagnosisReport;

// The report as one JSON object on one line, without a newline:
// {"port", "limited_broadcast": {"sent", "error"}, "interfaces": [{"name",
// "address", "prefix", "broadcast", "sent", "error"}],
// "no_broadcast_interfaces": [{"name", "address", "prefix"}], "typed": [{"entry",
// "sent", "error"}], "received": {"datagrams", "answers", "rejected":
// {reason: {"count", "sources"}}}, "cameras", "hints"}. Every reason is
// there, also with a count of 0; an error is null unless a send failed.
// Texts are valid UTF-8 (U+FFFD for what was not).
std::string ReportJson(const DiagnosisReport& report);
