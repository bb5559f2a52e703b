/*
 * Builds the Setup window and connects it to the presenter, which makes every decision. The
 * constructor lays out four group boxes of labelled inputs plus Modify and Exit, then adds the
 * unread-settings notice beside Modify. Only after that does it create the progress dialog, the
 * View and the presenter, so the presenter starts with every widget in place. Clicks, Escape, the
 * close box (through reject) and OK (through accept) all go to the presenter. The View reaches
 * widgets through m_fields, which layOut fills, so each View call depends on layOut having run.
 */
#include "finder/setup/qt/SetupDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "common/qt/UserPrompts.h"
#include "common/qt/VisibleFrames.h"
#include "finder/qt/FinderFonts.h"
#include "finder/qt/ProgressDialog.h"
#include "finder/setup/SetupTexts.h"

namespace finder::setup::qt {

using common::qt::DialogUnits;
using common::qt::Ipv4Edit;

using setup::SetupField;

namespace {

// Decides which rows get an Ipv4Edit and which get a QLineEdit; the View's edit and address4 casts
// rely on the same split, so a field moved here must also move between the text and address calls.
bool isAddress(SetupField f) {
    return f == SetupField::IpAddress || f == SetupField::SubnetMask || f == SetupField::Gateway ||
           f == SetupField::Dns1 || f == SetupField::Dns2;
}

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

class SetupDialog::View final : public setup::SetupView {
public:
    explicit View(SetupDialog& dialog) : m_dialog(dialog) {}

