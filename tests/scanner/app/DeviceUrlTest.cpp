/*
 * Checks deviceUrl against a table of IPv4 addresses and HTTP ports. Each UrlCase names the exact
 * URL expected. Together the cases show that ":port" is appended only for ports 1 to 65535 other
 * than 80. Port 0, negative ports, 65536 and anything above all fall back to the bare address.
 */
#include <gtest/gtest.h>

#include "scanner/app/DeviceUrl.h"

namespace scanner::app {
namespace {

struct UrlCase {
    const char* label;
    common::Ipv4 ip;
    int port;
    const char* url;
};

// Makes gtest print a failing case by its label rather than as raw bytes of the struct.
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.label;
}

class DeviceUrlTest : public ::testing::TestWithParam<UrlCase> {};

// Only ip and httpPort are set and the rest of the entry stays default-constructed, so the
// expected URL can depend on nothing else.
TEST_P(DeviceUrlTest, PortWrittenOnlyWhenUsableAndNotTheDefault) {
    net::DeviceEntry entry;
    entry.ip = GetParam().ip;
    entry.httpPort = GetParam().port;
    EXPECT_EQ(deviceUrl(entry), GetParam().url);
}

// The lambda turns each label into the test name suffix, so every label must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Ports, DeviceUrlTest,
    ::testing::Values(UrlCase{"Default80", {192, 168, 1, 20}, 80, "http://192.168.1.20"},
                      UrlCase{"NotReported0", {192, 168, 1, 20}, 0, "http://192.168.1.20"},
                      UrlCase{"Negative", {192, 168, 1, 20}, -1, "http://192.168.1.20"},
                      UrlCase{"TooLarge70000", {192, 168, 1, 20}, 70000, "http://192.168.1.20"},
                      UrlCase{"Exactly65536", {192, 168, 1, 20}, 65536, "http://192.168.1.20"},
                      UrlCase{"Port8080", {192, 168, 1, 20}, 8080, "http://192.168.1.20:8080"},
                      UrlCase{"Port65535", {192, 168, 1, 20}, 65535, "http://192.168.1.20:65535"},
                      UrlCase{"Port1", {172, 16, 0, 1}, 1, "http://172.16.0.1:1"},
                      UrlCase{"PlainDecimalOctets", {10, 0, 0, 5}, 81, "http://10.0.0.5:81"},
                      UrlCase{"HighOctets", {255, 255, 255, 254}, 80, "http://255.255.255.254"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace scanner::app
