#include "scanner/app/qt/MainDialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "common/qt/AutoRadioButton.h"
#include "common/qt/DialogUnits.h"
#include "common/qt/EightBitText.h"
#include "common/qt/Ipv4Edit.h"
#include "common/qt/UserPrompts.h"
#include "common/qt/VisibleFrames.h"
#include "scanner/app/ModifyLogic.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/qt/AboutBox.h"
#include "scanner/app/qt/DeviceListModel.h"
#include "scanner/app/qt/DeviceListView.h"
#include "scanner/app/qt/Fonts.h"
#include "scanner/app/qt/HelpPanel.h"
#include "scanner/app/qt/MainDialogView.h"

namespace scanner::app::qt {

namespace {

using common::qt::AutoRadioButton;
using common::qt::DialogUnits;
using common::qt::fromEightBit;
using common::qt::Ipv4Edit;
using common::qt::toEightBit;
using common::qt::UserPrompts;

QLabel* makeLabel(QWidget* parent, const QRect& rect) {
    auto* label = new QLabel(parent);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* makeGroupFrame(QWidget* parent, QRect rect) {
    // Without a title the frame fills its rectangle: there is no caption to
    // make room for, and a frame shifted by half a text line sat visibly low.
    // Drawn by the frame itself: flat styles draw no box frame at all.
    auto* frame = new common::qt::EtchedFrame(parent);
    frame->setGeometry(rect);
    frame->lower();
    return frame;
}

QLineEdit* makeEdit(QWidget* parent, const QRect& rect) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

}  // namespace

MainDialog::MainDialog(net::DeviceTable& table, net::CommandChannel& channel,
                       std::function<bool()> startReceiveThread, UserPrompts& prompts,
                       QWidget* parent)
    : QDialog(parent), m_prompts(prompts) {
    const UiTexts& texts = uiTexts();
    setWindowTitle(fromEightBit(texts.windowTitle));
    // Caption, window menu and minimise box; no maximise box; a window of
    // its own in the task bar.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(brevikIcon());
    setFont(dialogFont());
    setSizeGripEnabled(false);

    m_model = new DeviceListModel(table, this);
    m_model->setColumnTitles(fromEightBit(texts.nameColumn), fromEightBit(texts.addressColumn));
    createControls();
    applyFonts();
    setTabOrder();
    connectSignals();

    m_windowMenu = new QMenu(this);
    QAction* minimise = m_windowMenu->addAction(tr("Mi&nimize"));
    connect(minimise, &QAction::triggered, this, &QWidget::showMinimized);
    QAction* closeAction = m_windowMenu->addAction(tr("&Close"));
    connect(closeAction, &QAction::triggered, this, [this] { close(); });
    m_windowMenu->addSeparator();
    m_saveCsvAction = m_windowMenu->addAction(tr("&Save list as CSV\u2026"));
    connect(m_saveCsvAction, &QAction::triggered, this,
            [this] { forward([](MainPresenter& p) { p.onSaveListAsCsv(); }); });
    if (!texts.aboutMenu.empty()) {
        m_windowMenu->addSeparator();
        m_aboutAction = m_windowMenu->addAction(fromEightBit(texts.aboutMenu));
        connect(m_aboutAction, &QAction::triggered, this,
                [this] { forward([](MainPresenter& p) { p.onAbout(); }); });
    }

    m_view = std::make_unique<View>(*this);
    m_presenter =
        std::make_unique<MainPresenter>(*m_view, table, channel, std::move(startReceiveThread));
    forward([](MainPresenter& p) { p.onInitDialog(); });
    nameFieldsAfterLabels();  // the labels have their texts now
    fitToStyle();
    m_ip->setFocus(Qt::OtherFocusReason);
}

MainDialog::~MainDialog() = default;

MainView& MainDialog::view() const {
    return *m_view;
}

void MainDialog::createControls() {
    const DialogUnits units(font());
    setFixedSize(units.size(383, 310));
    m_helpFrame = makeGroupFrame(this, units.rect(225, 58, 153, 143));
    m_settingsFrame = makeGroupFrame(this, units.rect(7, 206, 371, 95));

    m_listTitle = makeLabel(this, units.rect(7, 13, 80, 10));
    m_list = new DeviceListView(this);
    m_list->setGeometry(units.rect(7, 28, 214, 173));
    m_list->setModel(m_model);

    m_search = new QPushButton(this);
    m_search->setGeometry(units.rect(225, 28, 45, 20));
    m_modify = new QPushButton(this);
    m_modify->setGeometry(units.rect(279, 29, 45, 20));
    m_exit = new QPushButton(this);
    m_exit->setGeometry(units.rect(333, 29, 45, 20));

    m_help = new HelpPanel(this);
    m_help->setGeometry(units.rect(228, 73, 145, 113));
    QPalette helpPalette = m_help->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        helpPalette.setColor(group, QPalette::WindowText, QColor(1, 175, 171));
    m_help->setPalette(helpPalette);

    m_modeLabel = makeLabel(this, units.rect(12, 225, 42, 8));
    m_static = new AutoRadioButton(this);
    m_static->setGeometry(units.rect(62, 220, 37, 19));
    m_dhcp = new AutoRadioButton(this);
    m_dhcp->setGeometry(units.rect(101, 224, 30, 12));
    for (QRadioButton* radio : {m_static, m_dhcp}) radio->setAutoExclusive(false);

    m_addressLabel = makeLabel(this, units.rect(141, 226, 45, 8));
    m_ip = new Ipv4Edit(this);
    m_ip->setGeometry(units.rect(189, 223, 71, 14));
    m_portLabel = makeLabel(this, units.rect(265, 226, 27, 10));
    m_port = makeEdit(this, units.rect(298, 222, 72, 16));
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));

