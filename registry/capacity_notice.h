#pragma once

#include <functional>

// The registry's bounds: Full when an answer is first refused for want of
// room, Room when the registry can take such an answer again.
enum class CapacityChange { Full, Room };

// Told of each crossing, under the registry lock so that the crossings of
// the receive thread and of the sweep reach it in order: it must be quick
// and must not call back into the registry.
using CapacityNotice = std::function<void(CapacityChange change)>;

// The line a program writes for a crossing, without its newline.
const char* CapacityNoticeText(CapacityChange change);
// Writes that line to standard error; what the window and kovil-find use.
void PrintCapacityNotice(CapacityChange change);
