#include "searchlib/SearchLoop.h"

#include <algorithm>

namespace searchlib {

namespace {

using std::chrono::milliseconds;

// Reading a socket goes on, a batch at a time, while datagrams wait and for
// at most one turn; then the transport gets its turn again. A burst of answers
// (each camera answers six probes) must be read as fast as it comes, or the
// socket's buffer overflows and cameras go unheard; a flood of Hellos must
// neither starve the reads nor push the search past its end.
constexpr std::size_t kDatagramsPerBatch = 256;
constexpr milliseconds kReadingTurn{20};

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
        const auto heard = [&](std::string_view bytes, const common::Ipv4& from) {
            run.heard(bytes, from);
        };
        for (std::size_t i = 0; i < handles.size() && i < readable.size(); ++i) {
            if (!readable[i]) continue;
            const auto turnEnds = clock.now() + kReadingTurn;
            while (!run.over() &&
                   sockets.drain(handles[i], kDatagramsPerBatch, heard) == kDatagramsPerBatch &&
                   clock.now() < turnEnds) {
            }
        }
    }
    return run.takeDevices();
}

}  // namespace searchlib
