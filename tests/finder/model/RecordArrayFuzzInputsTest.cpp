// The record-array fuzz target's seed corpus and regression inputs, replayed
// as plain tests so that every build checks them, fuzzer or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/RecordArrayChecks.h"

namespace {

namespace fs = std::filesystem;

// Collects every regular file under FUZZ_DIR in corpus/record_array and regressions/record_array,
// sorts them, and runs each through fuzz_checks::checkRecordArray, which must return an empty
// string. A last test fails if fewer than five inputs are found, so an empty or missing corpus
// does not pass with zero cases.
std::vector<fs::path> allInputs() {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(FUZZ_DIR) / kind / "record_array";
        // A missing directory of either kind is skipped, not treated as an error.
        if (!fs::is_directory(dir)) continue;
        for (const auto& file : fs::directory_iterator(dir))
            if (file.is_regular_file()) files.push_back(file.path());
    }
    // Sorting gives the generated cases one fixed order whatever order the directory listing
    // returns.
    std::sort(files.begin(), files.end());
    return files;
}

// For example, corpus/record_array/seed-1.bin becomes corpus_seed_1_bin, because gtest case names
// allow only letters, digits and underscores.
std::string caseName(const fs::path& path) {
    std::string name =
        path.parent_path().parent_path().filename().string() + "_" + path.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RecordArrayFuzzInputs : public ::testing::TestWithParam<fs::path> {};

TEST_P(RecordArrayFuzzInputs, KeepTheListProperties) {
    std::ifstream file(GetParam(), std::ios::binary);
    ASSERT_TRUE(file) << GetParam();
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    EXPECT_EQ(fuzz_checks::checkRecordArray(data), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Files, RecordArrayFuzzInputs, ::testing::ValuesIn(allInputs()),
                         [](const auto& info) { return caseName(info.param); });

TEST(RecordArrayFuzzInputsPresent, SeedCorpusIsInTheTree) {
    EXPECT_GT(allInputs().size(), 4u);
}

}  // namespace
