#include <gtest/gtest.h>

#include "scanner/app/UiTexts.h"

namespace scanner::app {
namespace {

TEST(HelpText, FiveLinesEachFollowedByAnEmptyLineButTheLast) {
    const std::string expected =
        "1. Click [Search] button to Search the devices.\n\n"
        "2. Click and select the device on the left side.\n\n"
        "3. On the bottom side, change the parameters of       the selected device.\n\n"
        "4. Click [Modify] button to setup the device.\n\n"
        "5. To connect the device, double-click the device       on the left side.";
    EXPECT_EQ(helpText(), expected);
    // The blank runs line the wrapped halves up in the panel; a "tidy" edit breaks that.
    EXPECT_NE(uiTexts().help3.find("of" + std::string(7, ' ') + "the"), std::string::npos);
    EXPECT_NE(uiTexts().help5.find("device" + std::string(7, ' ') + "on"), std::string::npos);
}

TEST(UiTexts, ModifyMessagesKeepTheirExactWording) {
    EXPECT_EQ(uiTexts().rebootNotice, "Rebooting..,Please wait");
    EXPECT_EQ(uiTexts().gatewayQuestion, "No Match, IP and GateWay. Are you continued?");
    EXPECT_EQ(uiTexts().gatewayCaption, "Choice");
    EXPECT_EQ(uiTexts().rxThreadFailed, "Create Rx Thread error!");
    EXPECT_EQ(uiTexts().rxThreadCaption, "MSG");
}

}  // namespace
}  // namespace scanner::app
