// libFuzzer target: one datagram or HTTP body as the search library receives
// it, read by the discovery and every Device Management parser.

#include <cstdio>
#include <cstdlib>

#include "fuzz/SearchlibChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        fuzz_checks::checkSearchlibInput(std::span<const std::uint8_t>(data, size));
    if (!problem.empty()) {
        std::fprintf(stderr, "searchlib parsers: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
