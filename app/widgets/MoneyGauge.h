#pragma once

#include <QWidget>

namespace perennia {

// One of the overview's income figures: a caption over the amount in large digits, drawn like a digital
// display.
class MoneyGauge : public QWidget
{
    Q_OBJECT

public:
    MoneyGauge(const QString &aCaption, QWidget *aParent = nullptr);

    void SetText(const QString &aText);
    QString Text() const { return text_; }
    QString Caption() const { return caption_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *aEvent) override;

private:
    QFont DigitsFont() const;

    QString caption_;
    QString text_;
};

} // namespace perennia
