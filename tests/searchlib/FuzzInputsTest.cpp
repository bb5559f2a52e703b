// The parser fuzz target's seed corpus and regression inputs, replayed as
// plain tests so that every build checks them, fuzzer or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/SearchlibChecks.h"

namespace {

namespace fs = std::filesystem;

// Both the seed corpus and the regression inputs under FUZZ_DIR are replayed. A missing directory
// is skipped, so a build with no inputs gets an empty suite rather than a failure.
std::vector<fs::path> allInputs() {
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(FUZZ_DIR) / kind / "searchlib";
        if (!fs::is_directory(dir)) continue;
        for (const auto& file : fs::directory_iterator(dir)) {
            if (file.is_regular_file()) inputs.push_back(file.path());
        }
    }
    // directory_iterator has no set order, so sorting keeps the test names and their order the
    // same from run to run.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class SearchlibFuzzInputs : public ::testing::TestWithParam<fs::path> {};

TEST_P(SearchlibFuzzInputs, KeepTheParserProperties) {
    std::ifstream file(GetParam(), std::ios::binary);
    ASSERT_TRUE(file) << GetParam();
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    // The checker returns an empty string when every property holds; otherwise its message is
    // printed next to the file's path.
    EXPECT_EQ(fuzz_checks::checkSearchlibInput(data), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Files, SearchlibFuzzInputs, ::testing::ValuesIn(allInputs()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             // The name is the kind directory plus the file name:
                             // corpus/searchlib/seed-1.xml becomes corpus_seed_1_xml. Every
                             // character that is not a letter or digit becomes '_', since test
                             // names allow no others.
                             std::string name =
                                 info.param.parent_path().parent_path().filename().string() + "_" +
                                 info.param.filename().string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
