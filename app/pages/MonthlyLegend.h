#pragma once

#include <PaymentMatrix.h>

#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;

namespace perennia {

class Workspace;

// The legend panel of the monthly dividends page and the payment matrix: the currency picker
// icbCurrencyPortfolio, "Ex Day" and "Gross", and on the matrix the three boxes that show or hide the
// cells of each kind. A change is written to the settings at once (all but the three boxes) and then
// announced, so that the page rebuilds.
class MonthlyLegend : public QWidget
{
    Q_OBJECT

public:
    MonthlyLegend(Workspace &aWorkspace, bool aWithKinds, QWidget *aParent = nullptr);

    // Puts the settings of the current portfolio into the boxes without announcing a change.
    void LoadSettings();

    std::string Currency() const;
    bool ExDay() const;
    bool Gross() const;
    MatrixVisibility Visibility() const;

signals:
    void Changed();

private:
    Workspace &workspace_;
    QComboBox *icbCurrencyPortfolio_;
    QCheckBox *cbExDay_;
    QCheckBox *cbGross_;
    QCheckBox *cbReceived_ = nullptr;
    QCheckBox *cbToReceive_ = nullptr;
    QCheckBox *cbProjected_ = nullptr;
};

} // namespace perennia
