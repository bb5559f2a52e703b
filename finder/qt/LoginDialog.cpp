/*
 * Builds a modal login form and returns its contents as a LoginForm. askLogin fills a fresh
 * dialog, runs it, and takes the form before it checks the answer, so both edits end up empty on
 * OK and on Cancel alike. takeText converts an edit's text to UTF-8, fills the QString it read
 * with zeros and clears the edit. Login messages go through the owner's prompts with an empty
 * second text.
 */
#include "finder/qt/LoginDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/qt/UserPrompts.h"
#include "finder/app/MainTexts.h"
#include "finder/qt/FinderFonts.h"

namespace finder::qt {

using app::LoginForm;
namespace texts = app::texts;

namespace {

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

/// The edit's text; the copy read is overwritten and the edit emptied.
std::string takeText(QLineEdit* edit) {
    QString text = edit->text();
    // The conversion to UTF-8 happens before the local QString is filled with zeros, so the
    // returned text is kept.
    std::string utf8 = text.toStdString();
    text.fill(QChar(0));
    edit->clear();
    return utf8;
}

}  // namespace

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("login"));
    setWindowTitle(fromUtf8(texts::kLoginCaption));
    setModal(true);
    // The font is set before any child is made and before the width is computed from fontMetrics,
    // so both use the dialog face.
    setFont(shellDialogFont());

    auto* intro = new QLabel(fromUtf8(texts::kLoginIntro), this);
    intro->setWordWrap(true);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("user"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(fromUtf8(texts::kLoginRemember), this);
    m_remember->setObjectName(QStringLiteral("remember"));

    // The layout is created without a parent and is owned by the main layout once it is added
    // there.
    auto* fields = new QFormLayout;
    fields->addRow(fromUtf8(texts::kLoginUser), m_user);
    fields->addRow(fromUtf8(texts::kLoginPassword), m_password);
    // An empty label keeps the check box in the field column, in line with the two edits.
    fields->addRow(QString(), m_remember);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(fromUtf8(texts::kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(fromUtf8(texts::kCancel), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // The width is about 48 average characters of the font set above.
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
}

void LoginDialog::fill(const LoginForm& form) {
    // Both strings are read as UTF-8, which matches what takeForm produces.
    m_user->setText(QString::fromStdString(form.login.user));
    m_password->setText(QString::fromStdString(form.login.password));
    m_remember->setChecked(form.remember);
    // With a user name known, the password is what is typed next.
    (form.login.user.empty() ? m_user : m_password)->setFocus();
}

LoginForm LoginDialog::takeForm() {
    LoginForm form;
    form.login.user = takeText(m_user);
    form.login.password = takeText(m_password);
    form.remember = m_remember->isChecked();
    return form;
}

// The dialog lives on the stack with the owner as parent and is destroyed when askLogin returns.
std::optional<LoginForm> LoginWindow::askLogin(const LoginForm& initial) {
    LoginDialog dialog(&m_owner);
    dialog.fill(initial);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    LoginForm answer = dialog.takeForm();
    // On Cancel or close the taken form is discarded, but the edits were already emptied.
    if (!accepted) return std::nullopt;
    return answer;
}

void LoginWindow::showLoginMessage(const std::string& text) {
    m_prompts.message(&m_owner, QString::fromStdString(text), QString());
}

}  // namespace finder::qt
