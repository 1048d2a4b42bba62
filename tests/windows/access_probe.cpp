// What a screen reader finds in the tiles panel of a top-level window,
// read from another process through the system's accessibility interface,
// as a screen reader reads it (AccessibleObjectFromWindow).
//
//   access_probe TITLE          the panel (the parent of the "About"
//                               button) and its children, one line each:
//       list <role> <states> child-count <n> name <name>
//       item <child id> <role> <states> at <x> <y> <w> <h> hit <id> action <a> name <name>
//       about <child id> <the description's first line>
//     (at: relative to the panel's client area; hit: the child id that a
//     hit test at the item's centre gives), then "selection <id>" and
//     "focus <id>" (0: the panel itself, none: nothing)
//   access_probe TITLE events S  for S seconds, the selection, focus and
//                               reorder events of the panel, as
//                               "event <kind> <child id>"
//   access_probe TITLE select N  selects child N and gives it the focus
//   access_probe TITLE open N    performs child N's default action
// Text goes out as UTF-8. Exit 1 when the window or the panel is missing,
// 3 when an accessibility call fails.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text)
{
    if (!text)
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

HWND aboutButton = nullptr;

BOOL CALLBACK FindAbout(HWND window, LPARAM)
{
    wchar_t className[64] = {};
    wchar_t text[64] = {};
    GetClassNameW(window, className, 64);
    GetWindowTextW(window, text, 64);
    if (lstrcmpiW(className, L"Button") == 0 && lstrcmpW(text, L"About") == 0) {
        aboutButton = window;
        return FALSE;
    }
    return TRUE;
}

VARIANT Child(long id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

std::string RoleText(IAccessible* object, long id)
{
    VARIANT role;
    VariantInit(&role);
    if (object->get_accRole(Child(id), &role) != S_OK || role.vt != VT_I4)
        return "role?";
    switch (role.lVal) {
    case ROLE_SYSTEM_LIST:
        return "list";
    case ROLE_SYSTEM_LISTITEM:
        return "listitem";
    case ROLE_SYSTEM_CLIENT:
        return "client";
    default:
        return "role" + std::to_string(role.lVal);
    }
}

std::string StateText(IAccessible* object, long id)
{
    VARIANT state;
    VariantInit(&state);
    if (object->get_accState(Child(id), &state) != S_OK || state.vt != VT_I4)
        return "state?";
    static const struct {
        long flag;
        const char* word;
    } words[] = {{STATE_SYSTEM_SELECTABLE, "selectable"}, {STATE_SYSTEM_SELECTED, "selected"},
                 {STATE_SYSTEM_FOCUSABLE, "focusable"},   {STATE_SYSTEM_FOCUSED, "focused"},
                 {STATE_SYSTEM_OFFSCREEN, "offscreen"},   {STATE_SYSTEM_INVISIBLE, "invisible"}};
    std::string text;
    long rest = state.lVal;
    for (const auto& word : words) {
        if (state.lVal & word.flag) {
            text += (text.empty() ? "" : ",") + std::string(word.word);
            rest &= ~word.flag;
        }
    }
    if (rest)
        text += (text.empty() ? "" : ",") + std::to_string(rest);
    return text.empty() ? "none" : text;
}

std::string NameText(IAccessible* object, long id)
{
    BSTR name = nullptr;
    if (FAILED(object->get_accName(Child(id), &name)))
        return "?";
    const std::string text = Utf8(name);
    SysFreeString(name);
    return text;
}

std::string FirstLineOfDescription(IAccessible* object, long id)
{
    BSTR description = nullptr;
    if (FAILED(object->get_accDescription(Child(id), &description)))
        return "?";
    const std::string text = Utf8(description);
    SysFreeString(description);
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string ActionText(IAccessible* object, long id)
{
    BSTR action = nullptr;
    if (FAILED(object->get_accDefaultAction(Child(id), &action)))
        return "?";
    const std::string text = action ? Utf8(action) : "none";
    SysFreeString(action);
    // One word for the line's reader.
    std::string joined;
    for (char c : text)
        joined += c == ' ' ? '-' : c;
    return joined;
}

// A child id as the interface gives it in a VARIANT.
std::string IdText(const VARIANT& at)
{
    if (at.vt == VT_I4)
        return std::to_string(at.lVal);
    if (at.vt == VT_DISPATCH) {
        if (at.pdispVal)
            at.pdispVal->Release();
        return "object";
    }
    return "none";
}

IAccessible* PanelObject(HWND panel)
{
    // __uuidof, not IID_IAccessible: oleacc.dll exports that as data, and
    // its import library, linked first, resolves the name to a call thunk.
    IAccessible* list = nullptr;
    const HRESULT found =
        AccessibleObjectFromWindow(panel, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&list));
    if (found != S_OK || !list) {
        std::fprintf(stderr, "AccessibleObjectFromWindow failed: 0x%08lx\n",
                     static_cast<unsigned long>(found));
        return nullptr;
    }
    return list;
}

int ReadPanel(HWND panel)
{
    IAccessible* const list = PanelObject(panel);
    if (!list)
        return 3;
    long count = 0;
    if (list->get_accChildCount(&count) != S_OK) {
        std::fprintf(stderr, "get_accChildCount failed\n");
        list->Release();
        return 3;
    }
    std::printf("list %s %s child-count %ld name %s\n", RoleText(list, CHILDID_SELF).c_str(),
                StateText(list, CHILDID_SELF).c_str(), count, NameText(list, CHILDID_SELF).c_str());

    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long obtained = 0;
    if (count > 0 && FAILED(AccessibleChildren(list, 0, count, children.data(), &obtained))) {
        std::fprintf(stderr, "AccessibleChildren failed\n");
        list->Release();
        return 3;
    }
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    for (long i = 0; i < obtained; ++i) {
        if (children[i].vt != VT_I4) {
            std::printf("item object\n");
            VariantClear(&children[i]);
            continue;
        }
        const long id = children[i].lVal;
        long x = 0, y = 0, w = 0, h = 0;
        std::string hit = "?";
        if (list->accLocation(&x, &y, &w, &h, Child(id)) == S_OK) {
            VARIANT at;
            VariantInit(&at);
            if (SUCCEEDED(list->accHitTest(x + w / 2, y + h / 2, &at)))
                hit = IdText(at);
        }
        std::printf("item %ld %s %s at %ld %ld %ld %ld hit %s action %s name %s\n", id,
                    RoleText(list, id).c_str(), StateText(list, id).c_str(), x - origin.x,
                    y - origin.y, w, h, hit.c_str(), ActionText(list, id).c_str(),
                    NameText(list, id).c_str());
        std::printf("about %ld %s\n", id, FirstLineOfDescription(list, id).c_str());
    }
    VARIANT selection;
    VariantInit(&selection);
    std::printf("selection %s\n",
                SUCCEEDED(list->get_accSelection(&selection)) ? IdText(selection).c_str() : "?");
    VARIANT focus;
    VariantInit(&focus);
    std::printf("focus %s\n", SUCCEEDED(list->get_accFocus(&focus)) ? IdText(focus).c_str() : "?");
    list->Release();
    return 0;
}

HWND watched = nullptr;

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD)
{
    if (window != watched || object != OBJID_CLIENT)
        return;
    const char* kind = event == EVENT_OBJECT_SELECTION ? "selection"
        : event == EVENT_OBJECT_FOCUS                  ? "focus"
        : event == EVENT_OBJECT_REORDER                ? "reorder"
                                                       : nullptr;
    if (kind) {
        std::printf("event %s %ld\n", kind, static_cast<long>(child));
        std::fflush(stdout);
    }
}

int ActOn(HWND panel, bool open, long id)
{
    IAccessible* const list = PanelObject(panel);
    if (!list)
        return 3;
    const HRESULT done = open
        ? list->accDoDefaultAction(Child(id))
        : list->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(id));
    list->Release();
    if (done != S_OK) {
        std::fprintf(stderr, "%s failed: 0x%08lx\n", open ? "accDoDefaultAction" : "accSelect",
                     static_cast<unsigned long>(done));
        return 3;
    }
    return 0;
}

