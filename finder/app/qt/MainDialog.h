#pragma once
// "Search Orlo Series": the finder's main window. It lays out the controls,
// puts rows and button states on screen for the presenter, and forwards every
// user action to exactly one presenter handler.

#include <QDialog>
#include <memory>

#include "finder/app/MainPresenter.h"
#include "finder/app/MainView.h"
#include "finder/app/qt/DeviceListWidget.h"
#include "finder/binding/SearchLibrary.h"

class QAction;
class QMenuBar;
class QPushButton;

namespace common::qt {
class UserPrompts;
}
namespace finder::qt {
class ProgressDialog;
}
namespace finder::setup::qt {
class SetupDialog;
}

namespace finder::app::qt {

class MainDialog final : public QDialog {
    Q_OBJECT
public:
    MainDialog(binding::SearchLibrary& library, common::qt::UserPrompts& prompts,
               QWidget* parent = nullptr);
    ~MainDialog() override;

    MainPresenter& presenter() { return *m_presenter; }
    /// The login behind the menu's "Log in…" and the Setup dialog's credentials.
    void useLogin(setup::LoginSession& login);

    // The widgets, for tests that drive them.
    QPushButton* button(Button which) const;
    DeviceListWidget* list() const { return m_list; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* logInAction() const { return m_logInAction; }
    finder::qt::ProgressDialog* progress() const { return m_progress; }
    finder::setup::qt::SetupDialog* setupDialog() const { return m_setup; }

public slots:
    /// Escape: the exit question.
    void reject() override;
    /// Enter: nothing.
    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class View;
    void layOut();

    common::qt::UserPrompts& m_prompts;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_logInAction = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_setupButton = nullptr;
    DeviceListWidget* m_list = nullptr;
    finder::qt::ProgressDialog* m_progress = nullptr;
    finder::setup::qt::SetupDialog* m_setup = nullptr;
    bool m_paintSeen = false;
    bool m_closing = false;
    std::unique_ptr<View> m_view;
    std::unique_ptr<MainPresenter> m_presenter;
};

}  // namespace finder::app::qt
