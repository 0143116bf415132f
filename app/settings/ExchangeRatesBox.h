#pragma once

#include <QGroupBox>

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace perennia {

class ExchangeRates;
class Interaction;
class Workspace;
struct RateLabel;

// The exchange-rate box of the settings page: yesterday's rates of the seven currencies (`lblILS` ...),
// "Update Now", which brings them up to date, and the switch "Update exchange rate when opening
// application". The labels show what the rate object's display refresh hands over.
class ExchangeRatesBox : public QGroupBox
{
    Q_OBJECT

public:
    ExchangeRatesBox(Workspace &aWorkspace, Interaction &aInteraction, QWidget *aParent = nullptr);

    // The rate object of the running program; "Update Now" stays disabled until there is one.
    void SetRates(ExchangeRates *aRates);
    // AutoUpdateExchangeRate into the check box, without saving it.
    void LoadSettings();
    // The label texts, each into the label of its name.
    void ShowLabels(const std::vector<RateLabel> &aLabels);

signals:
    // An error ended "Update Now" (the main window is enabled again by then).
    void UpdateFailed(const QString &aMessage);

private:
    void btnUpdateExchangeRatesClick();
    void cbAutoUpdateExchangeRateClick(bool aChecked);

    Workspace &workspace_;
    Interaction &interaction_;
    ExchangeRates *rates_ = nullptr; // owned by the main window
    std::map<std::string, QLabel *> labels_;
    QPushButton *btnUpdateExchangeRates_ = nullptr;
    QCheckBox *cbAutoUpdateExchangeRate_ = nullptr;
};

} // namespace perennia
