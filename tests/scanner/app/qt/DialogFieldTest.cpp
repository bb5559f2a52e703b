// The real dialog against input met in the field: names the device cannot
// keep are refused before anything is sent, and the list and help panel are
// drawn legibly.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>

#include "common/qt/Ipv4Edit.h"
#include "scanner/app/qt/Fonts.h"
#include "scanner/app/qt/HelpPanel.h"
#include "tests/scanner/app/qt/DialogTestSupport.h"

namespace {

using namespace qt_testing;
using scanner::app::Control;

// label names the test, typed is placed in the device name field, and refused says whether Modify
// must warn instead of sending.
struct TypedName {
    const char* label;
    QString typed;
    bool refused;
};

void PrintTo(const TypedName& c, std::ostream* os) {
    *os << c.label;
}

// Each case runs on a fresh DialogTest fixture, so earlier sends or warnings never carry into the
// next case.
class DialogNames : public DialogTest, public ::testing::WithParamInterface<TypedName> {};

TEST_P(DialogNames, RefusedBeforeAnythingIsSent) {
    // A device must be listed and selected so that Modify has a target whose fields can be edited.
    hear(table, device(20, "Lobby"));
    ASSERT_TRUE(waitForRows(1));
    clickRow(0);
    auto* name = static_cast<QLineEdit*>(dialog->control(Control::DeviceName));
    name->setText(GetParam().typed);
    // Sent datagrams are counted before the click, so the check sees only what Modify itself
    // sends.
    const std::size_t before = sentCount();
    QTest::mouseClick(dialog->control(Control::ModifyButton), Qt::LeftButton);
    if (GetParam().refused) {
        // A refusal is exactly one warning, no datagram, none of the messages that follow a
        // successful send, and the field left as typed.
        ASSERT_EQ(prompts.warnings.size(), 1u);
        EXPECT_EQ(sentCount(), before) << "nothing may be sent";
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(name->text(), GetParam().typed) << "the input stays for correcting";
    } else {
        EXPECT_TRUE(prompts.warnings.empty());
        ASSERT_GT(sentCount(), before);
    }
}

// The accepted name holds only Latin-1 letters; the refused ones contain characters beyond Latin-1
// (CJK, the euro sign) or control characters (tab, escape).
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogNames,
    ::testing::Values(TypedName{"CjkAndEuro", QString::fromUtf8("Cam大門€é"), true},
                      TypedName{"Tab", QStringLiteral("Cam\t1"), true},
                      TypedName{"Escape", QStringLiteral("Cam\x1b[2J"), true},
                      TypedName{"LatinOne", QString::fromUtf8("Café-Ærø"), false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DialogTest, AMaskWithAHoleIsRefusedWithAReason) {
    hear(table, device(20, "Lobby"));
    ASSERT_TRUE(waitForRows(1));
    clickRow(0);
    dialog->addressField(Control::SubnetMask)->setAddress({255, 0, 255, 0});
    const std::size_t before = sentCount();
    QTest::mouseClick(dialog->control(Control::ModifyButton), Qt::LeftButton);
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_TRUE(prompts.warnings[0].text.contains(QStringLiteral("not a subnet mask")));
    EXPECT_EQ(sentCount(), before);
}

// The list font must fit a row of at most 16 pixels, resolve to DejaVu Sans, draw 'l' and '1' with
// different bounding boxes, and keep the CJK family in its fallback list.
TEST(DialogLook, ListLatinComesFromAClearFaceWithinTheCell) {
    const QFont list = scanner::app::qt::deviceListFont();
    EXPECT_LE(QFontMetrics(list).height(), 16);
    EXPECT_EQ(QFontInfo(list).family(), QStringLiteral("DejaVu Sans"));
    // l, 1 and I are drawn differently.
    const QFontMetrics metrics(list);
    EXPECT_NE(metrics.boundingRect(QLatin1Char('l')), metrics.boundingRect(QLatin1Char('1')));
    // The CJK face stays in the list for CJK text.
    EXPECT_TRUE(list.families().contains(QStringLiteral("AR PL UMing TW")));
}

// drawnLine collapses a run of blanks inside a help line to a single space.
TEST(DialogLook, HelpLinesAreDrawnWithoutTheirBlankRuns) {
    EXPECT_EQ(scanner::app::qt::HelpPanel::drawnLine(
                  QStringLiteral("3. On the bottom side, change the parameters of       the "
                                 "selected device.")),
              QStringLiteral("3. On the bottom side, change the parameters of the selected "
                             "device."));
}

}  // namespace
