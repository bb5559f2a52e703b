#pragma once
// "Search Pinta_Sarn_Tevik": the scanner's main window. It lays out the
// controls, puts texts and states on screen for the presenter, and forwards
// every user action to exactly one presenter handler; what an action does is
// the presenter's business.

#include <QDialog>
#include <functional>
#include <memory>

#include "scanner/app/MainPresenter.h"
#include "scanner/app/MainView.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace scanner::app::qt {

class DeviceListModel;
class HelpPanel;
class DeviceListView;
class Ipv4Edit;
class UserPrompts;

class MainDialog final : public QDialog, public MainView {
    Q_OBJECT
public:
    /// Lays the dialog out and runs the presenter's initialisation, which
    /// starts the receive side through startReceiveThread. The receive side
    /// must be stopped before the dialog is destroyed.
    MainDialog(net::DeviceTable& table, net::CommandChannel& channel,
               std::function<bool()> startReceiveThread, UserPrompts& prompts,
               QWidget* parent = nullptr);
    ~MainDialog() override;

    // MainView
    void setText(Control control, const std::string& text) override;
    std::string text(Control control) const override;
    bool holdsEightBitText(Control field) const override;
    void setAddress(Control field, const common::Ipv4& address) override;
    void clearAddress(Control field) override;
    common::Ipv4 address(Control field) const override;
    void setEnabled(Control control, bool enabled) override;
    void setVisible(Control control, bool visible) override;
    void setChecked(Control radio, bool checked) override;
    bool isChecked(Control radio) const override;
    int listWidth() const override;
    void setColumns(int width0, int width1, int width2) override;
    void showValidationError(Control field, const std::string& message) override;
    void showMessage(const std::string& text, const std::string& caption) override;
    bool askOkCancel(const std::string& text, const std::string& caption) override;
    void showAbout() override;
    void openUrl(const std::string& url) override;
    void close() override;

    // The widgets, for tests that drive them.
    QWidget* control(Control control) const;
    Ipv4Edit* addressField(Control field) const;
    DeviceListView* deviceList() const { return m_list; }
    DeviceListModel* listModel() const { return m_model; }
    QAction* aboutAction() const { return m_aboutAction; }

    void setVisible(bool visible) override;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void createControls();
    void applyFonts();
    void connectSignals();
    void setTabOrder();
    /// Runs one presenter handler, then shows what it did to the rows.
    void forward(const std::function<void(MainPresenter&)>& handler);

    UserPrompts& m_prompts;
    std::unique_ptr<MainPresenter> m_presenter;

    QLabel* m_listTitle = nullptr;
    DeviceListView* m_list = nullptr;
    DeviceListModel* m_model = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_exit = nullptr;
    QFrame* m_helpFrame = nullptr;
    HelpPanel* m_help = nullptr;
    QFrame* m_settingsFrame = nullptr;
    QLabel* m_modeLabel = nullptr;
    QRadioButton* m_static = nullptr;
    QRadioButton* m_dhcp = nullptr;
    QLabel* m_addressLabel = nullptr;
    Ipv4Edit* m_ip = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_port = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_maskLabel = nullptr;
    Ipv4Edit* m_mask = nullptr;
    QLabel* m_dns1Label = nullptr;
    Ipv4Edit* m_dns1 = nullptr;
    QLabel* m_macLabel = nullptr;
    QLineEdit* m_mac = nullptr;
    QLabel* m_gatewayLabel = nullptr;
    Ipv4Edit* m_gateway = nullptr;
    QLabel* m_dns2Label = nullptr;
    Ipv4Edit* m_dns2 = nullptr;
    QMenu* m_windowMenu = nullptr;
    QAction* m_aboutAction = nullptr;
};

}  // namespace scanner::app::qt
