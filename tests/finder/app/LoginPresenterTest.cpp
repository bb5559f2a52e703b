/*
 * Checks how LoginPresenter moves a login between a fake keyring (FakeStore), a fake login dialog
 * (FakeLoginView) and a fake search library, and how MainPresenter's login menu item uses it. Each
 * test scripts the dialog through FakeLoginView::answers and seeds the keyring through store.kept
 * or its error fields. It then reads back the calls the library and the store recorded, the
 * presenter's currentLogin, and any messages shown. Tests that need a remembered login call
 * start() before askLogin so that the kept login is loaded first. The parameterised suite runs
 * each kind of dialog answer through the same set of checks.
 */
#include <gtest/gtest.h>

#include <deque>

#include "finder/app/LoginPresenter.h"
#include "finder/app/MainPresenter.h"
#include "finder/app/MainTexts.h"
#include "finder/setup/SetupTexts.h"
#include "tests/finder/support/FakeCredentialStore.h"
#include "tests/finder/support/FakeSearchLibrary.h"

namespace finder::app {
namespace {

using finder::testing::FakeSearchLibrary;
using finder::testing::FakeStore;

// Records each form the dialog was opened with and replays scripted answers in order; once the
// queue is empty, each further askLogin returns nullopt, which the presenter treats as Cancel.
struct FakeLoginView final : LoginView {
    std::vector<LoginForm> shown;  ///< what the dialog was filled with, each time
    // Scripted dialog results, taken from the front; a queued nullopt is a cancel as well.
    std::deque<std::optional<LoginForm>> answers;
    // Every text passed to showLoginMessage, so tests can count the messages and check that none
    // of them carries the password.
    std::vector<std::string> messages;
    std::optional<LoginForm> askLogin(const LoginForm& initial) override {
        shown.push_back(initial);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showLoginMessage(const std::string& text) override { messages.push_back(text); }
};

// Builds the dialog's result from user, password and the remember tick, e.g. form("admin", "pw",
// true) is a login the user wants kept in the keyring.
LoginForm form(const std::string& user, const std::string& password, bool remember) {
    return LoginForm{setup::Login{user, password}, remember};
}

// login is declared after view, store and library, so those members are constructed first and
// already exist when LoginPresenter is given references to them.
class LoginPresenterTest : public ::testing::Test {
protected:
    FakeLoginView view;
    FakeStore store;
    FakeSearchLibrary library;
    LoginPresenter login{view, store, library};
};

// A kept login reaches the library during start(). The later dialog opens filled with that login
// and with remember ticked. With no scripted answer the dialog cancels, so askLogin reports no
// change.
TEST_F(LoginPresenterTest, ARememberedLoginReachesTheLibraryAtStartAndFillsTheDialog) {
    store.kept = setup::Login{"admin", "kept-pw"};
    login.start();
    // The fake logs a credentials call by user name only; the password is checked separately
    // through lastPassword.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"credentials admin"}));
    EXPECT_EQ(library.lastPassword, "kept-pw");
    ASSERT_TRUE(login.currentLogin());
    EXPECT_EQ(login.currentLogin()->user, "admin");
    EXPECT_FALSE(login.askLogin());  // cancelled
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].login.user, "admin");
    EXPECT_EQ(view.shown[0].login.password, "kept-pw");
    EXPECT_TRUE(view.shown[0].remember);
}

// A keyring load error is silent at start: the kept login is not used, the library gets no
// credentials, and the view shows no message.
TEST_F(LoginPresenterTest, AKeyringThatCannotBeAskedStartsWithoutALoginAndWithoutAWord) {
    store.kept = setup::Login{"admin", "kept-pw"};
    store.loadError = "No keyring daemon";
    login.start();
    EXPECT_TRUE(library.calls.empty());
    EXPECT_FALSE(login.currentLogin());
    EXPECT_TRUE(view.messages.empty());
}

// When the library reports that it takes no credentials, start does not query the keyring,
// whyNoLogin gives the unavailable text, and askLogin returns false without opening the dialog.
TEST_F(LoginPresenterTest, ALibraryWithoutTheExportIsNeverOfferedALogin) {
    library.takesCredentials = false;
    store.kept = setup::Login{"admin", "kept-pw"};
    login.start();
    EXPECT_TRUE(store.calls.empty());  // the keyring is not even asked
    EXPECT_EQ(login.whyNoLogin(), std::string(setup::texts::kLogInUnavailable));
    EXPECT_FALSE(login.askLogin());
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(library.calls.empty());
}

// One dialog answer and everything expected after askLogin: its return value, the library and
// keyring calls, the user in use, whether the keyring still holds a login, and how many messages
// were shown.
struct AskCase {
    const char* name;
    bool rememberedBefore;
    std::optional<LoginForm> answer;
    std::string saveError;
    // What askLogin should return; only the Cancel row expects false.
    bool changed;
    std::vector<std::string> libraryCalls;
    std::vector<std::string> storeCalls;
    std::optional<std::string> loginAfter;  ///< the user name in use afterwards
    bool keptAfter;                         ///< something is in the keyring afterwards
    std::size_t messages;
};

class LoginAskTest : public LoginPresenterTest, public ::testing::WithParamInterface<AskCase> {};

// With rememberedBefore set, start() first loads the kept "old" login; the call logs are cleared
// afterwards so that only askLogin's own calls are compared.
TEST_P(LoginAskTest, TheAnswerGoesToTheLibraryAndOnlyARememberedOneToTheKeyring) {
    const AskCase& c = GetParam();
    if (c.rememberedBefore) {
        store.kept = setup::Login{"old", "old-pw"};
        login.start();
    }
    library.calls.clear();
    store.calls.clear();
    // In these rows a non-empty saveError makes the save fail, leaving the keyring empty and
    // adding one message; an empty saveError lets the save keep the login.
    store.saveError = c.saveError;
    view.answers.push_back(c.answer);
    EXPECT_EQ(login.askLogin(), c.changed);
    EXPECT_EQ(library.calls, c.libraryCalls);
    EXPECT_EQ(store.calls, c.storeCalls);
    const auto now = login.currentLogin();
    // Maps the optional login to its user name, so that no login compares equal to a nullopt
    // loginAfter.
    EXPECT_EQ(now ? std::optional(now->user) : std::nullopt, c.loginAfter);
    EXPECT_EQ(store.kept.has_value(), c.keptAfter);
    EXPECT_EQ(view.messages.size(), c.messages);
}

// Each row traces one branch of the keyring rule. A ticked answer is saved. An unticked answer
// over a remembered login makes the keyring forget it. An empty user sends empty credentials and
// also forgets. A refused save still leaves the login in use and shows one message. The lambda
// names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Answers, LoginAskTest,
    ::testing::Values(AskCase{"Cancel", true, std::nullopt, "", false, {}, {}, "old", true, 0},
                      AskCase{"ForThisRunOnly",
                              false,
                              form("admin", "pw", false),
                              "",
                              true,
                              {"credentials admin"},
                              {},
                              "admin",
                              false,
                              0},
                      AskCase{"Remembered",
                              false,
                              form("admin", "pw", true),
                              "",
                              true,
                              {"credentials admin"},
                              {"save admin"},
                              "admin",
                              true,
                              0},
                      AskCase{"UntickedForgetsTheRememberedOne",
                              true,
                              form("admin", "pw", false),
                              "",
                              true,
                              {"credentials admin"},
                              {"forget"},
                              "admin",
                              false,
                              0},
                      AskCase{"EmptyUserLogsOutEverywhere",
                              true,
                              form("", "", true),
                              "",
                              true,
                              {"credentials "},
                              {"forget"},
                              std::nullopt,
                              false,
                              0},
                      AskCase{"KeyringRefusesButTheLoginIsUsed",
                              false,
                              form("admin", "pw", true),
                              "The keyring is locked",
                              true,
                              {"credentials admin"},
                              {"save admin"},
                              "admin",
                              false,
                              1}),
    [](const auto& info) { return std::string(info.param.name); });

