// Under a roomier style and a wider face every text of the dialog shows whole
// and its frames are drawn.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>

#include "common/qt/Ipv4Edit.h"
#include "common/qt/VisibleFrames.h"
#include "scanner/app/qt/Fonts.h"
#include "tests/scanner/app/qt/DialogTestSupport.h"
#include "tests/support/qt/RoomyStyle.h"

namespace {

using namespace qt_testing;
using scanner::app::Control;

TEST_F(DialogTest, NoTextIsCutUnderARoomierStyleAndAWiderFace) {
    ASSERT_EQ(QFontInfo(scanner::app::qt::arialFont(9)).family(), QStringLiteral("DejaVu Sans"));
    auto settings = device(254, "WWWWWWWWWWWWWWWWWW");  // the widest name the field holds
    settings.mac = {0xdd, 0xdd, 0xdd, 0xdd, 0xdd, 0xdd};
    settings.httpPort = 65535;
    hear(table, settings);
    ASSERT_TRUE(waitForRows(1));
    clickRow(0);
    for (Control field :
         {Control::IpAddress, Control::SubnetMask, Control::Gateway, Control::Dns1, Control::Dns2})
        dialog->addressField(field)->setAddress({255, 255, 255, 255});
    EXPECT_EQ(qt_style_testing::clippedTexts(*dialog).join(u'\n').toStdString(), "");
    // The style draws no box frames: the dialog draws its own two.
    EXPECT_EQ(dialog->findChildren<common::qt::EtchedFrame*>().size(), 2);
}

}  // namespace
