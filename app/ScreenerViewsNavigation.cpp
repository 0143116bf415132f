/*
 * Keeps the saved screener views as links in a group of the navigation pane, applies them to the
 * screener list, and runs the filter manager and conditional-formatting windows. The views come
 * from a ScreenerViews that UpdateFiltersList builds from the settings on its first call;
 * ApplyView and ManageClick dereference it without a check, while ScreenerFilterChanged and
 * SelectViewByCaption give up while it is missing. A change of the screener filter either selects
 * or creates a view or, in RuleCapture mode, becomes the condition of the current
 * conditional-formatting rule; EditRuleCondition switches the view modes around the filter dialog
 * to get there.
 */
#include "ScreenerViewsNavigation.h"

#include "DataGrid.h"
#include "NavigationPane.h"
#include "QtText.h"
#include "TfrmConditionalFormatting.h"
#include "TfrmFilters.h"
#include "WaitCursor.h"

#include <ConditionalFormatting.h>
#include <Dataset.h>
#include <GridView.h>
#include <Ports.h>
#include <SavedViews.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <QColorDialog>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <stdexcept>

namespace perennia {

namespace {

// A dynamic property holding the view's name marks a link as a saved-view link; the default view's
// link is the exception and is recognized by its pointer.
const char *const kViewProperty = "savedView";

} // namespace

ScreenerViewsNavigation::ScreenerViewsNavigation(Workspace &aWorkspace, Interaction &aInteraction,
                                                 Parts aParts, QObject *aParent)
    : QObject(aParent)
    , workspace_(aWorkspace)
    , interaction_(aInteraction)
    , parts_(std::move(aParts))
{
    // The callback captures this, which is why the destructor clears it again.
    parts_.screenerView.OnFilterChanged = [this](GridView &aView) {
        ScreenerFilterChanged(aView);
    };
    // The holdings list offers column filters only while a rule's condition is edited.
    parts_.myAssetsGrid.SetColumnFiltering(false);
}

ScreenerViewsNavigation::~ScreenerViewsNavigation()
{
    parts_.screenerView.OnFilterChanged = {};
}

void ScreenerViewsNavigation::UpdateFiltersList()
{
    // The views are built on the first call only; later calls just rebuild the links.
    if (!views_)
        views_ = std::make_unique<ScreenerViews>(workspace_.Settings());
    // Only links that carry the view property are removed, so the group's other entries stay where
    // they are.
    for (QWidget *entry : parts_.pane.Entries(parts_.group))
        if (auto *link = qobject_cast<QToolButton *>(entry);
            link != nullptr && link->property(kViewProperty).isValid())
            parts_.pane.RemoveLink(link);
    const QIcon icon = ThemeIcon(QStringLiteral("view-filter"), QStyle::SP_FileDialogContentsView);
    for (const ViewEntry &view : views_->List()) {
        QToolButton *link = parts_.pane.AddLink(parts_.group, QStringLiteral("lnkView"), ToQString(view.name),
                                                ToQString(view.hint), icon);
        // The name stored here is what IsViewLink, LinkOf and HandleViewClick read back later.
        link->setProperty(kViewProperty, ToQString(view.name));
    }
}

bool ScreenerViewsNavigation::IsViewLink(const QToolButton *aLink) const
{
    return aLink != nullptr && (aLink == parts_.defaultView || aLink->property(kViewProperty).isValid());
}

QToolButton *ScreenerViewsNavigation::LinkOf(const std::string &aName) const
{
    // The default view is matched by name without regard to case and maps to the fixed default
    // link, not to a property lookup.
    if (EqualsNoCase(aName, kDefaultView))
        return parts_.defaultView;
    for (QWidget *entry : parts_.pane.Entries(parts_.group))
        if (auto *link = qobject_cast<QToolButton *>(entry);
            link != nullptr && link->property(kViewProperty).isValid()
            && EqualsNoCase(ToStdString(link->property(kViewProperty).toString()), aName))
            return link;
    return nullptr;
}

void ScreenerViewsNavigation::ApplyView(const std::string &aName)
{
    GridView &view = parts_.screenerView;
    const std::optional<std::string> hint = views_->Hint(aName);
    // If the view's hint equals the filter caption already shown, the view counts as applied and
    // the filter is left alone; a view without a hint is always applied.
    if (hint && *hint == view.FilterCaption())
        return;
    // A view that cannot be read keeps its place; the list keeps the filter it has.
    try {
        view.SetFilter(views_->Criteria(aName));
        view.SetFilterActive(true);
    } catch (const ViewError &error) {
        interaction_.ShowMessage(error.what());
    }
}

void ScreenerViewsNavigation::HandleViewClick(QToolButton *aLink)
{
    // With a null link, the pane's current selection is handled instead.
    QToolButton *link = aLink != nullptr ? aLink : parts_.pane.Selected();
    // The start-up setting is written before the link is checked, so it is set even when the link
    // is not a view link.
    workspace_.Settings().SetStartApplicationWith(10);
    const WaitCursor wait;
    if (IsViewLink(link)) {
        if (parts_.showList)
            parts_.showList();
        parts_.screenerGrid.Table()->setFocus();
        ApplyView(link == parts_.defaultView ? std::string(kDefaultView)
                                             : ToStdString(link->property(kViewProperty).toString()));
    }
    // The first row gets focus whether or not a view was applied.
    parts_.screenerGrid.FocusFirstRow();
}

bool ScreenerViewsNavigation::SelectViewByCaption(const std::string &aCaption)
{
    // Before UpdateFiltersList has built the views, no caption can match and the call returns
    // false.
    const std::optional<std::string> name = views_ ? views_->FindByCaption(aCaption) : std::nullopt;
    QToolButton *link = name ? LinkOf(*name) : nullptr;
    if (link == nullptr)
        return false;
    parts_.pane.Select(link);
    return true;
}

void ScreenerViewsNavigation::ScreenerFilterChanged(GridView &aView)
{
    if (!views_)
        return;
    // In RuleCapture mode the new filter is the condition being edited for the current formatting
    // rule; it is posted only when StoreRuleCondition reports true, and no view is selected or
    // made.
    if (aView.GetMode() == GridView::Mode::RuleCapture) {
        Dataset &rules = workspace_.cdsConditionalFormatting;
        if (StoreRuleCondition(rules, aView.Filter()))
            rules.Post();
        return;
    }
    // Other modes, such as FilterReset while EditRuleCondition restores a filter, must not create
    // views, so they are ignored.
    if (aView.GetMode() != GridView::Mode::Normal)
        return;
    try {
        // The outcome names the view to select; when created is true the links are rebuilt first,
        // since LinkOf could not otherwise find the new view's link.
        const ScreenerViews::Outcome outcome = views_->SelectOrCreate(aView);
        if (outcome.created)
            UpdateFiltersList();
        if (QToolButton *link = LinkOf(outcome.name))
            parts_.pane.Select(link);
    } catch (const std::exception &error) {
        interaction_.ShowMessage(error.what());
    }
}

void ScreenerViewsNavigation::SetFiltersWindowRunner(std::function<void(QWidget &)> aRunner)
{
    filtersRunner_ = std::move(aRunner);
}

void ScreenerViewsNavigation::ManageClick()
{
    // The default view is selected and applied before the manager opens, so it starts over the
    // default view.
    parts_.pane.Select(parts_.defaultView);
    HandleViewClick(parts_.defaultView);
    // The callbacks let the window apply a view and select its link, open the screener's filter
    // dialog, and rebuild the pane's view links.
    TfrmFilters *window = TfrmFilters::CreateFilters(*views_, interaction_,
                                                     {[this](const std::string &aName) {
                                                          if (QToolButton *link = LinkOf(aName))
                                                              parts_.pane.Select(link);
                                                          ApplyView(aName);
                                                      },
                                                      [this] { parts_.screenerGrid.RunFilterDialog(); },
                                                      [this] {
                                                          UpdateFiltersList();
                                                      }},
                                                     parts_.screenerGrid.window());
    // A runner set through SetFiltersWindowRunner replaces the modal exec; either way the window
    // is deleted here once it returns.
    if (filtersRunner_)
        filtersRunner_(*window);
    else
        window->exec();
    delete window;
    // If the window left an entry that is not a view link selected, the default view is selected
    // again.
    if (QToolButton *selected = parts_.pane.Selected(); !IsViewLink(selected))
        parts_.pane.Select(parts_.defaultView);
}

TfrmConditionalFormatting *ScreenerViewsNavigation::ConditionalFormattingWindow() const
{
    return static_cast<TfrmConditionalFormatting *>(conditionalFormatting_);
}

TfrmConditionalFormatting &ScreenerViewsNavigation::ShowConditionalFormatting()
{
    // The window is made once and reused; the destroyed connection clears the pointer, so a window
    // deleted elsewhere is made again on the next call.
    if (conditionalFormatting_ == nullptr) {
        TfrmConditionalFormatting *window = TfrmConditionalFormatting::CreateConditionalFormatting(
            workspace_, interaction_,
            {[this] { EditRuleCondition(); },
             [this](const QColor &aCurrent) {
                 // An invalid current colour starts the dialog at yellow; a cancelled dialog
                 // returns an invalid QColor, which goes back to the window as it is.
                 return QColorDialog::getColor(aCurrent.isValid() ? aCurrent : QColor(Qt::yellow),
                                               ConditionalFormattingWindow(), QStringLiteral("Color"));
             }},
            parts_.screenerGrid.window());
        // Qt::Window makes the child a top-level window of its own while the grid's window stays
        // its parent.
        window->setWindowFlag(Qt::Window);
        conditionalFormatting_ = window;
        connect(window, &QObject::destroyed, this, [this] { conditionalFormatting_ = nullptr; });
    }
    TfrmConditionalFormatting &window = *ConditionalFormattingWindow();
    // Every call refreshes the window before it is shown and brought to the front, even when it is
    // already open.
    window.Refresh();
    window.show();
    window.raise();
    window.activateWindow();
    return window;
}

void ScreenerViewsNavigation::EditRuleCondition()
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    // With no rule row there is nothing to edit.
    if (rules.IsEmpty())
        return;
    const bool portfolio = rules.AsString("target") == kPortfolioTarget;
    GridView &view = portfolio ? parts_.myAssetsView : parts_.screenerView;
    DataGrid &grid = portfolio ? parts_.myAssetsGrid : parts_.screenerGrid;
    const Dataset &target = portfolio ? workspace_.cds : workspace_.cdsScreener;
    FilterCriteria criteria;
    try {
        // If the rule's criteria cannot be read against the target's fields, the message is shown
        // and a default-constructed FilterCriteria is used.
        criteria = RuleCriteria(rules, target.Fields());
    } catch (const FilterError &error) {
        interaction_.ShowMessage(error.what());
    }
    // The filter and its active state are kept so the list can show again what it showed once the
    // dialog is done.
    const FilterCriteria before = view.Filter();
    const bool wasActive = view.FilterActive();
    // The rule row is put into edit mode only from Browse; any other state is left as it is.
    if (rules.State() == DatasetState::Browse)
        rules.Edit();
    if (!portfolio) {
        // The filter window's change is captured into the rule, which is posted; no view is made. The
        // screener then shows again what it showed.
        view.SetMode(GridView::Mode::FilterReset);
        // FilterReset around each SetFilter means any filter-change callback it raises is ignored
        // by ScreenerFilterChanged; only the dialog's change, made in RuleCapture, is stored.
        view.SetFilter(criteria);
        view.SetMode(GridView::Mode::RuleCapture);
        grid.RunFilterDialog();
        view.SetMode(GridView::Mode::FilterReset);
        view.SetFilter(before);
        view.SetFilterActive(wasActive);
        view.SetMode(GridView::Mode::Normal);
        return;
    }
    // For the holdings list no callback captures the change: the dialog's filter is stored
    // directly, and only when RunFilterDialog returns true, with column filters turned on just for
    // the dialog.
    view.SetMode(GridView::Mode::FilterReset);
    view.SetFilter(criteria);
    grid.SetColumnFiltering(true);
    if (grid.RunFilterDialog())
        StoreRuleCondition(rules, view.Filter());
    // The holdings list goes back to what it showed; the rule waits to be saved with the navigator.
    view.SetFilter(before);
    view.SetFilterActive(wasActive);
    // Column filtering goes off again, as the constructor left it.
    grid.SetColumnFiltering(false);
    view.SetMode(GridView::Mode::Normal);
}

} // namespace perennia
