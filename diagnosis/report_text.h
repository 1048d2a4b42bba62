#pragma once

#include <string>

struct DiagnosisReport;

// The report as lines a user reads and pastes into a support ticket, each
// ending in a newline.
std::string ReportText(const DiagnosisReport& report);