int WatchPanel(HWND panel, int seconds)
{
    watched = panel;
    DWORD process = 0;
    GetWindowThreadProcessId(panel, &process);
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_SELECTION,
                                               nullptr, OnEvent, process, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        std::fprintf(stderr, "SetWinEventHook failed\n");
        return 3;
    }
    std::printf("watching\n");
    std::fflush(stdout);
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    UnhookWinEvent(hook);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* const mode = argc == 4 ? argv[2] : L"";
    const bool events = lstrcmpW(mode, L"events") == 0;
    const bool open = lstrcmpW(mode, L"open") == 0;
    const bool select = lstrcmpW(mode, L"select") == 0;
    if (argc != 2 && !events && !open && !select) {
        std::fprintf(stderr, "usage: access_probe TITLE [events SECONDS | select N | open N]\n");
        return 2;
    }
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (!window) {
        std::fprintf(stderr, "no top-level window with that title\n");
        return 1;
    }
    EnumChildWindows(window, FindAbout, 0);
    const HWND panel = aboutButton ? GetParent(aboutButton) : nullptr;
    if (!panel) {
        std::fprintf(stderr, "no panel with an \"About\" button\n");
        return 1;
    }
    CoInitialize(nullptr);
    const int status = events ? WatchPanel(panel, _wtoi(argv[3]))
        : open || select      ? ActOn(panel, open, _wtol(argv[3]))
                              : ReadPanel(panel);
    CoUninitialize();
    return status;
}
