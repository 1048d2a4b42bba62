#pragma once

#include <wx/icon.h>

// The application's 32 x 32 camera icon; an empty icon if it cannot be had.
wxIcon LoadAppIcon();
