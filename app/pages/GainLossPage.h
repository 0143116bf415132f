#pragma once

#include <QWidget>

#include <vector>

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;

namespace perennia {

class Workspace;

// The "Gain/Loss" page (page 8): a column per holding of its gain or loss in percent, lowest first, gains
// in the positive colour and losses in the negative one, each captioned with its value.
class GainLossPage : public QWidget
{
    Q_OBJECT

public:
    explicit GainLossPage(Workspace &aWorkspace, QWidget *aParent = nullptr);

    void Rebuild();
    QChart *Chart() const;
    std::vector<QString> Captions() const;

private:
    struct Caption
    {
        QGraphicsSimpleTextItem *item;
        int index;
        double value;
    };
    void PlaceCaptions();

    Workspace &workspace_;
    QChartView *chartView_;
    std::vector<Caption> captions_;
};

} // namespace perennia
