#pragma once

#include "find/find_options.h"

// kovil-find -o FILE for one listing or diagnosis: the text goes into a new
// file beside FILE, which replaces FILE once the run has written it all.
// A folder that takes no file is exit 2 with the reason, before any
// request goes out.
int RunFindIntoFile(const FindOptions& options);
