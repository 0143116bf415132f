#pragma once

namespace perennia {

class Workspace;

// What the dashboard remembers of a person's choices: the page shown last and the choices of the legend
// strip. Each is written when the person makes the choice; while the start-up or a portfolio switch puts
// the stored values into the editors (LoadingSettings), the editors' change handlers write nothing, so
// that loading can never overwrite what it is loading. Each returns whether it wrote.

// The dashboard page (0-9) that became the active one, as StartApplicationWith.
bool RecordDashboardPage(Workspace &aWorkspace, int aPage);

// What of the portfolio panel's top bar a dashboard page shows when it comes to the front: the holdings
// "Menu" button, the monthly legend (currency picker, "Ex Day", "Gross"), the legend's three boxes that
// show or hide the kinds of payment ("Received", "To receive", "Projected") and the My Assets currency
// picker. The overview shows none of them; every other page shows the menu.
struct PageChrome
{
    bool holdingsMenu = false;
    bool legend = false;
    bool kindBoxes = false;
    bool myAssetsCurrency = false;

    bool operator==(const PageChrome &) const = default;
};
PageChrome ChromeOfPage(int aPage);

// The legend strip: "Ex Day" is one choice for every portfolio; "Gross" and the two currency pickers
// (index in the fixed currency order) belong to the current portfolio.
struct LegendChoices
{
    bool exDay = false;
    bool gross = false;
    int portfolioCurrency = 0;
    int myAssetsCurrency = 0;
};
LegendChoices ReadLegendChoices(Workspace &aWorkspace);
bool ExDayClicked(Workspace &aWorkspace, bool aChecked);
bool GrossClicked(Workspace &aWorkspace, bool aChecked);
bool PortfolioCurrencyChanged(Workspace &aWorkspace, int aCurrency);
bool MyAssetsCurrencyChanged(Workspace &aWorkspace, int aCurrency);

} // namespace perennia
