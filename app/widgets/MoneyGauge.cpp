/*
 * Draws a money figure as a rounded dark panel, with the caption in a top strip and the amount
 * below it in large bold monospace digits. sizeHint sizes the panel for a sample amount or the
 * caption, whichever is wider. paintEvent shrinks the digits when the actual text needs more room
 * than the panel has.
 */
#include "MoneyGauge.h"

#include <QPainter>
#include <QPainterPath>

namespace perennia {

MoneyGauge::MoneyGauge(const QString &aCaption, QWidget *aParent)
    : QWidget(aParent)
    , caption_(aCaption)
    , text_(QStringLiteral("$0"))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MoneyGauge::SetText(const QString &aText)
{
    // Equal text returns early, so repeated updates with the same amount schedule no repaint.
    if (aText == text_)
        return;
    text_ = aText;
    update();
}

QFont MoneyGauge::DigitsFont() const
{
    QFont digits(QStringLiteral("DejaVu Sans Mono"));
    digits.setStyleHint(QFont::Monospace);
    digits.setBold(true);
    // The size is scaled from the widget's own font, so a 10 pt widget font gives 19 pt digits.
    digits.setPointSizeF(font().pointSizeF() * 1.9);
    return digits;
}

QSize MoneyGauge::sizeHint() const
{
    const QFontMetrics digits(DigitsFont());
    // The width is the wider of a six-figure sample amount in the digits font and the caption,
    // plus a margin.
    return {std::max(digits.horizontalAdvance(QStringLiteral("$000,000.00")),
                     fontMetrics().horizontalAdvance(caption_))
                + 24,
            fontMetrics().height() + digits.height() + 22};
}

QSize MoneyGauge::minimumSizeHint() const
{
    // Narrower than sizeHint: just the caption plus a margin, since wider amounts shrink in
    // paintEvent.
    return {fontMetrics().horizontalAdvance(caption_) + 16, sizeHint().height()};
}

void MoneyGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(frame, 6, 6);
    painter.fillPath(outline, QColor(24, 32, 40));
    painter.setPen(QPen(QColor(90, 100, 110), 1));
    painter.drawPath(outline);

    const int captionHeight = fontMetrics().height() + 6;
    painter.setPen(QColor(190, 200, 210));
    painter.drawText(QRectF(frame.left(), frame.top() + 3, frame.width(), captionHeight), Qt::AlignCenter,
                     caption_);
    // Digits shrink to fit rather than be cut: a large sum still reads whole.
    QFont digits = DigitsFont();
    const qreal room = frame.width() - 16;
    const int needed = QFontMetrics(digits).horizontalAdvance(text_);
    // Example: 182 of room and text 260 wide at 19 pt gives 19 × 182 / 260 ≈ 13.3 pt, never below
    // 6 pt.
    if (needed > room && needed > 0)
        digits.setPointSizeF(std::max(6.0, digits.pointSizeF() * room / needed));
    painter.setFont(digits);
    painter.setPen(QColor(120, 255, 170));
    painter.drawText(
        QRectF(frame.left(), frame.top() + captionHeight, frame.width(), frame.height() - captionHeight - 4),
        Qt::AlignCenter, text_);
}

} // namespace perennia
