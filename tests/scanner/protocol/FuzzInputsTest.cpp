// The fuzz targets' seed corpus and regression inputs, replayed as plain
// tests so that every build checks them, fuzzer or not.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/ReplyRoundTrip.h"

namespace {

namespace fs = std::filesystem;

struct FuzzInput {
    std::string family;  // "first_family" or "second_family"
    fs::path path;
};

void PrintTo(const FuzzInput& input, std::ostream* os) {
    *os << input.path.lexically_relative(FUZZ_DIR).generic_string();
}

// Walks FUZZ_DIR/{corpus,regressions}/{first_family,second_family} and skips any directory that
// does not exist. Sorting fixes the order, because directory_iterator's order is unspecified.
std::vector<FuzzInput> allInputs() {
    std::vector<FuzzInput> inputs;
    for (const char* kind : {"corpus", "regressions"})
        for (const char* family : {"first_family", "second_family"}) {
            const fs::path dir = fs::path(FUZZ_DIR) / kind / family;
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const auto& file : fs::directory_iterator(dir))
                if (file.is_regular_file()) files.push_back(file.path());
            std::sort(files.begin(), files.end());
            for (auto& file : files) inputs.push_back({family, file});
        }
    return inputs;
}

std::string caseName(const FuzzInput& input) {
    std::string name = input.path.parent_path().parent_path().filename().string() + "_" +
                       input.family + "_" + input.path.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class FuzzInputs : public ::testing::TestWithParam<FuzzInput> {};

TEST_P(FuzzInputs, KeepTheDecoderProperties) {
    std::ifstream file(GetParam().path, std::ios::binary);
    ASSERT_TRUE(file) << GetParam().path;
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    // Each check returns an empty string when the decoder properties hold and a description of the
    // problem otherwise.
    const std::string problem = GetParam().family == "first_family"
                                    ? fuzz_checks::checkFirstFamily(data)
                                    : fuzz_checks::checkSecondFamily(data);
    EXPECT_EQ(problem, "") << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzInputs, ::testing::ValuesIn(allInputs()),
                         [](const auto& info) { return caseName(info.param); });

// An empty input list would produce no parameterized tests and pass silently, so this requires at
// least one file per family.
TEST(FuzzInputsPresent, SeedCorpusIsInTheTree) {
    int first = 0;
    int second = 0;
    for (const auto& input : allInputs()) (input.family == "first_family" ? first : second)++;
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

}  // namespace
