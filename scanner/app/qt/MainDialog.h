#pragma once
// "Search Pinta_Sarn_Tevik": the scanner's main window. It lays out the
// controls, puts texts and states on screen for the presenter, and forwards
// every user action to exactly one presenter handler; what an action does is
// the presenter's business.

#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "scanner/app/MainPresenter.h"
#include "scanner/app/MainView.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace common::qt {
class Ipv4Edit;
class UserPrompts;
}  // namespace common::qt

namespace scanner::app::qt {

class DeviceListModel;
class HelpPanel;
class DeviceListView;

class MainDialog final : public QDialog {
    Q_OBJECT
public:
    /// Lays the dialog out and runs the presenter's initialisation, which
    /// starts the receive side through startReceiveThread. The receive side
    /// must be stopped before the dialog is destroyed.
    MainDialog(net::DeviceTable& table, net::CommandChannel& channel,
               std::function<bool()> startReceiveThread, common::qt::UserPrompts& prompts,
               QWidget* parent = nullptr);
    ~MainDialog() override;

    /// What the presenter sees of this dialog.
    MainView& view() const;

    // The widgets, for tests that drive them.
    QWidget* control(Control control) const;
    common::qt::Ipv4Edit* addressField(Control field) const;
    DeviceListView* deviceList() const { return m_list; }
    DeviceListModel* listModel() const { return m_model; }
    QAction* aboutAction() const { return m_aboutAction; }
    QAction* saveCsvAction() const { return m_saveCsvAction; }

    void setVisible(bool visible) override;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// The adapter the presenter talks to; it owns no state of its own.
    class View;

    void createControls();
    void applyFonts();
    void connectSignals();
    void setTabOrder();
    void nameFieldsAfterLabels();
    void fitToStyle();
    /// Runs one presenter handler, then shows what it did to the rows.
    void forward(const std::function<void(MainPresenter&)>& handler);

    common::qt::UserPrompts& m_prompts;
    std::unique_ptr<View> m_view;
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
    common::qt::Ipv4Edit* m_ip = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_port = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_maskLabel = nullptr;
    common::qt::Ipv4Edit* m_mask = nullptr;
    QLabel* m_dns1Label = nullptr;
    common::qt::Ipv4Edit* m_dns1 = nullptr;
    QLabel* m_macLabel = nullptr;
    QLineEdit* m_mac = nullptr;
    QLabel* m_gatewayLabel = nullptr;
    common::qt::Ipv4Edit* m_gateway = nullptr;
    QLabel* m_dns2Label = nullptr;
    common::qt::Ipv4Edit* m_dns2 = nullptr;
    QMenu* m_windowMenu = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_saveCsvAction = nullptr;
    std::vector<std::pair<QWidget*, QRect>> m_placed;  ///< controls and their dialog-unit places
};

}  // namespace scanner::app::qt
