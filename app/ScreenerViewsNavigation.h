#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QToolButton;
class QWidget;

namespace perennia {

class DataGrid;
class GridView;
class Interaction;
class NavigationPane;
class ScreenerViews;
class TfrmConditionalFormatting;
class Workspace;

// Keeps the "Screeners" links of the navigation pane in step with the saved views and routes the two
// lists' filter changes: a screener filter selects or creates its view, and while a colouring rule's
// condition is edited the lists' filter windows fill the rule instead. It opens the "Screeners" and the
// "Conditional Formatting" windows. The views and the colouring are the core's.
class ScreenerViewsNavigation : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        NavigationPane &pane;
        QWidget *group;
        QToolButton *manage;
        QToolButton *defaultView;
        GridView &screenerView;
        DataGrid &screenerGrid;
        GridView &myAssetsView;
        DataGrid &myAssetsGrid;
        // Brings the screener list to the front.
        std::function<void()> showList;
    };

    ScreenerViewsNavigation(Workspace &aWorkspace, Interaction &aInteraction, Parts aParts,
                            QObject *aParent = nullptr);
    ~ScreenerViewsNavigation() override;

    // UpdateFiltersList: one link per saved view after "Default", in file order.
    void UpdateFiltersList();
    // HandleViewClick: "Default" or a saved view's link (null: the selected one) applied to the screener.
    void HandleViewClick(QToolButton *aLink);
    // SelectViewByCaption: selects the link of the view with that description.
    bool SelectViewByCaption(const std::string &aCaption);
    // The "Manage" link: "Default" applied, then the "Screeners" window.
    void ManageClick();
    // Whether a link of the "Screeners" group is one of the views ("Default" included).
    bool IsViewLink(const QToolButton *aLink) const;
    QToolButton *LinkOf(const std::string &aName) const;

    // The "Conditional Formatting" window, made on the first request and shown again on later ones.
    TfrmConditionalFormatting &ShowConditionalFormatting();
    TfrmConditionalFormatting *ConditionalFormattingWindow() const;
    // Edits the condition of the rules dataset's current record in its list's filter window.
    void EditRuleCondition();

    // Replaces the modal "Screeners" window (tests and screenshots): it gets the window before it is run.
    void SetFiltersWindowRunner(std::function<void(QWidget &)> aRunner);

private:
    void ScreenerFilterChanged(GridView &aView);
    void ApplyView(const std::string &aName);

    Workspace &workspace_;
    Interaction &interaction_;
    Parts parts_;
    std::unique_ptr<ScreenerViews> views_;
    QWidget *conditionalFormatting_ = nullptr;
    std::function<void(QWidget &)> filtersRunner_;
};

} // namespace perennia
