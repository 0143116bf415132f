#pragma once

#include <QWidget>

class QChart;
class QChartView;

namespace perennia {

class Workspace;

// The "Stocks Diversity" page (page 3): a pie of the holdings' market value by company.
class StocksDiversityPage : public QWidget
{
    Q_OBJECT

public:
    explicit StocksDiversityPage(Workspace &aWorkspace, QWidget *aParent = nullptr);

    void Rebuild();
    QChart *Chart() const;

private:
    Workspace &workspace_;
    QChartView *chartView_;
};

} // namespace perennia
