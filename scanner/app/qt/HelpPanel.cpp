/*
 * Draws the label's text itself instead of leaving it to QLabel. Each line becomes a block in a
 * QTextDocument laid out to the contents width, and lines that begin with a number, a dot and a
 * blank get a hanging indent. drawnLine collapses runs of blanks before layout, so text() keeps
 * its blanks while the drawn text wraps where the layout puts it.
 */
#include "scanner/app/qt/HelpPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace scanner::app::qt {

HelpPanel::HelpPanel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QString HelpPanel::drawnLine(const QString& line) {
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString shown = line;
    // Works on a copy: "1.  Click   Search" is drawn as "1. Click Search".
    return shown.replace(blanks, QStringLiteral(" "));
}

void HelpPanel::paintEvent(QPaintEvent*) {
    static const QRegularExpression number(QStringLiteral("^\\d+\\. "));
    QTextDocument document;
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
    document.setTextWidth(contentsRect().width());
    QTextCursor cursor(&document);
    const QFontMetricsF metrics(font());
    bool first = true;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        const QString shown = drawnLine(line);
        QTextBlockFormat format;
        // For "12. Scan" the match is "12. ". Its width is used as the left margin and, negated,
        // as the first-line indent, so line one starts at the edge and wrapped lines line up under
        // "Scan".
        if (const auto match = number.match(shown); match.hasMatch()) {
            // A hanging indent: wrapped lines start under the text, not the number.
            const qreal indent = metrics.horizontalAdvance(match.captured());
            format.setLeftMargin(indent);
            format.setTextIndent(-indent);
        }
        // A new document already holds one empty block. The first line reuses it, since inserting
        // a block there would leave a blank line at the top.
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        first = false;
        cursor.insertText(shown);
    }

    QPainter painter(this);
    painter.translate(contentsRect().topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document draws in the Text role, so it is given the label's WindowText colour.
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    document.documentLayout()->draw(&painter, context);
}

}  // namespace scanner::app::qt
