#pragma once

#include <wx/icon.h>

// The application's camera icon (32 x 32 where it is compiled in, the
// system's default size from the resources on Windows); an empty icon if
// it cannot be had.
wxIcon LoadAppIcon();
