#pragma once

#include <QGroupBox>

#include <string_view>

class QComboBox;

namespace perennia {

class GlobalSettings;
class Workspace;

// The services the market data comes from: one list each for the exchange rates (`cbRateService`), the
// prices (`cbPriceService`) and the dividends (`cbDividendService`). A choice is written to the settings at
// once, except while the settings are being loaded into the editors.
class SourcesBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit SourcesBox(Workspace &aWorkspace, QWidget *aParent = nullptr);

    // The chosen services into the lists, without saving them.
    void LoadSettings();

signals:
    // A choice was written; what reads the sources takes them afresh.
    void ServicesChanged();

private:
    void Write(void (GlobalSettings::*aSetter)(std::string_view), const QString &aName);

    Workspace &workspace_;
    QComboBox *cbRateService_ = nullptr;
    QComboBox *cbPriceService_ = nullptr;
    QComboBox *cbDividendService_ = nullptr;
};

} // namespace perennia
