#include "DashboardChoices.h"

#include <Workspace.h>

namespace perennia {

bool RecordDashboardPage(Workspace &aWorkspace, int aPage)
{
    // Hiding the page in front while the settings load makes the page control bring another one to
    // the front; that is no choice of the person's, and recording it would open the program on it.
    if (aWorkspace.LoadingSettings)
        return false;
    aWorkspace.Settings().SetStartApplicationWith(aPage);
    return true;
}

PageChrome ChromeOfPage(int aPage)
{
    switch (aPage) {
    case 0: // Overview: its own boxes stand where the menu would be.
        return {};
    case 1: // My Assets
        return {.holdingsMenu = true, .myAssetsCurrency = true};
    case 5: // Monthly Dividends
        return {.holdingsMenu = true, .legend = true};
    case 6: // Yearly Payment Matrix
        return {.holdingsMenu = true, .legend = true, .kindBoxes = true};
    default: // the comparison pages
        return {.holdingsMenu = true};
    }
}

LegendChoices ReadLegendChoices(Workspace &aWorkspace)
{
    const PortfolioSettings &portfolio = aWorkspace.Portfolio();
    return LegendChoices{aWorkspace.Settings().ExDay(), portfolio.Gross(), portfolio.PortfolioCurrency(),
                         portfolio.MyAssetsCurrency()};
}

bool ExDayClicked(Workspace &aWorkspace, bool aChecked)
{
    if (aWorkspace.LoadingSettings)
        return false;
    aWorkspace.Settings().SetExDay(aChecked);
    return true;
}

bool GrossClicked(Workspace &aWorkspace, bool aChecked)
{
    if (aWorkspace.LoadingSettings)
        return false;
    aWorkspace.Portfolio().SetGross(aChecked);
    return true;
}

bool PortfolioCurrencyChanged(Workspace &aWorkspace, int aCurrency)
{
    if (aWorkspace.LoadingSettings || aCurrency < 0)
        return false;
    aWorkspace.Portfolio().SetPortfolioCurrency(aCurrency);
    return true;
}

bool MyAssetsCurrencyChanged(Workspace &aWorkspace, int aCurrency)
{
    if (aWorkspace.LoadingSettings || aCurrency < 0)
        return false;
    aWorkspace.Portfolio().SetMyAssetsCurrency(aCurrency);
    return true;
}

} // namespace perennia
