#pragma once

#include <QLineEdit>

#include <string>

namespace perennia {

// The number a field shows: its digits, sign, decimal point and exponent, whatever currency sign, unit and
// thousands separators surround them. Text that holds no number counts as 0, as an empty field does.
double NumberInText(const QString &aText);

// A one-line amount editor. While it has the focus it shows the plain number being typed; otherwise its
// value through its display pattern (",0.00c", "€,0.00", "0.00%"...). Every change a person types is
// reported at once with the value read from the text; SetValue shows a value without reporting it.
class CurrencyEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CurrencyEdit(QWidget *aParent = nullptr);

    double Value() const { return value_; }
    void SetValue(double aValue);
    const std::string &DisplayFormat() const { return format_; }
    void SetDisplayFormat(std::string aPattern);

signals:
    void ValueEdited(double aValue);

protected:
    void focusInEvent(QFocusEvent *aEvent) override;
    void focusOutEvent(QFocusEvent *aEvent) override;

private:
    void TextEdited(const QString &aText);
    void ShowPlainValue();
    void ShowValue();

    double value_ = 0;
    std::string format_ = "$,0.00";
};

} // namespace perennia
