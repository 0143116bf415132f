/*
 * Builds the three lists of market-data services and keeps them in step with the global settings.
 * LoadSettings shows the stored choices, and each change of a list's text goes through Write to
 * the matching GlobalSettings setter and then emits ServicesChanged. Setting a list's index in
 * LoadSettings fires the same change signal, so callers must have Workspace::LoadingSettings set
 * while loading, or the loaded value is written straight back.
 */
#include "SourcesBox.h"

#include "QtText.h"

#include <Settings.h>
#include <Sources.h>
#include <Workspace.h>

#include <QComboBox>
#include <QFormLayout>

namespace perennia {
namespace {

// The items keep the order of aServices, and the object name lets the list be found by that name.
QComboBox *ServiceList(const char *aName, std::initializer_list<std::string_view> aServices, QWidget *aParent)
{
    auto *list = new QComboBox(aParent);
    list->setObjectName(QString::fromLatin1(aName));
    for (const std::string_view service : aServices)
        list->addItem(ToQString(service));
    return list;
}

void Show(QComboBox &aList, std::string_view aService)
{
    // findText gives -1 for a name that is not in the list, and index -1 leaves the list with no
    // choice shown.
    aList.setCurrentIndex(aList.findText(ToQString(aService)));
}

} // namespace

SourcesBox::SourcesBox(Workspace &aWorkspace, QWidget *aParent)
    : QGroupBox(QStringLiteral("Sources"), aParent)
    , workspace_(aWorkspace)
{
    setObjectName(QStringLiteral("gbSources"));
    auto *layout = new QFormLayout(this);
    cbRateService_ = ServiceList(
        "cbRateService",
        {NameOf(RateService::Frankfurter), NameOf(RateService::Ecb), NameOf(RateService::Fixer)}, this);
    cbPriceService_ = ServiceList(
        "cbPriceService", {NameOf(PriceService::YahooChart), NameOf(PriceService::GoogleFinance)}, this);
    cbDividendService_ = ServiceList("cbDividendService",
                                     {NameOf(DividendService::YahooChart), NameOf(DividendService::Nasdaq),
                                      NameOf(DividendService::Classic)},
                                     this);
    layout->addRow(QStringLiteral("Exchange rates:"), cbRateService_);
    layout->addRow(QStringLiteral("Prices:"), cbPriceService_);
    layout->addRow(QStringLiteral("Dividends:"), cbDividendService_);
    // The lists are connected only after they are filled, because adding the first item to an
    // empty list changes its text; connected earlier, that would write a setting during
    // construction.
    connect(cbRateService_, &QComboBox::currentTextChanged, this,
            [this](const QString &aName) { Write(&GlobalSettings::SetRateService, aName); });
    connect(cbPriceService_, &QComboBox::currentTextChanged, this,
            [this](const QString &aName) { Write(&GlobalSettings::SetPriceService, aName); });
    connect(cbDividendService_, &QComboBox::currentTextChanged, this,
            [this](const QString &aName) { Write(&GlobalSettings::SetDividendService, aName); });
}

void SourcesBox::LoadSettings()
{
    // A name the settings hold that is no service shows the service that is used in its place.
    const GlobalSettings &settings = workspace_.Settings();
    Show(*cbRateService_, NameOf(RateServiceNamed(settings.RateService())));
    Show(*cbPriceService_, NameOf(PriceServiceNamed(settings.PriceService())));
    Show(*cbDividendService_, NameOf(DividendServiceNamed(settings.DividendService())));
}

void SourcesBox::Write(void (GlobalSettings::*aSetter)(std::string_view), const QString &aName)
{
    if (workspace_.LoadingSettings)
        return;
    (workspace_.Settings().*aSetter)(ToStdString(aName));
    emit ServicesChanged();
}

} // namespace perennia
