#include "registry/capacity_notice.h"

#include <cstdio>

const char* CapacityNoticeText(CapacityChange change)
{
    switch (change) {
    case CapacityChange::Full:
        return "camera list full: new cameras are ignored until some expire";
    case CapacityChange::Room:
        return "camera list has room again";
    }
    return "";
}

void PrintCapacityNotice(CapacityChange change)
{
    std::fprintf(stderr, "%s\n", CapacityNoticeText(change));
}
