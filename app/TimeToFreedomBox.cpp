/*
 * Builds the settings page's growth box: a spin box for the average yearly dividend increase
 * beside a combo of growth periods. Choosing a period runs CalculateDivIncrease over the
 * workspace's dividend history, screener and portfolio datasets and the My Assets view, then
 * writes the result into the spin box with its signals blocked. Editing the spin box by hand moves
 * the combo to the custom item. Growth reads the spin box.
 */
#include "TimeToFreedomBox.h"

#include "QtText.h"

#include <DividendHistory.h>
#include <Workspace.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace perennia {

TimeToFreedomBox::TimeToFreedomBox(Workspace &aWorkspace, const Clock &aClock, Interaction &aInteraction,
                                   const GridView &aMyAssets, DividendIndex *aDividends, QWidget *aParent)
    : QGroupBox(QStringLiteral("Time to freedom"), aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , interaction_(aInteraction)
    , myAssets_(aMyAssets)
    , dividends_(aDividends)
{
    setObjectName(QStringLiteral("gbTimeToFreedom"));
    seDivIncrease_ = new QDoubleSpinBox(this);
    seDivIncrease_->setObjectName(QStringLiteral("seDivIncrease"));
    seDivIncrease_->setDecimals(2);
    // From -100% up to 1000%; QDoubleSpinBox clamps any value set outside this range, a computed
    // growth included.
    seDivIncrease_->setRange(-100, 1000);
    seDivIncrease_->setSuffix(QStringLiteral("%"));
    seDivIncrease_->setAlignment(Qt::AlignRight);
    seDivIncrease_->setToolTip(QStringLiteral("Average yearly dividend increase"));
    cbYearsGrowth_ = new QComboBox(this);
    cbYearsGrowth_->setObjectName(QStringLiteral("cbYearsGrowth"));
    for (const std::string_view item : kGrowthPeriodItems)
        cbYearsGrowth_->addItem(ToQString(item));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Growth:"), this));
    layout->addWidget(seDivIncrease_);
    layout->addWidget(cbYearsGrowth_);
    layout->addStretch(1);

    // activated fires only on a person's choice, not on setCurrentIndex, so the index changes made
    // in code below do not start another calculation.
    connect(cbYearsGrowth_, &QComboBox::activated, this, &TimeToFreedomBox::cbYearsGrowthChange);
    connect(seDivIncrease_, &QDoubleSpinBox::valueChanged, this, &TimeToFreedomBox::seDivIncreaseChange);
}

void TimeToFreedomBox::cbYearsGrowthChange(int aIndex)
{
    // Set here as well, so a call from code shows the period it measured, not only a choice made
    // in the combo.
    cbYearsGrowth_->setCurrentIndex(aIndex);
    const DivIncreaseSources sources{
        workspace_.cdsDividendHistory, workspace_.cdsScreener, workspace_.cds, myAssets_, clock_,
        seDivIncrease_->value(),       &interaction_,          dividends_};
    const double growth = CalculateDivIncrease(sources, GrowthPeriodYears(aIndex), {});
    // Without the blocker, valueChanged would run seDivIncreaseChange and turn the period just
    // chosen back to custom.
    const QSignalBlocker quiet(seDivIncrease_);
    seDivIncrease_->setValue(growth);
}

double TimeToFreedomBox::Growth() const
{
    return seDivIncrease_->value();
}

void TimeToFreedomBox::seDivIncreaseChange()
{
    cbYearsGrowth_->setCurrentIndex(kCustomGrowthItem);
}

} // namespace perennia
