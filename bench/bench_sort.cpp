// Cost of one header click (a full reorder) on 10,000 rows; the target is
// well under a tenth of a second per click.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "common/Octets.h"
#include "scanner/app/ColumnSort.h"
#include "scanner/net/DeviceRows.h"

namespace {

using scanner::net::DeviceRows;

DeviceRows randomRows(int count) {
    DeviceRows rows;
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        const auto r = random();
        rows.insert(i, std::to_string(i + 1));
        rows.setText(i, 1, "CAM-" + std::to_string(r % 997));
        rows.setText(i, 2,
                     common::formatPadded({10, static_cast<std::uint8_t>(r >> 8),
                                           static_cast<std::uint8_t>(r >> 16),
                                           static_cast<std::uint8_t>(r >> 24)}));
    }
    return rows;
}

void HeaderClick(benchmark::State& state) {
    DeviceRows rows = randomRows(static_cast<int>(state.range(0)));
    scanner::app::ColumnSort sort;
    int column = 0;
    for (auto _ : state) {
        sort.onHeaderClick(column, rows);
        column = (column + 1) % 3;
    }
}

}  // namespace

BENCHMARK(HeaderClick)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
