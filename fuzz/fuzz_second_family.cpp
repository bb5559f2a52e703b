// libFuzzer target: one datagram as received on the second-family port.

#include <cstdio>
#include <cstdlib>

#include "fuzz/ReplyRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        fuzz_checks::checkSecondFamily(std::span<const std::uint8_t>(data, size));
    if (!problem.empty()) {
        std::fprintf(stderr, "second-family reply: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
