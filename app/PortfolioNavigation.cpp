/*
 * Links the portfolio links in the navigation pane, the portfolio tabs on the settings page and
 * the included-portfolios menu to one Portfolios object. Each user action goes to Portfolios
 * first; the links, tabs and menu are then brought in line with the result, and
 * AllPortfoliosShown, PortfolioOpened or ImportIntoNewPortfolio are emitted. Portfolios exists
 * only after Start, and every handler does nothing until then. A link's or menu item's portfolio
 * name is kept in a property, because its caption doubles any ampersands.
 */
#include "PortfolioNavigation.h"

#include "NavigationPane.h"
#include "QtText.h"
#include "SettingsPage.h"

#include <DataFolder.h>
#include <Portfolios.h>
#include <Ports.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace perennia {
namespace {

// Marks a link as a portfolio's and holds its name (the caption may escape an ampersand).
const char *const kPortfolioProperty = "portfolio";

// The property holds the unescaped name and takes precedence. A QAction without it falls back to
// its text, and any other object without it gives an empty string.
std::string PortfolioOf(const QObject *aLinkOrItem)
{
    const QVariant name = aLinkOrItem->property(kPortfolioProperty);
    if (name.isValid())
        return ToStdString(name.toString());
    if (const auto *item = qobject_cast<const QAction *>(aLinkOrItem))
        return ToStdString(item->text());
    return {};
}

} // namespace

PortfolioNavigation::PortfolioNavigation(Workspace &aWorkspace, Interaction &aInteraction,
                                         std::function<bool()> aProcessing, Parts aParts, QObject *aParent)
    : QObject(aParent)
    , workspace_(aWorkspace)
    , interaction_(aInteraction)
    , processing_(std::move(aProcessing))
    , parts_(aParts)
{
    // The settings-page signals are connected now, but they have no effect until Start creates
    // Portfolios.
    SettingsPage &settings = parts_.settings;
    connect(&settings, &SettingsPage::PortfolioTabChanged, this,
            &PortfolioNavigation::pcPortfoliosPageChanging);
    connect(&settings, &SettingsPage::NewPortfolioTabRequested, this,
            &PortfolioNavigation::pcPortfoliosNewTabCreate);
    connect(&settings, &SettingsPage::PortfolioTabCloseRequested, this,
            &PortfolioNavigation::pcPortfoliosCanCloseEx);
    connect(&settings, &SettingsPage::RenamePortfolioClicked, this,
            &PortfolioNavigation::btnRenamePortfolioClick);
    connect(&settings, &SettingsPage::InitializeTransactionsClicked, this,
            &PortfolioNavigation::btnInitializeClick);
}

PortfolioNavigation::~PortfolioNavigation() = default;

void PortfolioNavigation::Start()
{
    portfolios_ = std::make_unique<Portfolios>(workspace_, interaction_, processing_);
}

QToolButton *PortfolioNavigation::AddPortfolioLink(const QString &aName)
{
    QString caption = aName;
    // Doubling "&" makes Qt show a literal ampersand instead of a mnemonic; "R&D" is stored as
    // "R&&D" and shown as "R&D".
    caption.replace(QStringLiteral("&"), QStringLiteral("&&"));
    QToolButton *link = parts_.pane.AddLink(parts_.group, QStringLiteral("lnkPortfolio"), caption, {},
                                            ThemeIcon(QStringLiteral("folder"), QStyle::SP_DirIcon));
    // The original name is kept so that lookups compare real names, not escaped captions.
    link->setProperty(kPortfolioProperty, aName);
    parts_.settings.AddPortfolioTab(aName);
    return link;
}

std::vector<QToolButton *> PortfolioNavigation::Links() const
{
    std::vector<QToolButton *> links;
    for (QWidget *entry : parts_.pane.Entries(parts_.group)) {
        // Entries without the portfolio property are skipped, so only links added by
        // AddPortfolioLink are returned.
        if (entry->property(kPortfolioProperty).isValid())
            links.push_back(static_cast<QToolButton *>(entry));
    }
    return links;
}

QToolButton *PortfolioNavigation::LinkOf(const std::string &aName) const
{
    for (QToolButton *link : Links()) {
        // Exact, case-sensitive match on the stored name; the first match wins.
        if (PortfolioOf(link) == aName)
            return link;
    }
    return nullptr;
}

void PortfolioNavigation::SelectCurrentTab()
{
    const std::string current = workspace_.Settings().LastPortfolio();
    // The all-portfolios choice is matched case-insensitively and maps to tab 0 and the
    // all-portfolios link.
    if (EqualsNoCase(current, AllPortfoliosCaption)) {
        parts_.settings.SelectTabQuietly(0);
        parts_.pane.Select(parts_.allPortfolios);
        return;
    }
    // A name with no tab gives a negative index, which is clamped to tab 0.
    parts_.settings.SelectTabQuietly(std::max(portfolios_->IndexOfPortfolioTab(current), 0));
    if (QToolButton *link = LinkOf(current))
        parts_.pane.Select(link);
}

void PortfolioNavigation::PortfolioLinkClick(QToolButton *aLink)
{
    if (!portfolios_)
        return;
    if (aLink == parts_.allPortfolios) {
        // Picking the all-portfolios link always shows the combined view and reports
        // AllPortfoliosShown(true).
        portfolios_->ShowAllPortfolios(false);
        SelectCurrentTab();
        emit AllPortfoliosShown(true);
        return;
    }
    const Portfolios::SwitchResult result = portfolios_->ChoosePortfolioLink(PortfolioOf(aLink));
    // The tabs are synced even on refusal, so the selection goes back to the portfolio that stays
    // current.
    SelectCurrentTab();
    if (result == Portfolios::SwitchResult::Refused)
        return;
    emit AllPortfoliosShown(false);
    // Only an actual switch emits PortfolioOpened; other accepted results just leave the combined
    // view.
    if (result == Portfolios::SwitchResult::Switched)
        emit PortfolioOpened();
}

