// libFuzzer target: an array of device records as a search library hands it
// over, with header clicks before the list is rebuilt.

#include <cstdio>
#include <cstdlib>

#include "fuzz/RecordArrayChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        fuzz_checks::checkRecordArray(std::span<const std::uint8_t>(data, size));
    if (!problem.empty()) {
        std::fprintf(stderr, "record array: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
