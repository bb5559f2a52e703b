// libFuzzer target: see checkOnvifService in OnvifChecks.h.

#include <cstdio>
#include <cstdlib>

#include "fuzz/OnvifChecks.h"

// Any non-empty description from checkOnvifService is printed to stderr and turned into an abort,
// which libFuzzer reports as a crashing input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        fuzz_checks::checkOnvifService(std::span<const std::uint8_t>(data, size));
    if (!problem.empty()) {
        std::fprintf(stderr, "onvif service: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