// The message for a refused save is built by texts::keyringNotKept from the keyring's own reason,
// and no message may contain the typed password "pw".
TEST_F(LoginPresenterTest, TheKeyringsReasonIsShownWhenItDoesNotKeepTheLogin) {
    store.saveError = "The keyring is locked";
    view.answers.push_back(form("admin", "pw", true));
    login.askLogin();
    EXPECT_EQ(view.messages,
              (std::vector<std::string>{texts::keyringNotKept("The keyring is locked")}));
    // Searches every shown message for the password text; npos means it does not appear.
    for (const auto& m : view.messages) EXPECT_EQ(m.find("pw"), std::string::npos);
}

// The main window's menu item over the login.
struct MenuView final : MainView {
    // Only setLogInAvailable leaves a trace: "login on", or "login off: " followed by the reason.
    std::vector<std::string> events;
    void setEnabled(Button, bool) override {}
    void deleteAllRows() override {}
    void addRow(const std::array<std::string, 5>&) override {}
    std::optional<std::size_t> selectedRow() const override { return std::nullopt; }
    void showError(const std::string&, const std::string&) override {}
    bool askOkCancel(const std::string&, const std::string&) override { return false; }
    void showAbout() override {}
    void setLogInAvailable(bool available, const std::string& whyNot) override {
        events.push_back(available ? "login on" : "login off: " + whyNot);
    }
    void openUrl(const std::string&) override {}
    void close() override {}
};
// A progress view whose modal run returns at once.
struct NoProgress final : setup::ProgressView {
    void runModal() override {}
    void end() override {}
};
// A setup launcher that opens nothing and never calls back into its owner.
struct NoSetup final : setup::SetupLauncher {
    void doModalForDevice(kovra::RecordFields&, setup::CStatusCallBack2&) override {}
};

// Before setLoginSession the menu item does nothing. Attaching the session enables the item. A
// cancelled dialog sends nothing. Only a new login is followed by a fresh search, which
// completeSearchAtOnce finishes inside the same call.
TEST_F(LoginPresenterTest, MenuItemSearchesAgainOnlyAfterANewLogin) {
    MenuView mainView;
    NoProgress progress;
    NoSetup setup;
    library.completeSearchAtOnce = true;
    MainPresenter main{mainView, progress, library, setup};
    main.onLogIn();  // no login session yet: nothing
    main.setLoginSession(&login);
    EXPECT_EQ(mainView.events, (std::vector<std::string>{"login on"}));
    main.onLogIn();  // cancelled
    EXPECT_TRUE(library.calls.empty());
    view.answers.push_back(form("admin", "pw", false));
    main.onLogIn();
    EXPECT_EQ(library.calls,
              (std::vector<std::string>{"credentials admin", "duration 8000", "search"}));
}

// For a library without the credentials export, setLoginSession disables the item and passes
// kLogInUnavailable as the reason.
TEST_F(LoginPresenterTest, MenuItemIsDisabledWithTheReasonForALibraryWithoutTheExport) {
    MenuView mainView;
    NoProgress progress;
    NoSetup setup;
    library.takesCredentials = false;
    MainPresenter main{mainView, progress, library, setup};
    main.setLoginSession(&login);
    EXPECT_EQ(mainView.events, (std::vector<std::string>{std::string("login off: ") +
                                                         setup::texts::kLogInUnavailable}));
}

}  // namespace
}  // namespace finder::app
