// One card list, as the broadcast thread makes at every broadcast. Lists
// cards only and sends nothing, so it runs wherever it is started; in the
// namespace of tests/endpoint/with_cards.sh the count of cards is known.
#include "net/network_cards.h"

#include <benchmark/benchmark.h>

namespace {

void BroadcastCardList(benchmark::State& state)
{
    std::size_t cards = 0;
    for (auto _ : state) {
        std::vector<NetworkCard> list = BroadcastCards();
        cards = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(BroadcastCardList)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
