#pragma once

#include <NewPortfolio.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QToolButton;
class QWidget;

namespace perennia {

class Interaction;
class NavigationPane;
class Portfolios;
class SettingsPage;
class Workspace;

// Keeps the portfolio links of the navigation pane, the settings page's portfolio tabs and the All
// Portfolios menu in step with the portfolios, and routes their clicks to the portfolio operations of the
// core. Link 4 + i and tab i belong to the same portfolio.
class PortfolioNavigation : public QObject
{
    Q_OBJECT

public:
    // A portfolio the opening wizard made, and how it is to start.
    struct Created
    {
        std::string name;
        PortfolioStart start = PortfolioStart::Blank;
    };
    // Runs the opening wizard beside the portfolios listed; nullopt when it was closed without one.
    using OpeningWizard = std::function<std::optional<Created>(const std::vector<std::string> &aPortfolios)>;

    // The fixed entries of the "Portfolios" group it works with; none is owned.
    struct Parts
    {
        NavigationPane &pane;
        QWidget *group;
        QToolButton *allPortfolios;
        QMenu *includedMenu;
        SettingsPage &settings;
    };

    // aProcessing answers whether a batch runs (its "Processing..." entry is visible).
    PortfolioNavigation(Workspace &aWorkspace, Interaction &aInteraction, std::function<bool()> aProcessing,
                        Parts aParts, QObject *aParent = nullptr);
    ~PortfolioNavigation() override;

    // After the start-up has listed and opened the portfolios: from now on the commands work.
    void Start();
    // What "Add New..." and the tab strip's "+" run to make a portfolio.
    void SetOpeningWizard(OpeningWizard aWizard) { wizard_ = std::move(aWizard); }
    // The portfolio operations; null before Start.
    Portfolios *Core() const { return portfolios_.get(); }

    // A link with the portfolio's name at the end of the group, and a tab of the same caption.
    QToolButton *AddPortfolioLink(const QString &aName);
    std::vector<QToolButton *> Links() const;

    void PortfolioLinkClick(QToolButton *aLink);
    void ShowIncludedMenu(const QPoint &aGlobalPosition);
    void IncludedPortfolioClick(QAction *aItem);
    void pcPortfoliosNewTabCreate();

signals:
    // Another portfolio is open: its settings belong in the editors and the shown page is out of date.
    void PortfolioOpened();
    // The All Portfolios view was entered (true) or left (false).
    void AllPortfoliosShown(bool aShown);
    // A new portfolio, now open, asked to start with the portfolio import window.
    void ImportIntoNewPortfolio();

private:
    void pcPortfoliosPageChanging(int aTab, int aPrevious);
    void pcPortfoliosCanCloseEx(int aTab);
    void btnRenamePortfolioClick();
    void btnInitializeClick();
    void FillIncludedMenu();
    void SelectCurrentTab();
    QToolButton *LinkOf(const std::string &aName) const;

    Workspace &workspace_;
    Interaction &interaction_;
    std::function<bool()> processing_;
    Parts parts_;
    std::unique_ptr<Portfolios> portfolios_;
    OpeningWizard wizard_;
};

} // namespace perennia
