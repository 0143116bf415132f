/*
 * Works out how many shares the money to invest buys at the stock's price, each time a person
 * edits either amount, and shows the result read-only.
 */
#include "QuickCalculatorBox.h"

#include "CurrencyEdit.h"
#include "QtText.h"

#include <Transactions.h>

#include <QFormLayout>
#include <QLineEdit>

namespace perennia {

QuickCalculatorBox::QuickCalculatorBox(QWidget *aParent)
    : QGroupBox(QStringLiteral("Quick calculator"), aParent)
{
    setObjectName(QStringLiteral("gbQuickCalculator"));
    ceMoneyToInvest_ = new CurrencyEdit(this);
    ceMoneyToInvest_->setObjectName(QStringLiteral("ceMoneyToInvest"));
    ceStockPrice_ = new CurrencyEdit(this);
    ceStockPrice_->setObjectName(QStringLiteral("ceStockPrice"));
    edtStocksToBuy_ = new QLineEdit(this);
    edtStocksToBuy_->setObjectName(QStringLiteral("edtStocksToBuy"));
    edtStocksToBuy_->setReadOnly(true);
    edtStocksToBuy_->setAlignment(Qt::AlignRight);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Money to invest?"), ceMoneyToInvest_);
    layout->addRow(QStringLiteral("Stock's Price?"), ceStockPrice_);
    layout->addRow(QStringLiteral("Stocks To Buy ="), edtStocksToBuy_);
    connect(ceMoneyToInvest_, &CurrencyEdit::ValueEdited, this, &QuickCalculatorBox::QuickCalculatorChange);
    connect(ceStockPrice_, &CurrencyEdit::ValueEdited, this, &QuickCalculatorBox::QuickCalculatorChange);
}

void QuickCalculatorBox::QuickCalculatorChange()
{
    // When QuickCalculatorResult gives no value, the field keeps its last text instead of being
    // cleared.
    if (const auto result = QuickCalculatorResult(ceMoneyToInvest_->Value(), ceStockPrice_->Value()))
        edtStocksToBuy_->setText(ToQString(*result));
}

} // namespace perennia
