#include "searchlib/SearchLoop.h"

#include <algorithm>

namespace searchlib {

namespace {

using std::chrono::milliseconds;

// Datagrams read from one socket before the transport gets its turn again:
// a flood of Hellos must not starve the reads, nor push the search past its end.
constexpr std::size_t kDatagramsPerTurn = 256;

}  // namespace

std::vector<FoundDevice> runSearchLoop(SearchRun& run, DiscoverySockets& sockets,
                                       Transport& transport, const LibraryOptions& options,
                                       const LibraryClock& clock,
                                       const std::function<std::string()>& messageId) {
    const std::vector<common::net::SocketHandle> handles = sockets.handles();
    std::vector<bool> readable;
    const common::net::Endpoint probeTo{options.probeAddress, options.probePort};
    while (!run.over()) {
        for (std::size_t due = run.takeDueRounds(); due > 0; --due) {
            for (const ProbeType type : {ProbeType::Device, ProbeType::NetworkVideoTransmitter}) {
                sockets.sendProbe(buildProbe(type, messageId()), probeTo);
            }
        }
        const auto wait =
            std::clamp(std::chrono::duration_cast<milliseconds>(run.nextWake() - clock.now()) +
                           milliseconds(1),
                       milliseconds(0), milliseconds(200));
        transport.poll(handles, readable, wait);
        for (std::size_t i = 0; i < handles.size() && i < readable.size(); ++i) {
            if (!readable[i] || run.over()) continue;
            sockets.drain(
                handles[i], kDatagramsPerTurn,
                [&](std::string_view bytes, const common::Ipv4& from) { run.heard(bytes, from); });
        }
    }
    return run.takeDevices();
}

}  // namespace searchlib
