/*
 * Provides NumberInText, which strips a field's text down to a number, and CurrencyEdit, whose
 * value_ is the source of truth. The text is only a rendering of value_: the plain number while
 * the field has the focus, and the number through format_ otherwise. Typing parses the text into
 * value_ and emits ValueEdited, and losing the focus formats the text again.
 */
#include "CurrencyEdit.h"

#include "QtText.h"

#include <NumberFormat.h>

#include <QLocale>

namespace perennia {

double NumberInText(const QString &aText)
{
    QString digits;
    // Only digits, '.', signs and exponent letters are kept, so "$1,234.50" becomes "1234.50",
    // which gives 1234.5.
    for (const QChar c : aText)
        if (c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')
            digits += c;
    bool ok = false;
    // The C locale reads '.' as the decimal point whatever the system locale is. A string that
    // fails to parse, such as an empty one or "1-2", gives 0.
    const double value = QLocale::c().toDouble(digits, &ok);
    return ok ? value : 0.0;
}

CurrencyEdit::CurrencyEdit(QWidget *aParent)
    : QLineEdit(aParent)
{
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textEdited, this, &CurrencyEdit::TextEdited);
    connect(this, &QLineEdit::editingFinished, this, &CurrencyEdit::ShowValue);
    // The editor starts by showing 0 through the default pattern.
    ShowValue();
}

void CurrencyEdit::SetValue(double aValue)
{
    value_ = aValue;
    // A focused editor keeps the plain number, so formatting does not interfere with typing.
    if (hasFocus())
        ShowPlainValue();
    else
        ShowValue();
}

void CurrencyEdit::SetDisplayFormat(std::string aPattern)
{
    format_ = std::move(aPattern);
    // While the field has the focus, the new pattern waits until focusOutEvent shows it.
    if (!hasFocus())
        ShowValue();
}

void CurrencyEdit::focusInEvent(QFocusEvent *aEvent)
{
    ShowPlainValue();
    QLineEdit::focusInEvent(aEvent);
}

void CurrencyEdit::focusOutEvent(QFocusEvent *aEvent)
{
    QLineEdit::focusOutEvent(aEvent);
    ShowValue();
}

void CurrencyEdit::TextEdited(const QString &aText)
{
    // value_ follows every keystroke, so Value() is current before editing finishes.
    value_ = NumberInText(aText);
    emit ValueEdited(value_);
}

void CurrencyEdit::ShowPlainValue()
{
    // An empty field reads as 0, so a person starts typing on a clean field.
    setText(value_ == 0 ? QString() : ToQString(FloatToStr(value_)));
}

void CurrencyEdit::ShowValue()
{
    setText(ToQString(FormatFloat(format_, value_)));
}

} // namespace perennia
