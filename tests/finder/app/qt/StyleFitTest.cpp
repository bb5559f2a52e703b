// Under a roomier style and a wider face every text of the main window and
// the Setup dialog shows whole, and the Setup dialog's group frames are drawn.

#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>

#include "common/qt/Ipv4Edit.h"
#include "common/qt/VisibleFrames.h"
#include "tests/finder/app/qt/FinderDialogTest.h"
#include "tests/support/qt/RoomyStyle.h"

namespace finder_qt_testing {
namespace {

using finder::setup::SetupField;

TEST_F(FinderDialogTest, NoTextIsCutUnderARoomierStyleAndAWiderFace) {
    EXPECT_EQ(QFontInfo(dialog->font()).family(), QStringLiteral("DejaVu Sans"));
    showWithRows();
    EXPECT_EQ(qt_style_testing::clippedTexts(*dialog).join(u'\n').toStdString(), "");

    clickRow(0);
    auto& setup = *dialog->setupDialog();
    std::string setupClipped = "not opened";
    qsizetype frames = 0;
    whenModal([&](QWidget*) {
        static_cast<QLineEdit*>(setup.field(SetupField::DeviceName))
            ->setText(QStringLiteral("gjpqy WWWWWWWWWWWW"));  // descenders and width
        for (SetupField field : {SetupField::IpAddress, SetupField::SubnetMask, SetupField::Gateway,
                                 SetupField::Dns1, SetupField::Dns2})
            static_cast<common::qt::Ipv4Edit*>(setup.field(field))
                ->setAddress({255, 255, 255, 255});
        setupClipped = qt_style_testing::clippedTexts(setup).join(u'\n').toStdString();
        frames = setup.findChildren<common::qt::EtchedFrame*>().size();
        // The last group and the buttons still lie inside the window.
        for (auto* box : setup.findChildren<QGroupBox*>())
            EXPECT_LE(box->geometry().bottom(), setup.modifyButton()->geometry().top());
        EXPECT_LE(setup.modifyButton()->geometry().bottom(), setup.height());
        QTest::keyClick(&setup, Qt::Key_Escape);
    });
    QTest::mouseClick(button(finder::app::Button::Setup), Qt::LeftButton);
    EXPECT_EQ(setupClipped, "");
    // The style draws no group frames: the dialog draws one round each group.
    EXPECT_EQ(frames, 4);
}

}  // namespace
}  // namespace finder_qt_testing
