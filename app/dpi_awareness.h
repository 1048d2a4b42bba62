#pragma once

#ifdef _WIN32
#include <windows.h>
#else
// GTK reports sizes in device-independent pixels by itself; nothing to declare.
inline void SetProcessDPIAware() {}
#endif
