// Modify in the dialog against input and devices met in the field: names the
// device could not keep, settings that would cut the device off, and a second
// device answering with the shown device's MAC address.

#include <gtest/gtest.h>

#include "PresenterFixture.h"
#include "scanner/app/UiTexts.h"

namespace scanner::app::testing {
namespace {

struct FieldCase {
    const char* label;
    std::function<void(FakeMainView&)> edit;
    Control field;         ///< where the validation message points
    std::string mentions;  ///< part of the message
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.label;
}

class RefusedBeforeSending : public PresenterFixture,
                             public ::testing::WithParamInterface<FieldCase> {};

TEST_P(RefusedBeforeSending, ShowsWhyInTheValidationStyleAndSendsNothing) {
    const auto& c = GetParam();
    feedFirst(firstFamilyCamera());
    click(1);
    c.edit(view);
    presenter.onModify();
    ASSERT_EQ(view.validationErrors.size(), 1u);
    EXPECT_EQ(view.validationErrors[0].first, c.field);
    EXPECT_NE(view.validationErrors[0].second.find(c.mentions), std::string::npos)
        << view.validationErrors[0].second;
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(view.messages.empty()) << "no notice, no new search";
    EXPECT_EQ(table.size(), 1u);
}

void setAddress(FakeMainView& v, Control field, common::Ipv4 address) {
    v.setAddress(field, address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBeforeSending,
    ::testing::Values(
        FieldCase{"NameBeyondEightBit",
                  [](FakeMainView& v) {
                      // "Cam大門€é" as the dialog holds it: the view reports
                      // the characters it cannot turn into 8-bit text.
                      v.setText(Control::DeviceName, "Cam???\xe9");
                      v.beyondEightBit[Control::DeviceName] = true;
                  },
                  Control::DeviceName, "Latin-1"},
        FieldCase{"NameWithATab", [](FakeMainView& v) { v.setText(Control::DeviceName, "Cam\t1"); },
                  Control::DeviceName, "control characters"},
        FieldCase{"NameWithAnEscape",
                  [](FakeMainView& v) { v.setText(Control::DeviceName, "Cam\x1b[2J"); },
                  Control::DeviceName, "control characters"},
        FieldCase{"MaskOfZeros",
                  [](FakeMainView& v) {
                      setAddress(v, Control::SubnetMask, {0, 0, 0, 0});
                  },
                  Control::SubnetMask, "mask 0.0.0.0"},
        FieldCase{"MaskWithAHole",
                  [](FakeMainView& v) {
                      setAddress(v, Control::SubnetMask, {255, 255, 0, 255});
                  },
                  Control::SubnetMask, "not a subnet mask"},
        FieldCase{"AddressInNetworkZero",
                  [](FakeMainView& v) {
                      setAddress(v, Control::IpAddress, {0, 168, 1, 20});
                  },
                  Control::IpAddress, "0.168.1.20"},
        FieldCase{"LoopbackAddress",
                  [](FakeMainView& v) {
                      setAddress(v, Control::IpAddress, {127, 0, 0, 20});
                  },
                  Control::IpAddress, "loopback"},
        FieldCase{"MulticastAddress",
                  [](FakeMainView& v) {
                      setAddress(v, Control::IpAddress, {239, 1, 1, 20});
                  },
                  Control::IpAddress, "multicast"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PresenterFixture, ALatinOneNameIsSentAsItIs) {
    feedFirst(firstFamilyCamera());
    click(1);
    view.setText(Control::DeviceName, "Caf\xe9");
    table.markBusyForTest();
    presenter.onModify();
    EXPECT_TRUE(view.validationErrors.empty());
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].bytes[36], 0xe9);
}

TEST_F(PresenterFixture, ModifyNeverChangesAnotherDeviceThatTookTheShownMac) {
    feedFirst(firstFamilyCamera());
    click(1);
    view.setText(Control::DeviceName, "Lobby");
    // A second-family recorder with the same MAC answers after the click and
    // takes the entry over.
    auto twin = secondFamilyRecorder();
    twin.mac = firstFamilyCamera().mac;
    feedSecond(twin);
    presenter.onModify();
    EXPECT_TRUE(sent().empty()) << "nothing may go to the recorder";
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, uiTexts().deviceChanged);

    // Clicked again, the recorder is what the fields show, and Modify goes to it.
    click(1);
    view.setText(Control::DeviceName, "Lobby");
    table.markBusyForTest();
    presenter.onModify();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].to.port, 4000);
}

TEST(PortInUseAdvice, FollowsTheBindFailureAndNothingElse) {
    EXPECT_EQ(withPortInUseAdvice("ERROR:  98 bind() failed"),
              "ERROR:  98 bind() failed\n" + uiTexts().portInUse);
    EXPECT_EQ(withPortInUseAdvice("ERROR:  13 bind() failed"), "ERROR:  13 bind() failed");
    EXPECT_EQ(withPortInUseAdvice(uiTexts().rxThreadFailed), uiTexts().rxThreadFailed);
}

}  // namespace
}  // namespace scanner::app::testing
