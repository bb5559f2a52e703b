// Runs the scanner's engine on real sockets (inside the test's "pc" network
// namespace): the receive thread sends its first probes, and the replies of
// the simulated devices must become table entries with matching list rows.
// Usage: e2e_engine_probe EXPECTED_DEVICES TIMEOUT_SECONDS
// Prints one line per entry and exits 0 when every expected device arrived
// with a row that shows its number, name and padded address.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/net/PosixSocketLayer.h"
#include "scanner/net/Scanner.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXPECTED_DEVICES TIMEOUT_SECONDS\n", argv[0]);
        return 2;
    }
    const std::size_t expected = std::strtoul(argv[1], nullptr, 10);
    const double timeout = std::strtod(argv[2], nullptr);

    common::net::PosixSocketLayer sockets;
    scanner::net::ConsoleDiagnostics diagnostics;
    // Built as brevik builds it.
    scanner::net::Scanner core(sockets, diagnostics);
    scanner::net::DeviceTable& table = core.table;
    scanner::net::ReceiveEngine& engine = core.engine;
    if (!engine.start(scanner::net::ReceiveEngine::StartPlan::dialog([](int status) {
            std::fprintf(stderr, "receive set-up failed\n");
            std::_Exit(status == 0 ? 1 : status);
        }))) {
        std::fprintf(stderr, "cannot start the receive thread\n");
        return 1;
    }

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeout));
    while (table.size() < expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine.stop();

    const auto entries = table.entries();
    bool ok = entries.size() == expected;
    const int rowCount =
        table.withRows([](scanner::net::DeviceRows& rows) { return rows.count(); });
    if (rowCount != static_cast<int>(entries.size())) ok = false;
    int families[3] = {0, 0, 0};
    for (const auto& entry : entries) {
        const auto row = table.withRows([&](scanner::net::DeviceRows& rows) {
            const int position = rows.findFirst(entry.sequenceIndex + 1);
            return position < 0 ? scanner::net::RowTexts{} : rows.row(position);
        });
        const bool rowMatches = row.name == entry.nameText() &&
                                row.address == common::formatPadded(entry.ip) &&
                                row.number == std::to_string(entry.sequenceIndex + 1);
        ok = ok && rowMatches;
        const int family = scanner::protocol::familyNumber(entry.family);
        ++families[family];
        std::printf("family %d mac %s row %s | %s | %s%s\n", family,
                    common::formatMacColon(entry.mac).c_str(), row.number.c_str(), row.name.c_str(),
                    row.address.c_str(), rowMatches ? "" : "  (row does not match the entry)");
    }
    std::printf("entries %zu rows %d (expected %zu; family 1: %d, family 2: %d)\n", entries.size(),
                rowCount, expected, families[1], families[2]);
    return ok && families[1] > 0 && families[2] > 0 ? 0 : 1;
}
