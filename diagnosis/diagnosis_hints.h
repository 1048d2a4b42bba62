#pragma once

#include <string>
#include <vector>

struct DiagnosisReport;

// What the report means, in plain words, in the order of the road of a
// request and its answer; none when nothing there is wrong. Reads all of
// the report but its hints.
std::vector<std::string> DiagnosisHints(const DiagnosisReport& report);
