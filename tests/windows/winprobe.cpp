// What Windows itself says about a top-level window, for the checks under
// wine: the X side sees only the client area and the window manager's frame.
//
//   winprobe TITLE   the window whose title is exactly TITLE:
//                    "outer W H" (window rectangle) and "client W H";
//                    exit 1 if there is no such window
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: winprobe TITLE\n");
        return 2;
    }
    // FindWindow compares the whole title, so a missing or extra character
    // finds nothing.
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "no top-level window with that title\n");
        return 1;
    }
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    std::printf("outer %ld %ld\n", outer.right - outer.left, outer.bottom - outer.top);
    std::printf("client %ld %ld\n", client.right, client.bottom);
    return 0;
}
