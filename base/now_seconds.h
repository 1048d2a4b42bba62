#pragma once

#include <cstdint>

// Whole seconds since 1970-01-01 00:00 UTC from the toolkit's clock, or -1
// when the clock gives nothing usable (before 1970 or unavailable).
std::int64_t NowSeconds();

// Tests replace the clock here; nullptr puts the toolkit's clock back.
using ClockSource = std::int64_t (*)();
void SetClockSource(ClockSource source);
