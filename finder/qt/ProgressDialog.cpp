#include "finder/qt/ProgressDialog.h"

#include <QKeyEvent>
#include <QLabel>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "finder/qt/FinderFonts.h"
#include "finder/setup/SetupTexts.h"

namespace finder::qt {

using common::qt::DialogUnits;

ProgressDialog::ProgressDialog(QWidget* blocked)
    : QDialog(blocked, Qt::Dialog | Qt::FramelessWindowHint), m_blocked(blocked) {
    setModal(true);
    setObjectName(QStringLiteral("progress"));
    const DialogUnits units(shellDialogFont());
    setFixedSize(units.size(180, 28));
    m_label = new QLabel(QString::fromUtf8(setup::texts::kProcessing), this);
    m_label->setObjectName(QStringLiteral("processing"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setGeometry(units.x(3), 0, units.x(179) - units.x(3), height());
    // A frame drawn by the window itself: without a caption bar the window
    // would otherwise melt into the dialog behind it.
    setStyleSheet(QStringLiteral("QDialog#progress { border: 1px solid palette(shadow); }"));
}

void ProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Enter dismisses the display like Escape does; neither cancels the request.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProgressDialog::View::runModal() {
    // The font is made afresh at every opening.
    m_dialog.m_label->setFont(progressFont());
    if (QWidget* over = m_dialog.m_blocked ? m_dialog.m_blocked->window() : nullptr)
        m_dialog.move(over->geometry().center() - m_dialog.rect().center());
    m_dialog.exec();
}

void ProgressDialog::View::end() {
    if (m_dialog.isVisible()) m_dialog.accept();
}

}  // namespace finder::qt
