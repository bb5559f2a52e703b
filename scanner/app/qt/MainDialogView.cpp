/*
 * Adapts the presenter's MainView calls to the dialog's widgets: each call looks the widget up by
 * Control through the dialog's control or addressField and acts according to its Qt type, so a
 * missing widget, or one of a type the call does not handle, is passed over, and a read from it
 * gives an empty or default value. Texts cross between the presenter's std::string and QString
 * through fromEightBit and toEightBit. Messages and questions go through the dialog's UserPrompts,
 * with the dialog as owner everywhere except askOkCancel.
 */
#include "scanner/app/qt/MainDialogView.h"

#include <QAbstractButton>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

#include "common/qt/EightBitText.h"
#include "common/qt/Ipv4Edit.h"
#include "common/qt/UserPrompts.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/qt/DeviceListView.h"

namespace scanner::app::qt {

using common::qt::fromEightBit;
using common::qt::Ipv4Edit;
using common::qt::toEightBit;

// A null widget fails every qobject_cast, so an unknown Control changes nothing.
void MainDialog::View::setText(Control which, const std::string& text) {
    QWidget* widget = m_dialog.control(which);
    const QString value = fromEightBit(text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
        // A label whose text is a little wider than its box shows it whole
        // rather than cut off; the boxes leave room to their right.
        if (!label->wordWrap()) {
            // One pixel of slack beyond the measured advance; for example, text 80 pixels wide in
            // a 75-pixel label resizes it to 81. Labels only ever grow here, never shrink.
            const int needed = label->fontMetrics().horizontalAdvance(value) + 1;
            if (needed > label->width()) label->resize(needed, label->height());
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        // QLineEdit::setText leaves the cursor at the end, so a text longer than the box would
        // show its tail; moving the cursor to 0 shows its start.
        edit->setCursorPosition(0);
    }
}

// True when every character's code is at most 0xFF: "é" (0xE9) passes, "€" (0x20AC) fails. Only
// line edits and labels are read; any other widget, or none, leaves the value empty and so answers
// true.
bool MainDialog::View::holdsEightBitText(Control which) const {
    QString value;
    if (auto* edit = qobject_cast<QLineEdit*>(m_dialog.control(which)))
        value = edit->text();
    else if (auto* label = qobject_cast<QLabel*>(m_dialog.control(which)))
        value = label->text();
    for (QChar c : value)
        if (c.unicode() > 0xFF) return false;
    return true;
}

std::string MainDialog::View::text(Control which) const {
    QWidget* widget = m_dialog.control(which);
    if (auto* label = qobject_cast<QLabel*>(widget)) return toEightBit(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return toEightBit(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return toEightBit(edit->text());
    return {};
}

void MainDialog::View::setAddress(Control field, const common::Ipv4& address) {
    if (Ipv4Edit* edit = m_dialog.addressField(field)) edit->setAddress(address);
}

void MainDialog::View::clearAddress(Control field) {
    if (Ipv4Edit* edit = m_dialog.addressField(field)) edit->clear();
}

common::Ipv4 MainDialog::View::address(Control field) const {
    const Ipv4Edit* edit = m_dialog.addressField(field);
    // A missing address field reads as a default-constructed Ipv4 rather than failing.
    return edit ? edit->address() : common::Ipv4{};
}

void MainDialog::View::setEnabled(Control which, bool enabled) {
    if (QWidget* widget = m_dialog.control(which)) widget->setEnabled(enabled);
}

void MainDialog::View::setVisible(Control which, bool visible) {
    if (QWidget* widget = m_dialog.control(which)) widget->setVisible(visible);
}

void MainDialog::View::setChecked(Control radio, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(m_dialog.control(radio)))
        button->setChecked(checked);
}

bool MainDialog::View::isChecked(Control radio) const {
    const auto* button = qobject_cast<const QAbstractButton*>(m_dialog.control(radio));
    return button && button->isChecked();
}

int MainDialog::View::listWidth() const {
    return m_dialog.m_list->width();
}

// Widths are in pixels and size header sections 0 to 2 only; any further section is left as it is.
void MainDialog::View::setColumns(int width0, int width1, int width2) {
    QHeaderView* header = m_dialog.m_list->horizontalHeader();
    header->resizeSection(0, width0);
    header->resizeSection(1, width1);
    header->resizeSection(2, width2);
}

// The caption is always the application name. Focus moves to the field only after the warning call
// returns, and a line edit's whole text is selected so that typing replaces it.
void MainDialog::View::showValidationError(Control field, const std::string& message) {
    m_dialog.m_prompts.warning(&m_dialog, fromEightBit(message), fromEightBit(uiTexts().appName));
    if (QWidget* widget = m_dialog.control(field)) {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    }
}

void MainDialog::View::showMessage(const std::string& text, const std::string& caption) {
    m_dialog.m_prompts.message(&m_dialog, fromEightBit(text), fromEightBit(caption));
}

bool MainDialog::View::askOkCancel(const std::string& text, const std::string& caption) {
    // The question has no owner window, so it stands on its own.
    return m_dialog.m_prompts.okCancel(nullptr, fromEightBit(text), fromEightBit(caption));
}

void MainDialog::View::showAbout() {
    m_dialog.m_prompts.about(&m_dialog);
}

// An empty path from the prompt, as when the user cancels, becomes nullopt. The suggested name is
// read as UTF-8, unlike other texts here, and the chosen path comes back in the file system's
// encoding through QFile::encodeName.
std::optional<std::string> MainDialog::View::askSavePath(const std::string& suggestedName) {
    const QString path = m_dialog.m_prompts.saveFileName(
        &m_dialog, MainDialog::tr("Save list as CSV"), QString::fromStdString(suggestedName));
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

void MainDialog::View::openUrl(const std::string& url) {
    m_dialog.m_prompts.openUrl(fromEightBit(url));
}

// Calls done directly, so MainDialog's reject override is not run on this path.
void MainDialog::View::close() {
    m_dialog.done(QDialog::Rejected);
}

}  // namespace scanner::app::qt
