#include "WhenCanIPurchaseBox.h"

#include "CalculatorContext.h"
#include "CurrencyEdit.h"
#include "QtText.h"

#include <PlanningCalculators.h>
#include <Ports.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace perennia {

WhenCanIPurchaseBox::WhenCanIPurchaseBox(CalculatorContext &aContext, QWidget *aParent)
    : QGroupBox(QStringLiteral("When can I purchase?"), aParent)
    , context_(aContext)
{
    setObjectName(QStringLiteral("gbWhenCanIPurchase"));
    cePurchaseWhen_ = new CurrencyEdit(this);
    cePurchaseWhen_->setObjectName(QStringLiteral("cePurchaseWhen"));
    teWhenPurchase_ = new QLineEdit(this);
    teWhenPurchase_->setObjectName(QStringLiteral("teWhenPurchase"));
    teWhenPurchase_->setReadOnly(true);
    btnRun_ = new QPushButton(QStringLiteral("Run"), this);
    btnRun_->setObjectName(QStringLiteral("btnWhenPurchaseRun"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("I buy shares when I have"), this), 0, 0);
    layout->addWidget(cePurchaseWhen_, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("I'll have this amount in"), this), 1, 0);
    layout->addWidget(teWhenPurchase_, 1, 1);
    layout->addWidget(btnRun_, 1, 2);
    layout->setColumnStretch(1, 1);
    connect(btnRun_, &QPushButton::clicked, this, &WhenCanIPurchaseBox::btnWhenPurchaseRunClick);
}

void WhenCanIPurchaseBox::btnWhenPurchaseRunClick()
{
    Interaction &interaction = context_.interaction;
    interaction.SetBusy(true);
    CalculatorResult outcome;
    try {
        outcome = RunWhenCanIPurchase(context_.Sources(), cePurchaseWhen_->Value());
    } catch (...) {
        interaction.SetBusy(false);
        throw;
    }
    interaction.SetBusy(false);
    // Without a result, the field keeps its previous text.
    if (outcome.result)
        teWhenPurchase_->setText(ToQString(*outcome.result));
}

} // namespace perennia
