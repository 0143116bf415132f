#pragma once

#include <ComparisonPages.h>

#include <QString>
#include <QWidget>

#include <vector>

class QChart;
class QChartView;

namespace perennia {

class Workspace;

// The "Sectors Diversity" page (page 4): a pie of the holdings' market value by sector; clicking a sector
// drills down into a pie of its symbols, and clicking that pie goes back up.
class SectorsDiversityPage : public QWidget
{
    Q_OBJECT

public:
    explicit SectorsDiversityPage(Workspace &aWorkspace, QWidget *aParent = nullptr);

    void Rebuild();
    QChart *Chart() const;
    // Shows the symbols of the sector at aPlace among the sectors; a place out of range shows the sectors.
    void DrillDown(int aPlace);
    void ShowSectors();
    bool DrilledDown() const { return drilled_; }

private:
    Workspace &workspace_;
    QChartView *chartView_;
    std::vector<SectorSlice> sectors_;
    bool drilled_ = false;
};

} // namespace perennia
