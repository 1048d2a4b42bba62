#pragma once

#include "registry/camera_registry.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

// A tile's tooltip, from the registry's record of its camera at second now:
// "Serial: ...", each address with how long ago it last answered
// ("10.1.2.3, 3 s ago"), "Location: ...". Network text is kept to one line
// and to TipFieldLength characters; without a usable clock the ages go.
inline constexpr std::size_t TipFieldLength = 100;

wxString CameraTipText(const CameraSnapshot& camera, std::int64_t now);