    m_nameLabel = makeLabel(this, units.rect(12, 253, 47, 8));
    m_name = makeEdit(this, units.rect(60, 250, 79, 14));
    m_name->setMaxLength(static_cast<int>(kMaxNameLength));
    m_maskLabel = makeLabel(this, units.rect(142, 253, 44, 8));
    m_mask = new Ipv4Edit(this);
    m_mask->setGeometry(units.rect(189, 250, 71, 14));
    m_dns1Label = makeLabel(this, units.rect(265, 254, 29, 8));
    m_dns1 = new Ipv4Edit(this);
    m_dns1->setGeometry(units.rect(298, 250, 72, 14));

    m_macLabel = makeLabel(this, units.rect(13, 278, 46, 12));
    m_mac = makeEdit(this, units.rect(60, 275, 79, 14));
    m_mac->setReadOnly(true);
    m_mac->setFrame(false);
    // Read-only text sits on the dialog's own grey, as a static text would.
    QPalette macPalette = m_mac->palette();
    macPalette.setBrush(QPalette::Base, macPalette.brush(QPalette::Window));
    m_mac->setPalette(macPalette);
    m_gatewayLabel = makeLabel(this, units.rect(142, 279, 36, 11));
    m_gateway = new Ipv4Edit(this);
    m_gateway->setGeometry(units.rect(189, 277, 71, 14));
    m_dns2Label = makeLabel(this, units.rect(265, 279, 30, 8));
    m_dns2 = new Ipv4Edit(this);
    m_dns2->setGeometry(units.rect(298, 276, 72, 14));
    m_mac->setProperty("widestText", QStringLiteral("00:00:00:00:00:00"));

    // Where the dialog units put each control that shows text; fitToStyle()
    // grows them from there.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_listTitle, m_search,       m_modify,  m_exit,      m_modeLabel, m_static,
             m_dhcp,      m_addressLabel, m_ip,      m_portLabel, m_port,      m_nameLabel,
             m_name,      m_maskLabel,    m_mask,    m_dns1Label, m_dns1,      m_macLabel,
             m_mac,       m_gatewayLabel, m_gateway, m_dns2Label, m_dns2})
        m_placed.emplace_back(widget, widget->geometry());
}