    void setText(SetupField field, const std::string& text) override {
        edit(field)->setText(QString::fromStdString(text));
    }
    std::string text(SetupField field) const override { return edit(field)->text().toStdString(); }
    void setAddress(SetupField field, const common::Ipv4& address) override {
        address4(field)->setAddress(address);
    }
    void clearAddress(SetupField field) override { address4(field)->clear(); }
    common::Ipv4 address(SetupField field) const override { return address4(field)->address(); }
    void setModifyEnabled(bool enabled) override { m_dialog.m_modify->setEnabled(enabled); }
    void showUnreadNotice(bool shown, const std::optional<std::string>& loginWhyNot) override {
        m_dialog.m_unreadNotice->setVisible(shown);
        m_dialog.m_logIn->setVisible(shown);
        m_dialog.m_logIn->setEnabled(!loginWhyNot);
        // The tooltip is cleared whenever login is allowed, so a reason shown for an earlier
        // device does not stay on an enabled button.
        m_dialog.m_logIn->setToolTip(loginWhyNot ? QString::fromStdString(*loginWhyNot)
                                                 : QString());
    }
    void showMessage(const std::string& text) override {
        m_dialog.m_prompts.message(&m_dialog, QString::fromStdString(text), QString());
    }
    // Centres over the owner's window. For example, an owner window centred at (500,400) and a
    // 400×300 dialog, whose rect centre is (199,149), moves the dialog's top-left to (301,251).
    void runModal() override {
        if (QWidget* owner = m_dialog.parentWidget())
            m_dialog.move(owner->window()->geometry().center() - m_dialog.rect().center());
        // Modify gets focus before exec, so an immediate Enter presses Modify and not the first
        // edit's neighbour.
        m_dialog.m_modify->setFocus();
        m_dialog.exec();
    }
    // Calls done directly, not reject, because reject would hand the cancel straight back to the
    // presenter.
    void end() override { m_dialog.done(QDialog::Rejected); }

private:
    // The static_cast relies on layOut's isAddress choice; at() throws for a field that has no
    // row.
    QLineEdit* edit(SetupField field) const {
        return static_cast<QLineEdit*>(m_dialog.m_fields.at(field));
    }
    Ipv4Edit* address4(SetupField field) const {
        return static_cast<Ipv4Edit*>(m_dialog.m_fields.at(field));
    }
    SetupDialog& m_dialog;
};

SetupDialog::SetupDialog(binding::SearchLibrary& library, common::qt::UserPrompts& prompts,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("setup"));
    setWindowTitle(fromUtf8(setup::texts::kCaption));
    setModal(true);
    setFont(finder::qt::shellDialogFont());
    layOut();
    addUnreadNotice();
    m_progress = new finder::qt::ProgressDialog(this);
    m_view = std::make_unique<View>(*this);
    m_presenter = std::make_unique<setup::SetupPresenter>(*m_view, m_progress->view(), library);
    // Connections are made only now that m_presenter exists, since each lambda dereferences it.
    connect(m_modify, &QPushButton::clicked, this, [this] { m_presenter->onModify(); });
    connect(m_exit, &QPushButton::clicked, this, [this] { m_presenter->onCancel(); });
    connect(m_logIn, &QPushButton::clicked, this, [this] { m_presenter->onLogIn(); });
}

SetupDialog::~SetupDialog() = default;

// Overridden so Escape and the close box do not close the window themselves; the presenter ends
// the dialog through View::end when it decides to.
void SetupDialog::reject() {
    m_presenter->onCancel();
}

void SetupDialog::accept() {
    m_presenter->onOk();
}

void SetupDialog::layOut() {
    const DialogUnits units(font());
    setFixedSize(units.size(262, 297));

    struct Row {
        SetupField field;
        const char* label;
    };
    struct Group {
        const char* title;
        std::vector<Row> rows;
    };
    const Group groups[] = {
        {setup::texts::kAuthenticationGroup,
         {{SetupField::UserName, setup::texts::kUserNameLabel},
          {SetupField::Password, setup::texts::kPasswordLabel}}},
        {setup::texts::kBasicGroup,
         {{SetupField::DeviceName, setup::texts::kDeviceNameLabel},
          {SetupField::DeviceLocation, setup::texts::kDeviceLocationLabel},
          {SetupField::HttpPort, setup::texts::kHttpPortLabel},
          {SetupField::RtspPort, setup::texts::kRtspPortLabel}}},
        {setup::texts::kNetworkGroup,
         {{SetupField::IpAddress, setup::texts::kIpAddressLabel},
          {SetupField::SubnetMask, setup::texts::kSubnetMaskLabel},
          {SetupField::Gateway, setup::texts::kGatewayLabel}}},
        {setup::texts::kDnsGroup,
         {{SetupField::Dns1, setup::texts::kDns1Label},
          {SetupField::Dns2, setup::texts::kDns2Label}}},
    };

    // Dialog units: 7 from the edges, rows 17 apart, labels on the left, inputs
    // from 104. A style whose edits need more height than the units give
    // (Adwaita's are 36 pixels) moves every row below down by the difference,
    // and the window grows by the sum; under a style that fits, nothing moves.
    constexpr int kLeft = 7, kWidth = 248, kRowStep = 17, kGroupTop = 12, kGap = 5;
    int top = 7;
    int extra = 0;  // pixels added so far above the current row
    QWidget* previous = nullptr;
    std::vector<QGroupBox*> boxes;
    for (const auto& group : groups) {
        // Box height in dialog units is the title band plus 17 per row plus 2: for two rows, 12 +
        // 34 + 2 = 48; for four rows, 82.
        const int height = kGroupTop + static_cast<int>(group.rows.size()) * kRowStep + 2;
        auto* box = new QGroupBox(fromUtf8(group.title), this);
        // top is kept in dialog units, but style growth is in pixels, so the growth of earlier
        // boxes is added after conversion.
        const int boxTop = units.y(top) + extra;
        int boxExtra = 0;
        int rowTop = kGroupTop;
        for (const auto& row : group.rows) {
            auto* label = new QLabel(fromUtf8(row.label), box);
            QWidget* input = nullptr;
            if (isAddress(row.field)) {
                input = new Ipv4Edit(box);
            } else {
                auto* edit = new QLineEdit(box);
                if (row.field == SetupField::Password) edit->setEchoMode(QLineEdit::Password);
                input = edit;
            }
            const QRect inputRect = units.rect(104, rowTop, 136, 14).translated(0, boxExtra);
            const QSize needed = common::qt::styleNeeds(*input);
            // For example, if 14 units come to 28 pixels and the style needs 36, grow is 8. The
            // input gets 8 pixels taller, its label drops 4 so it stays centred, and every later
            // row in the box drops 8.
            const int grow = std::max(0, needed.height() - inputRect.height());
            input->setGeometry(inputRect.adjusted(0, 0, 0, grow));
            const QRect labelRect =
                units.rect(10, rowTop + 2, 92, 10).translated(0, boxExtra + grow / 2);
            label->setGeometry(common::qt::fittedRect(*label, labelRect));
            label->setBuddy(input);
            if (auto* address = qobject_cast<Ipv4Edit*>(input)) address->takeNameFrom(*label);
            m_fields[row.field] = input;
            // Tab order follows the rows top to bottom across all groups, ending at the last DNS
            // field.
            if (previous) setTabOrder(previous, input);
            previous = input;
            rowTop += kRowStep;
            boxExtra += grow;
        }
        const QRect boxRect = units.rect(kLeft, top, kWidth, height);
        // The box keeps its unit width and x, while its top and height take the pixel growth of
        // the boxes above and of its own rows.
        box->setGeometry(boxRect.x(), boxTop, boxRect.width(), boxRect.height() + boxExtra);
        boxes.push_back(box);
        extra += boxExtra;
        top += height + kGap;
    }
    m_modify = new QPushButton(fromUtf8(setup::texts::kModify), this);
    m_exit = new QPushButton(fromUtf8(setup::texts::kExit), this);
    m_exit->setObjectName(QStringLiteral("exit"));
    m_modify->setObjectName(QStringLiteral("modify"));
    m_modify->setDefault(true);
    // Enter on a focused Exit leaves, as on the platform; elsewhere it presses Modify.
    m_exit->setAutoDefault(true);
    // Both buttons sit 7 units from the bottom-right corner, Exit at x 205 and Modify 4 units
    // further left at x 151, both at y 276. They are shifted down by the total growth so they stay
    // below the last box.
    m_exit->setGeometry(common::qt::fittedRect(
        *m_exit, units.rect(262 - 7 - 50, 297 - 7 - 14, 50, 14).translated(0, extra)));
    m_modify->setGeometry(common::qt::fittedRect(
        *m_modify, units.rect(262 - 7 - 50 - 4 - 50, 297 - 7 - 14, 50, 14).translated(0, extra)));
    // The final size adds the same total growth, so the buttons at the bottom edge are not cut
    // off.
    setFixedSize(units.size(262, 297) + QSize(0, extra));
    for (QGroupBox* box : boxes) common::qt::frameGroupBox(*box);
    // Completes the tab chain: last DNS field, Modify, Exit; addUnreadNotice appends Log in after
    // Exit.
    setTabOrder(previous, m_modify);
    setTabOrder(m_modify, m_exit);
}

void SetupDialog::addUnreadNotice() {
    // One line and a button on Modify's row, left of it: the dialog keeps its
    // size, and the notice shows only for a device whose settings were not read.
    const DialogUnits units(font());
    // Reads Modify's finished geometry, so this must run after layOut.
    const QRect modify = m_modify->geometry();
    const int gap = units.size(4, 0).width();
    m_logIn = new QPushButton(fromUtf8(setup::texts::kLogIn), this);
    m_logIn->setObjectName(QStringLiteral("logIn"));
    // Not auto-default, so focusing Log in does not take the default from Modify and Enter there
    // still presses Modify.
    m_logIn->setAutoDefault(false);
    // Log in is the same size as Modify and sits one 4-unit gap to its left on the same row.
    m_logIn->setGeometry(modify.translated(-(modify.width() + gap), 0));
    m_unreadNotice = new QLabel(fromUtf8(setup::texts::kUnreadNotice), this);
    m_unreadNotice->setObjectName(QStringLiteral("unreadNotice"));
    m_unreadNotice->setToolTip(fromUtf8(setup::texts::kUnreadNoticeTip));
    const int left = units.size(7, 0).width();
    // The notice runs from the 7-unit left margin to one gap before Log in, and takes Modify's
    // height.
    m_unreadNotice->setGeometry(left, modify.top(), m_logIn->x() - gap - left, modify.height());
    // Both start hidden; only the presenter, through showUnreadNotice, shows them.
    m_unreadNotice->hide();
    m_logIn->hide();
    setTabOrder(m_exit, m_logIn);
}

}  // namespace finder::setup::qt
