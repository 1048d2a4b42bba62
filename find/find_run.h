#pragma once

#include "find/find_options.h"

class ListingOutput;

// One run of kovil-find with valid options: opens the discovery socket,
// sends and collects until the time-out (or Interrupted(), or the reader of
// the output going), and prints the listing or the watch events. Returns
// the exit status.
int RunFind(const FindOptions& options, ListingOutput& output);
