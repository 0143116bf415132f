#pragma once

#include <QGroupBox>

class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace perennia {

struct CalculatorContext;

// The "Portfolio balance" box of the settings page: what to buy or sell so that the holdings are equal in
// value ("Stock"), weighted by their dividend yield ("Yield"), or so that every tag holds the same money
// ("Tag"). The list shows the core's lines sorted by their first column.
class PortfolioBalanceBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit PortfolioBalanceBox(CalculatorContext &aContext, QWidget *aParent = nullptr);

    void btnBalanceRunClick();

private:
    CalculatorContext &context_;
    QRadioButton *rbStock_ = nullptr;
    QRadioButton *rbYield_ = nullptr;
    QRadioButton *rbTag_ = nullptr;
    QTreeWidget *lvBalance_ = nullptr;
    QPushButton *btnRun_ = nullptr;
};

} // namespace perennia
