#pragma once

class QComboBox;
class QString;
class QWidget;

namespace perennia {

// A currency picker: the eight currencies in their fixed order ("USD - US Dollar" ...), so that an item's
// index is the currency's index everywhere.
QComboBox *MakeCurrencyPicker(const QString &aObjectName, QWidget *aParent);

} // namespace perennia