void MainDialog::fitToStyle() {
    // A style with wider margins or bigger indicators (or fonts wider than
    // the ones the units were measured for) needs more room than the units
    // give: each control takes the larger of the two.
    for (const auto& [widget, rect] : m_placed)
        widget->setGeometry(common::qt::fittedRect(*widget, rect));
    // Then, along each row of settings, a control that a wider text before it
    // would run into moves right; a field gives back from its own width what
    // it does not need, so that the row keeps its right edge where it can.
    constexpr int kGap = 2;
    const std::initializer_list<std::initializer_list<QWidget*>> rows{
        {m_modeLabel, m_static, m_dhcp, m_addressLabel, m_ip, m_portLabel, m_port},
        {m_nameLabel, m_name, m_maskLabel, m_mask, m_dns1Label, m_dns1},
        {m_macLabel, m_mac, m_gatewayLabel, m_gateway, m_dns2Label, m_dns2}};
    for (const auto& row : rows) {
        int end = 0;  // where the text or control before ends
        for (QWidget* widget : row) {
            QRect place = widget->geometry();
            const int shift = end + kGap - place.left();
            if (shift > 0) {
                const int spare = place.width() - common::qt::styleNeeds(*widget).width();
                const bool field =
                    !qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget);
                place.moveLeft(place.left() + shift);
                if (field && spare > 0) place.setWidth(place.width() - std::min(spare, shift));
                widget->setGeometry(place);
            }
            // A label's box may reach past its text: only the text counts.
            const auto* label = qobject_cast<QLabel*>(widget);
            end = label ? place.left() + common::qt::styleNeeds(*label).width() : place.right() + 1;
        }
    }
}

void MainDialog::applyFonts() {
    m_help->setFont(arialFont(10));
    const QFont arial9 = arialFont(9);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_modeLabel, m_listTitle,    m_static,    m_dhcp,      m_nameLabel, m_addressLabel,
             m_maskLabel, m_gatewayLabel, m_dns1Label, m_dns2Label, m_portLabel, m_macLabel,
             m_search,    m_modify,       m_exit,      m_ip,        m_mask,      m_gateway,
             m_port,      m_dns2,         m_dns1})
        widget->setFont(arial9);
    // The device-name and MAC fields keep the dialog's own font.
    const QFont list = deviceListFont();
    m_list->setFont(list);
    m_list->horizontalHeader()->setFont(list);
    const int rowHeight = QFontMetrics(list).height() + 2;
    m_list->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_list->horizontalHeader()->setFixedHeight(rowHeight + 6);
}

void MainDialog::setTabOrder() {
    // The list, the buttons beside it, then the settings row by row as they
    // are read. Every control is a stop, the read-only MAC too (to copy it).
    const std::initializer_list<QWidget*> order{m_list, m_search, m_modify,  m_exit, m_static,
                                                m_dhcp, m_ip,     m_port,    m_name, m_mask,
                                                m_dns1, m_mac,    m_gateway, m_dns2};
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void MainDialog::connectSignals() {
    const auto on = [this](auto handler) {
        return [this, handler] { forward([handler](MainPresenter& p) { (p.*handler)(); }); };
    };
    connect(m_search, &QPushButton::clicked, this, on(&MainPresenter::onSearch));
    connect(m_modify, &QPushButton::clicked, this, on(&MainPresenter::onModify));
    connect(m_exit, &QPushButton::clicked, this, on(&MainPresenter::onExit));
    connect(m_static, &QRadioButton::clicked, this, on(&MainPresenter::onStaticClicked));
    connect(m_dhcp, &QRadioButton::clicked, this, on(&MainPresenter::onDhcpClicked));
    connect(m_list, &DeviceListView::doubleClickedAnywhere, this,
            on(&MainPresenter::onDoubleClick));
    connect(m_list, &DeviceListView::leftClicked, this, [this](int row) {
        std::optional<std::string> number = m_model->numberText(row);
        forward([&number](MainPresenter& p) { p.onListClick(std::move(number)); });
    });
    connect(m_list, &DeviceListView::keyboardMoved, this, [this](int row) {
        std::optional<std::string> number = m_model->numberText(row);
        forward([&number](MainPresenter& p) { p.onListClick(std::move(number)); });
    });
    // Enter on a row opens its page, as a double-click does.
    connect(m_list, &DeviceListView::enterPressed, this, on(&MainPresenter::onDoubleClick));
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        forward([column](MainPresenter& p) { p.onHeaderClick(column); });
    });
    // The list is where users look for About and "Save list as CSV…".
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_windowMenu->exec(m_list->viewport()->mapToGlobal(at)); });
}

