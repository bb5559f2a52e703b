// The one place where the wording of the scanner's texts is checked; every
// other test compares against uiTexts(), so a changed text fails here alone.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scanner/app/UiTexts.h"

namespace scanner::app {
namespace {

// helpText() is expected to join the five items with one blank line between them and no newline
// after the last.
TEST(HelpText, FiveLinesEachFollowedByAnEmptyLineButTheLast) {
    // The seven-space runs inside items 3 and 5 are part of the expected text and must stay
    // exactly as written.
    const std::string expected =
        "1. Click [Search] button to Search the devices.\n\n"
        "2. Click and select the device on the left side.\n\n"
        "3. On the bottom side, change the parameters of       the selected device.\n\n"
        "4. Click [Modify] button to setup the device.\n\n"
        "5. To connect the device, double-click the device       on the left side.";
    EXPECT_EQ(helpText(), expected);
    // The blank runs line the wrapped halves up in the panel; a "tidy" edit breaks that.
    EXPECT_NE(uiTexts().help3.find("of" + std::string(7, ' ') + "the"), std::string::npos);
    // Same check for item 5: exactly seven spaces between "device" and "on".
    EXPECT_NE(uiTexts().help5.find("device" + std::string(7, ' ') + "on"), std::string::npos);
}

// These texts are also listed in the parameterised table below, so a wording change fails in both
// places.
TEST(UiTexts, ModifyMessagesKeepTheirExactWording) {
    EXPECT_EQ(uiTexts().rebootNotice, "Rebooting..,Please wait");
    EXPECT_EQ(uiTexts().gatewayQuestion, "No Match, IP and GateWay. Are you continued?");
    EXPECT_EQ(uiTexts().gatewayCaption, "Choice");
    EXPECT_EQ(uiTexts().rxThreadFailed, "Create Rx Thread error!");
    EXPECT_EQ(uiTexts().rxThreadCaption, "MSG");
}

// One row of the parameterised table: a test-name suffix, the UiTexts field to read and its exact
// expected text.
struct Wording {
    const char* name;
    // A pointer to a data member, so the single test body can read any string field of UiTexts
    // through .*.
    std::string UiTexts::*text;
    const char* expected;
};

// gtest finds this overload by argument-dependent lookup in the same anonymous namespace as
// Wording, so failures print the row name rather than raw bytes.
void PrintTo(const Wording& wording, std::ostream* out) {
    *out << wording.name;
}

class UiTextsWording : public ::testing::TestWithParam<Wording> {};

// Compares the field chosen by the row against its literal; a mismatch names that row.
TEST_P(UiTextsWording, IsExactlyAsShown) {
    EXPECT_EQ(uiTexts().*GetParam().text, GetParam().expected);
}

// The name generator turns each row's name into the test name, so names must stay unique and made
// only of letters and digits; the AboutVersion literal joins with the BREVIK_VERSION macro at
// compile time.
INSTANTIATE_TEST_SUITE_P(
    EveryText, UiTextsWording,
    ::testing::Values(
        Wording{"WindowTitle", &UiTexts::windowTitle, "Search Pinta_Sarn_Tevik"},
        Wording{"ListTitle", &UiTexts::listTitle, "Device List :"},
        Wording{"NameColumn", &UiTexts::nameColumn, "Device Name"},
        Wording{"AddressColumn", &UiTexts::addressColumn, "IP Address"},
        Wording{"StaticMode", &UiTexts::staticMode, "Static"},
        Wording{"DhcpMode", &UiTexts::dhcpMode, "DHCP"},
        Wording{"NameLabel", &UiTexts::nameLabel, "Device Name :"},
        Wording{"ModeLabel", &UiTexts::modeLabel, "IP Mode :"},
        Wording{"AddressLabel", &UiTexts::addressLabel, "IP Address :"},
        Wording{"MaskLabel", &UiTexts::maskLabel, "Subnet Mask :"},
        Wording{"GatewayLabel", &UiTexts::gatewayLabel, "Gateway :"},
        Wording{"Dns1Label", &UiTexts::dns1Label, "DNS 1 :"},
        Wording{"Dns2Label", &UiTexts::dns2Label, "DNS 2 :"},
        Wording{"PortLabel", &UiTexts::portLabel, "Http Port :"},
        Wording{"MacLabel", &UiTexts::macLabel, "MAC Address :"},
        Wording{"Search", &UiTexts::search, "Search"},
        Wording{"Modify", &UiTexts::modify, "Modify"}, Wording{"Exit", &UiTexts::exit, "Exit"},
        Wording{"RebootNotice", &UiTexts::rebootNotice, "Rebooting..,Please wait"},
        Wording{"GatewayQuestion", &UiTexts::gatewayQuestion,
                "No Match, IP and GateWay. Are you continued?"},
        Wording{"GatewayCaption", &UiTexts::gatewayCaption, "Choice"},
        Wording{"SendFailed", &UiTexts::sendFailed,
                "The settings could not be sent to the device. Check the network connection "
                "and try again."},
        Wording{"PortRange", &UiTexts::portRange, "Enter an integer between 0 and 65535."},
        Wording{"NameTooLong", &UiTexts::nameTooLong, "Enter no more than 18 characters."},
        Wording{"NameNotEightBit", &UiTexts::nameNotEightBit,
                "The device name can only hold Western European (Latin-1) letters. Replace the "
                "other characters before pressing Modify."},
        Wording{"NameControlCharacter", &UiTexts::nameControlCharacter,
                "The device name cannot hold control characters such as tabs or line breaks."},
        Wording{"AddressCutOff", &UiTexts::addressCutOff,
                "The device would no longer be reachable: "},
        Wording{"DeviceChanged", &UiTexts::deviceChanged,
                "The device listed under this MAC address has changed since you clicked it "
                "(another device answers with the same MAC address on the other port). Click "
                "the device again before pressing Modify."},
        Wording{"PortInUse", &UiTexts::portInUse,
                "UDP port 4022 or 4000 is already in use, probably by another device-search tool "
                "(or a second brevik). Close it and start brevik again."},
        Wording{"AppName", &UiTexts::appName, "Brevik"},
        Wording{"SocketStartFailed", &UiTexts::socketStartFailed,
                "Windows Socket Interface Initialization Failed"},
        Wording{"RxThreadFailed", &UiTexts::rxThreadFailed, "Create Rx Thread error!"},
        Wording{"RxThreadCaption", &UiTexts::rxThreadCaption, "MSG"},
        Wording{"AboutMenu", &UiTexts::aboutMenu, "About Brevik(&A)..."},
        Wording{"AboutTitle", &UiTexts::aboutTitle, "About Brevik"},
        Wording{"AboutVersion", &UiTexts::aboutVersion, "Brevik V" BREVIK_VERSION},
        Wording{"AboutLine2", &UiTexts::aboutLine2, "Finds network cameras and sets them up"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scanner::app
