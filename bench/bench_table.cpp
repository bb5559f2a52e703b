// Cost of applying replies to the device table, decode included.
//
// ScanIntoEmptyTable: one whole scan, every device answering once into an
// empty table (the time per iteration is the scan's time). RepeatReplies:
// 100,000 further replies spread over the devices already listed. The
// per_reply counter is time per reply; it should stay flat from 100 to
// 10,000 devices.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scanner/net/DeviceTable.h"
#include "scanner/net/ReceiveEngine.h"
#include "scanner/protocol/DeviceSide.h"

namespace {

using scanner::net::DeviceTable;
using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
using scanner::protocol::ReplyKind;
using Datagram = std::vector<std::uint8_t>;

// A fixed number of replies per iteration, so per_reply divides by a known constant whatever the
// device count.
constexpr int kRepeatReplies = 100'000;

DeviceSettings device(Family family, int index, int addressVariant) {
    DeviceSettings d;
    d.family = family;
    d.mac = {0x00,
             0x1a,
             static_cast<std::uint8_t>(family == Family::First ? 1 : 2),
             static_cast<std::uint8_t>(index >> 16),
             static_cast<std::uint8_t>(index >> 8),
             static_cast<std::uint8_t>(index)};
    d.ip = {10, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index),
            static_cast<std::uint8_t>(1 + addressVariant)};
    d.mask = {255, 0, 0, 0};
    d.gateway = {10, 0, 0, 254};
    d.name = "Camera " + std::to_string(index);
    d.httpPort = 80;
    d.dhcp = index % 2 == 0;
    return d;
}

std::vector<Datagram> scan(Family family, int devices, int addressVariant = 0) {
    std::vector<Datagram> out;
    out.reserve(static_cast<std::size_t>(devices));
    for (int i = 0; i < devices; ++i) {
        const DeviceSettings d = device(family, i, addressVariant);
        out.push_back(family == Family::First
                          ? scanner::protocol::encodeFirstFamilyReply(d, ReplyKind::Status, 70)
                          : scanner::protocol::encodeSecondFamilyReply(d, 62));
    }
    return out;
}

void handle(DeviceTable& table, Family family, const Datagram& datagram) {
    const int length = static_cast<int>(datagram.size());
    if (family == Family::First)
        scanner::net::deliverDatagram(table, scanner::protocol::Family::First, datagram, length);
    else
        scanner::net::deliverDatagram(table, scanner::protocol::Family::Second, datagram, length);
}

// kIsIterationInvariantRate multiplies the count by the iterations and divides by elapsed time,
// giving replies per second; kInvert turns that into seconds per reply. For example 10,000 replies
// in 5 ms is 2,000,000 per second, or 0.5 µs per reply.
void perReply(benchmark::State& state, double repliesPerIteration) {
    state.counters["per_reply"] =
        benchmark::Counter(repliesPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

// Only delivery is timed: building the table, checking its size and destroying it all run with
// timing paused. Every device has its own MAC, so each reply should add exactly one row.
void ScanIntoEmptyTable(benchmark::State& state) {
    const auto family = static_cast<Family>(state.range(0));
    const int devices = static_cast<int>(state.range(1));
    const auto datagrams = scan(family, devices);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh table for every iteration, so each iteration measures inserts into an empty
        // table rather than updates.
        auto table = std::make_unique<DeviceTable>();
        state.ResumeTiming();
        for (const auto& datagram : datagrams) handle(*table, family, datagram);
        state.PauseTiming();
        if (table->size() != static_cast<std::size_t>(devices)) state.SkipWithError("devices lost");
        table.reset();
        state.ResumeTiming();
    }
    perReply(state, devices);
}

// variant 0: unchanged status replies (first family: the row stays put);
// variant 1: every reply reports another address (first family: the row is redrawn).
void RepeatReplies(benchmark::State& state) {
    const auto family = static_cast<Family>(state.range(0));
    const int devices = static_cast<int>(state.range(1));
    const bool moving = state.range(2) != 0;
    const auto base = scan(family, devices);
    // Without movement, moved is simply base, so the loop below runs the same either way.
    const auto moved = moving ? scan(family, devices, 1) : base;
    DeviceTable table;
    for (const auto& datagram : base) handle(table, family, datagram);
    for (auto _ : state) {
        // i % devices cycles through the devices and i / devices counts whole passes. The flag
        // named odd is true on even passes: with 100 devices, replies 0–99 come from moved and
        // 100–199 from base. When moving, each pass therefore reports a changed address for every
        // device. With 10,000 devices an iteration is 10 passes.
        for (int i = 0; i < kRepeatReplies; ++i) {
            const auto index = static_cast<std::size_t>(i % devices);
            const bool odd = (i / devices) % 2 == 0;
            handle(table, family, odd ? moved[index] : base[index]);
        }
    }
    // Checked once after all iterations; repeat replies must update existing rows, never add them.
    if (table.size() != static_cast<std::size_t>(devices)) state.SkipWithError("devices lost");
    perReply(state, kRepeatReplies);
}

// The family argument, 1 or 2, is cast straight to Family by the benchmarks that use it.
void deviceCounts(benchmark::internal::Benchmark* b) {
    for (int family : {1, 2})
        for (int devices : {100, 1'000, 10'000}) b->Args({family, devices});
    b->ArgNames({"family", "devices"});
}

void repeatCases(benchmark::internal::Benchmark* b) {
    for (int family : {1, 2})
        for (int moving : {0, 1}) {
            if (family == 2 && moving == 1) continue;  // a second-family reply always replaces
            for (int devices : {100, 1'000, 10'000}) b->Args({family, devices, moving});
        }
    b->ArgNames({"family", "devices", "moving"});
}

BENCHMARK(ScanIntoEmptyTable)->Apply(deviceCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(RepeatReplies)->Apply(repeatCases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