void MainDialog::nameFieldsAfterLabels() {
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {m_addressLabel, m_ip},      {m_portLabel, m_port}, {m_nameLabel, m_name},
        {m_maskLabel, m_mask},       {m_dns1Label, m_dns1}, {m_macLabel, m_mac},
        {m_gatewayLabel, m_gateway}, {m_dns2Label, m_dns2}};
    for (const auto& [label, field] : pairs) {
        label->setBuddy(field);  // names the plain edits; the address fields name themselves
        if (auto* address = qobject_cast<Ipv4Edit*>(field)) address->takeNameFrom(*label);
    }
}

void MainDialog::forward(const std::function<void(MainPresenter&)>& handler) {
    if (!m_presenter) return;
    handler(*m_presenter);
    // Rows the handler changed (cleared, reordered) show at once rather than
    // at the next turn of the event loop.
    m_model->drain();
}

void MainDialog::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Qt makes the first button after the focus the default one when the
    // dialog shows. This dialog has none: Enter in a field is the dialog's
    // own Enter, and only a button that has the focus is pressed by it.
    if (visible)
        for (QPushButton* button : {m_search, m_modify, m_exit}) button->setDefault(false);
}

void MainDialog::reject() {
    // Esc and the close box end up here: both are Exit.
    forward([](MainPresenter& p) { p.onExit(); });
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        // Enter on a button presses it; anywhere else it is the dialog's Enter.
        if (!qobject_cast<QPushButton*>(focusWidget())) {
            forward([](MainPresenter& p) { p.onEnter(); });
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The dialog's background menu stands in for the window menu, which
    // desktops here do not let a program extend.
    m_windowMenu->exec(event->globalPos());
    event->accept();
}

QWidget* MainDialog::control(Control control) const {
    switch (control) {
        case Control::ListTitle:
            return m_listTitle;
        case Control::ModeLabel:
            return m_modeLabel;
        case Control::NameLabel:
            return m_nameLabel;
        case Control::AddressLabel:
            return m_addressLabel;
        case Control::MaskLabel:
            return m_maskLabel;
        case Control::GatewayLabel:
            return m_gatewayLabel;
        case Control::Dns1Label:
            return m_dns1Label;
        case Control::Dns2Label:
            return m_dns2Label;
        case Control::PortLabel:
            return m_portLabel;
        case Control::MacLabel:
            return m_macLabel;
        case Control::StaticRadio:
            return m_static;
        case Control::DhcpRadio:
            return m_dhcp;
        case Control::SearchButton:
            return m_search;
        case Control::ModifyButton:
            return m_modify;
        case Control::ExitButton:
            return m_exit;
        case Control::HelpPanel:
            return m_help;
        case Control::DeviceName:
            return m_name;
        case Control::MacAddress:
            return m_mac;
        case Control::HttpPort:
            return m_port;
        case Control::IpAddress:
            return m_ip;
        case Control::SubnetMask:
            return m_mask;
        case Control::Gateway:
            return m_gateway;
        case Control::Dns1:
            return m_dns1;
        case Control::Dns2:
            return m_dns2;
        case Control::DeviceList:
            return m_list;
    }
    return nullptr;
}

Ipv4Edit* MainDialog::addressField(Control field) const {
    return isAddressField(field) ? static_cast<Ipv4Edit*>(control(field)) : nullptr;
}

}  // namespace scanner::app::qt
