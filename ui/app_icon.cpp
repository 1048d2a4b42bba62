#include "ui/app_icon.h"

#ifdef _WIN32

wxIcon LoadAppIcon()
{
    return wxIcon("AAA_APPICON", wxBITMAP_TYPE_ICO_RESOURCE, -1, -1);
}

#else

// GTK has no icon resources; the same artwork is compiled in instead.
#include "ui/app_icon_32.xpm"

wxIcon LoadAppIcon()
{
    return wxIcon(app_icon_32_xpm);
}

#endif
