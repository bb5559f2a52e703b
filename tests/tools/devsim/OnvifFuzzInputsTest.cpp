// The ONVIF fuzz targets' corpus and regression inputs, replayed as plain
// tests so that every build checks them, fuzzer or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/OnvifChecks.h"

namespace {

namespace fs = std::filesystem;

// Replays every file in the corpus and regressions folders of the two ONVIF fuzz targets through
// that target's property check, with one parameterised test per file. allInputs walks kind, then
// target, then each folder's regular files sorted by path, so case order and names stay the same
// from run to run. Each FuzzInput pairs a path with the target that picks its check. caseName and
// PrintTo only name the cases. The test reads the file as raw bytes and passes when the check
// returns an empty string.
struct FuzzInput {
    std::string target;  // "onvif_probe" or "onvif_service"
    fs::path path;
};

void PrintTo(const FuzzInput& input, std::ostream* os) {
    *os << input.path.lexically_relative(FUZZ_DIR).generic_string();
}

std::vector<FuzzInput> allInputs() {
    std::vector<FuzzInput> inputs;
    for (const char* kind : {"corpus", "regressions"})
        for (const char* target : {"onvif_probe", "onvif_service"}) {
            const fs::path dir = fs::path(FUZZ_DIR) / kind / target;
            // A missing folder adds no cases instead of failing the run.
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const auto& file : fs::directory_iterator(dir))
                if (file.is_regular_file()) files.push_back(file.path());
            std::sort(files.begin(), files.end());
            for (auto& file : files) inputs.push_back({target, file});
        }
    return inputs;
}

// For FUZZ_DIR/corpus/onvif_probe/a.b this gives corpus_onvif_probe_a_b. The grandparent folder is
// the kind, and every byte that is not a letter or digit becomes '_' so the name passes gtest's
// naming rules.
std::string caseName(const FuzzInput& input) {
    std::string name = input.path.parent_path().parent_path().filename().string() + "_" +
                       input.target + "_" + input.path.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class OnvifFuzzInputs : public ::testing::TestWithParam<FuzzInput> {};

TEST_P(OnvifFuzzInputs, KeepTheProperties) {
    std::ifstream file(GetParam().path, std::ios::binary);
    ASSERT_TRUE(file) << GetParam().path;
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    // Any target other than onvif_probe goes to the service check.
    const std::string problem = GetParam().target == "onvif_probe"
                                    ? fuzz_checks::checkOnvifProbe(data)
                                    : fuzz_checks::checkOnvifService(data);
    EXPECT_EQ(problem, "") << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Files, OnvifFuzzInputs, ::testing::ValuesIn(allInputs()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
