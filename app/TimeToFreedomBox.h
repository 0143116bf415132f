#pragma once

#include <QGroupBox>

class QComboBox;
class QDoubleSpinBox;

namespace perennia {

class Clock;
class DividendIndex;
class GridView;
class Interaction;
class Workspace;

// The "Time to freedom" box of the settings page: for now its growth, the average yearly dividend increase
// (`seDivIncrease`) and the period it is measured over (`cbYearsGrowth`). Choosing a period measures the
// portfolio and shows the result; typing a figure of one's own makes the period "Custom".
class TimeToFreedomBox : public QGroupBox
{
    Q_OBJECT

public:
    // aDividends: the dividend history by symbol as the holding calculations keep it; may be null.
    TimeToFreedomBox(Workspace &aWorkspace, const Clock &aClock, Interaction &aInteraction,
                     const GridView &aMyAssets, DividendIndex *aDividends, QWidget *aParent = nullptr);

    // The period item aIndex chosen and its growth shown, as when a person chooses it.
    void cbYearsGrowthChange(int aIndex);
    double Growth() const;

private:
    void seDivIncreaseChange();

    Workspace &workspace_;
    const Clock &clock_;
    Interaction &interaction_;
    const GridView &myAssets_;
    DividendIndex *dividends_; // not owned
    QDoubleSpinBox *seDivIncrease_ = nullptr;
    QComboBox *cbYearsGrowth_ = nullptr;
};

} // namespace perennia
