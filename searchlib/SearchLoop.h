#pragma once
// The search's main loop: probe rounds out, answers in, the transport's
// completions run, until the run is over. Each wait is bounded by the run's
// next event, so the search ends at its deadline whatever arrives.

#include <functional>
#include <string>
#include <vector>

#include "searchlib/DiscoverySockets.h"
#include "searchlib/SearchRun.h"

namespace searchlib {

/// Runs the search to its end and returns its devices (SearchRun::takeDevices()):
/// the reads still in flight are the caller's to drop once it has handed the
/// devices over. messageId gives each probe its own id.
std::vector<FoundDevice> runSearchLoop(SearchRun& run, DiscoverySockets& sockets,
                                       Transport& transport, const LibraryOptions& options,
                                       const LibraryClock& clock,
                                       const std::function<std::string()>& messageId);

}  // namespace searchlib
