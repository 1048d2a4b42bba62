// The time of one card list with GetAdaptersAddresses, under wine: plain
// timing, since Google Benchmark is not built for MinGW here. Run by
// tests/endpoint/run_win32_cards_test.sh --bench in its two-card namespace.
#include "net/network_cards.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    using Clock = std::chrono::steady_clock;
    constexpr int Calls = 200;
    std::vector<double> ms;
    std::size_t cards = 0;
    for (int i = 0; i < Calls; ++i) {
        const auto start = Clock::now();
        cards = BroadcastCards().size();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::fprintf(stderr,
                 "card list under wine, %d calls, %zu cards: median %.3f ms, "
                 "fastest %.3f ms, 90th percentile %.3f ms\n",
                 Calls, cards, ms[Calls / 2], ms.front(), ms[Calls * 9 / 10]);
    return cards == 2 ? 0 : 1;
}
