/*
 * Creates a combo box named aObjectName with one "code - name" item for each kCurrencies entry, in
 * that order, so an item's index equals the currency's index.
 */
#include "CurrencyPicker.h"

#include "QtText.h"

#include <Currencies.h>

#include <QComboBox>

namespace perennia {

QComboBox *MakeCurrencyPicker(const QString &aObjectName, QWidget *aParent)
{
    auto *picker = new QComboBox(aParent);
    picker->setObjectName(aObjectName);
    for (const Currency &currency : kCurrencies)
        picker->addItem(ToQString(currency.code) + QStringLiteral(" - ") + ToQString(currency.name));
    return picker;
}

} // namespace perennia
