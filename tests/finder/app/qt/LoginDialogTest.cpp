// The menu's "Log in…", the login dialog and the Setup dialog's notice reach
// the login presenter and the library.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "common/qt/Ipv4Edit.h"
#include "finder/app/LoginPresenter.h"
#include "finder/qt/LoginDialog.h"
#include "finder/setup/SetupTexts.h"
#include "tests/finder/app/qt/FinderDialogTest.h"
#include "tests/finder/support/FakeCredentialStore.h"

namespace finder_qt_testing {
namespace {

// The presenter is made only in useLogin, so a test can change library flags such as
// takesCredentials before the presenter reads them.
class LoginDialogTest : public FinderDialogTest {
protected:
    finder::testing::FakeStore store;
    // Initialized after the base constructor has run, so *dialog already exists here.
    finder::qt::LoginWindow loginWindow{*dialog, prompts};
    std::unique_ptr<finder::app::LoginPresenter> login;

    // The presenter is started before the dialog gets it; in the second test the store's first
    // recorded call, "load", is made at this point.
    void useLogin() {
        login = std::make_unique<finder::app::LoginPresenter>(loginWindow, store, library);
        login->start();
        dialog->useLogin(*login);
    }
    /// Fills the login dialog when it comes up, and presses OK.
    void answerLogin(const QString& user, const QString& password, bool remember) {
        // Schedules the answer and does not wait for it, so call it before whatever opens the
        // login dialog. The OK click closes the dialog from inside its own modal loop.
        whenModal([=](QWidget* modal) {
            auto* window = qobject_cast<finder::qt::LoginDialog*>(modal);
            ASSERT_NE(window, nullptr);
            window->userEdit()->setText(user);
            window->passwordEdit()->setText(password);
            window->rememberBox()->setChecked(remember);
            QTest::mouseClick(window->okButton(), Qt::LeftButton);
        });
    }
};

TEST_F(LoginDialogTest, MenuItemIsDisabledWithTheReasonWithoutTheExport) {
    // With no credential support in the library, the menu item is disabled and its tooltip gives
    // kLogInUnavailable as the reason.
    library.takesCredentials = false;
    useLogin();
    EXPECT_FALSE(dialog->logInAction()->isEnabled());
    EXPECT_EQ(dialog->logInAction()->toolTip().toStdString(),
              finder::setup::texts::kLogInUnavailable);
}

TEST_F(LoginDialogTest, LogInHandsTheLoginOverKeepsItWhenAskedAndSearchesAgain) {
    useLogin();
    showWithRows();
    ASSERT_TRUE(dialog->logInAction()->isEnabled());
    answerLogin(QStringLiteral("admin"), QStringLiteral("s3cret"), true);
    // trigger runs the login dialog modally, and the scripted answer fills and accepts it, so the
    // password has reached the library by the time trigger returns.
    dialog->logInAction()->trigger();
    EXPECT_EQ(library.lastPassword, "s3cret");
    // "save admin" follows "load" only because remember was passed as true.
    EXPECT_EQ(store.calls, (std::vector<std::string>{"load", "save admin"}));
    // A login starts a second search; the rows are awaited again because the list refills from
    // that search's completion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countCalls("search") == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list().rowCount() == 3; }, 5000));

    // Setup starts from the login.
    clickRow(0);
    // The Setup dialog opens with the user name and password from the login already filled in, and
    // its unread notice stays hidden because this record was fully read.
    whenModal([&](QWidget* modal) {
        auto* user = static_cast<QLineEdit*>(
            dialog->setupDialog()->field(finder::setup::SetupField::UserName));
        auto* password = static_cast<QLineEdit*>(
            dialog->setupDialog()->field(finder::setup::SetupField::Password));
        EXPECT_EQ(user->text(), QStringLiteral("admin"));
        EXPECT_EQ(password->text(), QStringLiteral("s3cret"));
        EXPECT_FALSE(dialog->setupDialog()->unreadNotice()->isVisible());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::mouseClick(button(finder::app::Button::Setup), Qt::LeftButton);
}

TEST_F(LoginDialogTest, SetupOnUnreadSettingsSaysSoAndItsLogInSearchesAgain) {
    auto unread = finder::testing::sampleRecord("Garage 1", "M0", 10);
    // Blanking the mask, the gateway and the RTSP port gives a record whose settings the Setup
    // dialog reports as unread.
    unread.subnetMask = {};
    unread.gateway = {};
    unread.rtspPort = 0;
    library.records.push_back(unread);  // first in model order
    useLogin();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list().rowCount() == 4; }, 5000));
    clickRow(0);
    bool checked = false;
    // answerLogin inside this callback starts a second poll, which catches the login dialog that
    // Setup's Log in button opens on top of Setup.
    whenModal([&](QWidget*) {
        auto& setup = *dialog->setupDialog();
        EXPECT_TRUE(setup.unreadNotice()->isVisible());
        EXPECT_EQ(setup.unreadNotice()->text().toStdString(), finder::setup::texts::kUnreadNotice);
        EXPECT_TRUE(setup.logInButton()->isEnabled());
        EXPECT_TRUE(
            static_cast<common::qt::Ipv4Edit*>(setup.field(finder::setup::SetupField::SubnetMask))
                ->isBlank());
        EXPECT_TRUE(static_cast<QLineEdit*>(setup.field(finder::setup::SetupField::RtspPort))
                        ->text()
                        .isEmpty());
        checked = true;
        answerLogin(QStringLiteral("admin"), QStringLiteral("pw"), false);
        QTest::mouseClick(setup.logInButton(), Qt::LeftButton);
    });
    QTest::mouseClick(button(finder::app::Button::Setup), Qt::LeftButton);
    EXPECT_TRUE(checked);
    // Logging in from Setup closes Setup without writing any setup records and starts a new
    // search.
    EXPECT_FALSE(dialog->setupDialog()->isVisible());
    EXPECT_EQ(library.lastPassword, "pw");
    EXPECT_TRUE(library.setupRecords.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return countCalls("search") == 2; }, 5000));
}

}  // namespace
}  // namespace finder_qt_testing
