/*
 * Runs the "Portfolio balance" calculator box. The radio buttons choose the mode (Stock unless
 * Yield or Tag is checked), and "Run" first clears the My Assets find text through the context
 * callback. It then asks RunPortfolioBalance for the lines over the context's sources. A message
 * from the core is shown instead of a result, and the list it leaves keeps the previous result.
 * Otherwise the list is refilled with one row per line, in the order the core gives them.
 */
#include "PortfolioBalanceBox.h"

#include "CalculatorContext.h"
#include "QtText.h"

#include <GridView.h>
#include <PlanningCalculators.h>
#include <Ports.h>
#include <Value.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace perennia {

PortfolioBalanceBox::PortfolioBalanceBox(CalculatorContext &aContext, QWidget *aParent)
    : QGroupBox(QStringLiteral("Portfolio balance"), aParent)
    , context_(aContext)
{
    setObjectName(QStringLiteral("gbPortfolioBalance"));
    rbStock_ = new QRadioButton(QStringLiteral("Stock"), this);
    rbStock_->setObjectName(QStringLiteral("rbBalanceStock"));
    rbStock_->setChecked(true);
    rbStock_->setToolTip(QStringLiteral("Every holding the same value"));
    rbYield_ = new QRadioButton(QStringLiteral("Yield"), this);
    rbYield_->setObjectName(QStringLiteral("rbBalanceYield"));
    rbYield_->setToolTip(QStringLiteral("Holdings weighted by their dividend yield"));
    rbTag_ = new QRadioButton(QStringLiteral("Tag"), this);
    rbTag_->setObjectName(QStringLiteral("rbBalanceTag"));
    rbTag_->setToolTip(QStringLiteral("Every tag the same money"));
    lvBalance_ = new QTreeWidget(this);
    lvBalance_->setObjectName(QStringLiteral("lvBalance"));
    lvBalance_->setRootIsDecorated(false);
    lvBalance_->setHeaderLabels(
        {QStringLiteral("Symbol/Tag"), QStringLiteral("Action"), QStringLiteral("Shares/Money")});
    lvBalance_->header()->setStretchLastSection(true);
    lvBalance_->setMinimumHeight(120);
    btnRun_ = new QPushButton(QStringLiteral("Run"), this);
    btnRun_->setObjectName(QStringLiteral("btnBalanceRun"));

    auto *layout = new QVBoxLayout(this);
    auto *modes = new QHBoxLayout;
    modes->addWidget(rbStock_);
    modes->addWidget(rbYield_);
    modes->addWidget(rbTag_);
    modes->addStretch(1);
    modes->addWidget(btnRun_);
    layout->addLayout(modes);
    layout->addWidget(lvBalance_);
    connect(btnRun_, &QPushButton::clicked, this, &PortfolioBalanceBox::btnBalanceRunClick);
}

void PortfolioBalanceBox::btnBalanceRunClick()
{
    // Stock is the fallback, so the mode is always one of the three, even with no button checked.
    const BalanceMode mode = rbYield_->isChecked() ? BalanceMode::Yield
                             : rbTag_->isChecked() ? BalanceMode::Tag
                                                   : BalanceMode::Stock;
    // Every holding takes part, whatever the list's find text hides.
    if (!context_.myAssets.ShownRows(context_.workspace.cds).empty() && context_.clearFindText)
        context_.clearFindText();
    const BalanceResult balance = RunPortfolioBalance(context_.Sources(), mode);
    // A message means no result: the old lines stay in the list.
    if (!balance.message.empty()) {
        context_.interaction.ShowMessage(balance.message);
        return;
    }
    // Repainting is held off while the rows are replaced, so the list is not redrawn for each
    // line.
    lvBalance_->setUpdatesEnabled(false);
    lvBalance_->clear();
    for (const BalanceLine &line : balance.lines) {
        auto *item = new QTreeWidgetItem(
            lvBalance_, {ToQString(line.name), ToQString(line.action),
                         line.action == "No price" ? QString() : ToQString(FormatShortest(line.amount))});
        // Column 2 holds the numbers, so they line up on the right.
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    lvBalance_->setUpdatesEnabled(true);
}

} // namespace perennia