void PortfolioNavigation::FillIncludedMenu()
{
    // The menu is rebuilt from scratch so its items and check marks match Portfolios after each
    // change.
    parts_.includedMenu->clear();
    for (const auto &[name, checked] : portfolios_->IncludedItems()) {
        QString caption = ToQString(name);
        QAction *item
            = parts_.includedMenu->addAction(caption.replace(QStringLiteral("&"), QStringLiteral("&&")));
        item->setProperty(kPortfolioProperty, ToQString(name));
        item->setCheckable(true);
        item->setChecked(checked);
    }
}

void PortfolioNavigation::ShowIncludedMenu(const QPoint &aGlobalPosition)
{
    if (!portfolios_)
        return;
    FillIncludedMenu();
    parts_.includedMenu->popup(aGlobalPosition);
}

void PortfolioNavigation::IncludedPortfolioClick(QAction *aItem)
{
    if (!portfolios_)
        return;
    // The menu is refilled after toggling so its check marks show the new state before the
    // combined view is shown again.
    portfolios_->ToggleIncluded(PortfolioOf(aItem));
    FillIncludedMenu();
    portfolios_->ShowAllPortfolios(true);
    SelectCurrentTab();
    emit AllPortfoliosShown(true);
}

void PortfolioNavigation::pcPortfoliosPageChanging(int aTab, int aPrevious)
{
    if (!portfolios_)
        return;
    // The switch is made by the tab's caption; a refusal reselects the previous tab so the tab bar
    // matches the open portfolio.
    const Portfolios::SwitchResult result
        = portfolios_->SwitchTo(ToStdString(parts_.settings.TabCaption(aTab)));
    if (result == Portfolios::SwitchResult::Refused) {
        parts_.settings.SelectTabQuietly(aPrevious);
        return;
    }
    if (result == Portfolios::SwitchResult::Switched) {
        SelectCurrentTab();
        emit AllPortfoliosShown(false);
        emit PortfolioOpened();
    }
}

void PortfolioNavigation::pcPortfoliosNewTabCreate()
{
    if (!portfolios_)
        return;
    // While a batch is running, creation is refused and the current tab is reselected, undoing the
    // click on the new-tab tab.
    if (processing_ && processing_()) {
        interaction_.ShowMessage(kCreateDuringBatch);
        SelectCurrentTab();
        return;
    }
    // Having no wizard counts as a cancelled creation.
    const std::optional<Created> created = wizard_ ? wizard_(portfolios_->Names()) : std::nullopt;
    if (!created) {
        SelectCurrentTab();
        return;
    }
    AddPortfolioLink(ToQString(created->name));
    portfolios_->AdoptNewPortfolio(created->name);
    // The all-portfolios link is shown or hidden again because the number of portfolios changed.
    parts_.allPortfolios->setVisible(portfolios_->AllPortfoliosOffered());
    FillIncludedMenu();
    SelectCurrentTab();
    emit AllPortfoliosShown(false);
    emit PortfolioOpened();
    // The import request is emitted after PortfolioOpened, so the new portfolio is already open.
    if (created->start == PortfolioStart::Import)
        emit ImportIntoNewPortfolio();
}

void PortfolioNavigation::pcPortfoliosCanCloseEx(int aTab)
{
    // Tab 0 is the all-portfolios tab and is never closed here; negative tabs are ignored too.
    if (!portfolios_ || aTab <= 0)
        return;
    const auto deleted = portfolios_->DeleteCurrentPortfolio();
    // When nothing was deleted, PortfolioOpened is still emitted so views reload the current
    // portfolio.
    if (!deleted) {
        // Deleting the only portfolio may have initialised it instead.
        emit PortfolioOpened();
        return;
    }
    // The search starts at tab 1 and removes only the first tab whose caption equals the deleted
    // name.
    for (int tab = 1; tab < parts_.settings.TabCount(); ++tab) {
        if (ToStdString(parts_.settings.TabCaption(tab)) == deleted->name) {
            parts_.settings.RemovePortfolioTab(tab);
            break;
        }
    }
    if (QToolButton *link = LinkOf(deleted->name))
        parts_.pane.RemoveLink(link);
    parts_.allPortfolios->setVisible(portfolios_->AllPortfoliosOffered());
    FillIncludedMenu();
    SelectCurrentTab();
    emit AllPortfoliosShown(false);
    emit PortfolioOpened();
}

void PortfolioNavigation::btnRenamePortfolioClick()
{
    if (!portfolios_)
        return;
    // The tab index is looked up before the rename, while the current portfolio still has its old
    // name.
    const int tab = portfolios_->IndexOfPortfolioTab(workspace_.CurrentPortfolio());
    const auto renamed = portfolios_->RenamePortfolio();
    if (!renamed)
        return;
    parts_.settings.RenamePortfolioTab(tab, ToQString(renamed->newName));
    if (QToolButton *link = LinkOf(renamed->oldName)) {
        QString caption = ToQString(renamed->newName);
        // The new caption is escaped like the other link captions, and the property stores the
        // unescaped name.
        link->setText(caption.replace(QStringLiteral("&"), QStringLiteral("&&")));
        link->setProperty(kPortfolioProperty, ToQString(renamed->newName));
    }
    FillIncludedMenu();
    emit PortfolioOpened();
}

void PortfolioNavigation::btnInitializeClick()
{
    // PortfolioOpened is emitted only when InitializeTransactions reports success.
    if (portfolios_ && portfolios_->InitializeTransactions())
        emit PortfolioOpened();
}

} // namespace perennia
