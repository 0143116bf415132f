#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace perennia {

struct RateLabel;

// What the start-up sequence asks of the main window. The main window implements it; tests record the
// calls. Operations of pieces still to be built do nothing in the main window yet.
class StartupWindow
{
public:
    virtual ~StartupWindow() = default;

    // The market clock runs once and then every second.
    virtual void StartMarketClock() = 0;
    // A link in the "Portfolios" group and a tab of the settings page, both captioned with the name.
    virtual void AddPortfolioLink(const std::string &aName) = 0;
    // The first-run wizard, modal; it creates the portfolio's folder and settings and opens it. nullopt
    // when the user chose to close the application.
    virtual std::optional<std::string> RunOpeningWizard() = 0;
    virtual void PointWebPaneAtLandingPage() = 0;
    virtual void SetAllPortfoliosLinkVisible(bool aVisible) = 0;
    virtual void SelectPortfolioTab(const std::string &aName) = 0;
    // Settings into the editors of the settings page and the dashboard, without their save handlers
    // running; then each dashboard page shown or hidden by its setting.
    virtual void LoadSettingsIntoEditors() = 0;
    virtual void ShowLastUpdateTimes() = 0;
    // The gross choices, the backup interval and the commission plan.
    virtual void LoadPortfolioSettingsIntoEditors() = 0;
    // The time-to-freedom period back to its first entry, the year list of the dividends-for-year tool.
    virtual void ResetCalculatorChoices() = 0;
    // The two calculator currencies and the hide-cents choice.
    virtual void LoadDisplaySettingsIntoEditors() = 0;
    virtual void FillIsraeliPicker(const std::vector<std::string> &aFullNames) = 0;
    // The settings page's rate labels, whenever yesterday's rates were updated with the progress window
    // (at start-up and later by "Update Now").
    virtual void ShowRateLabels(const std::vector<RateLabel> &aLabels) = 0;
    // UpdateFiltersList: the navigation pane's links of the saved screener views.
    virtual void UpdateFiltersList() = 0;
    // ReapplyConditionalFormatting: the colouring rules, just loaded, stored again and applied.
    virtual void ReapplyConditionalFormatting() = 0;
    // The three grid layouts from "structures.ini" when it exists, else every column fitted to its content.
    virtual void RestoreGridLayouts(bool aStoredLayoutsExist) = 0;
    virtual void FocusFirstScreenerRow() = 0;
    virtual void ShowServerMessageLink() = 0;
    // "New Version!": the update address answered with a version newer than the program's own.
    virtual void ShowNewVersionLink(int aLatest) = 0;
    // The All Portfolios menu: one check item per portfolio, in link order.
    virtual void BuildAllPortfoliosMenu(const std::vector<std::pair<std::string, bool>> &aItems) = 0;
    virtual void ApplyMoneyFormats() = 0;
    virtual void SelectDateFormat(int aFormat) = 0;
    // Page code 0-9 a dashboard page of the current portfolio, 10 the screener, 11 the settings page.
    virtual void ShowStartPage(int aPageCode) = 0;
    // A maximised window remembers its normal size, so that restoring it returns to that size.
    virtual void KeepNormalGeometry() = 0;
};

} // namespace perennia
