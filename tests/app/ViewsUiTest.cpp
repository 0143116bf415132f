/*
 * Drives the main window's screener views through the navigation pane and the filter window, in a
 * temporary folder with a scripted interaction, a fake web and a fixed clock. Open builds a
 * TfrmMain, answers its opening wizard and only then calls StartUp. The tests change saved views
 * either through ScreenerViews on the window's settings or through the screener grid's filter
 * dialog runner. They then read back the link texts, the selected link and the filter caption. The
 * filter window is also built on its own, to check what it gives back. The last test edits a
 * conditional formatting rule's condition through the same runner.
 */
#include "OpeningWizardDriver.h"
#include <DataGrid.h>
#include <FilterDialog.h>
#include <NavigationPane.h>
#include <ScreenerViewsNavigation.h>
#include <TfrmMain.h>

#include <ConditionalFormatting.h>
#include <Dataset.h>
#include <FakeWeb.h>
#include <ListColumns.h>
#include <SavedViews.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// One condition, "ticker equals aTicker", carrying the column name "Symbol". Views made from it
// get captions such as "Symbol = KO".
FilterCriteria Symbol(const std::string &aTicker)
{
    FilterCriteria criteria;
    criteria.conditions.push_back({"ticker", FilterOperator::Equal, Value(aTicker), {}, {}, "Symbol"});
    return criteria;
}

// The test body's window is destroyed before these members. That order matters because the window
// keeps the clock and the addresses of interaction and web.
class ViewsUiTest : public ::testing::Test
{
protected:
    std::unique_ptr<TfrmMain> Open()
    {
        // The data folder is a subfolder of the temporary folder, and the temporary folder itself
        // is passed as the second path.
        auto window = std::make_unique<TfrmMain>(folder.Path() / "PerenniaData", folder.Path(), "Perennia",
                                                 clock, &interaction, &web);
        // The wizard's answers have to be in place before StartUp runs, so this call comes first.
        test::AnswerOpeningWizard(*window);
        window->StartUp();
        return window;
    }

    // Keeps the entries of the grpScreeners group that are tool buttons, in pane order, and skips
    // any other widget. A typical result is "Manage", "Default", then one link per view.
    static std::vector<std::string> ScreenerLinks(TfrmMain &aWindow)
    {
        std::vector<std::string> texts;
        for (QWidget *entry :
             aWindow.Navigation().Entries(aWindow.findChild<QWidget *>(QStringLiteral("grpScreeners"))))
            if (auto *link = qobject_cast<QToolButton *>(entry))
                texts.push_back(link->text().toStdString());
        return texts;
    }

    // The filter window's answer: a condition on the column it was opened for, with aValue typed.
    static std::function<bool(FilterDialog &)> Typing(const QString &aValue)
    {
        // aValue is captured by value because the grid stores the runner and calls it long after
        // Typing has returned.
        return [aValue](FilterDialog &aDialog) {
            const QList<QLineEdit *> values = aDialog.findChildren<QLineEdit *>(QStringLiteral("edValue"));
            // back() takes the last value box, which is the newest condition row when the dialog
            // holds several.
            values.back()->setText(aValue);
            return true;
        };
    }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    // The clock stands still at 2024-03-15 21:30, so nothing in the run moves with the real time.
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 21, 30)};
};

TEST_F(ViewsUiTest, ScreenerFiltersSelectOrMakeTheirViewsInTheNavigationPane)
{
    auto window = Open();
    GlobalSettings &settings = window->Work().Settings();
    ScreenerViews views(settings);
    // Makes "Custom 1", "Custom 2" and "Custom 3" in turn.
    views.SelectOrCreate(Symbol("KO"));
    views.SelectOrCreate(Symbol("PG"));
    views.SelectOrCreate(Symbol("T"));
    // After the delete the remaining views keep their names: "Custom 3" is not renumbered into the
    // gap.
    views.Delete("Custom 2");
    // The views were changed through ScreenerViews rather than through the window, so the pane has
    // to be rebuilt before it shows them.
    window->UpdateFiltersList();
    EXPECT_EQ(ScreenerLinks(*window),
              (std::vector<std::string>{"Manage", "Default", "Custom 1", "Custom 3"}));

    DataGrid &grid = window->ScreenerGrid();
    grid.SetFilterDialogRunner(Typing(QStringLiteral("MO")));
    // "Symbol = MO" matches no saved view, so a new view is made. It takes the free name "Custom
    // 2", is added after "Custom 3", becomes the selected link, and gets the caption as its
    // tooltip.
    ASSERT_TRUE(grid.RunFilterDialog("ticker"));
    EXPECT_EQ(window->ScreenerView().FilterCaption(), "Symbol = MO");
    EXPECT_EQ(ScreenerLinks(*window),
              (std::vector<std::string>{"Manage", "Default", "Custom 1", "Custom 3", "Custom 2"}));
    EXPECT_EQ(window->Navigation().Selected()->text(), QStringLiteral("Custom 2"));
    EXPECT_EQ(window->Navigation().Selected()->toolTip(), QStringLiteral("Symbol = MO"));

    // A saved view's link puts its filter in force; the same filter typed again makes no new view.
    window->Views().HandleViewClick(window->Views().LinkOf("Custom 1"));
    EXPECT_EQ(window->ScreenerView().FilterCaption(), "Symbol = KO");
    // This runner overwrites the first value box, turning the Custom 1 filter into "Symbol = MO"
    // again.
    grid.SetFilterDialogRunner([](FilterDialog &aDialog) {
        aDialog.findChild<QLineEdit *>(QStringLiteral("edValue"))->setText(QStringLiteral("MO"));
        return true;
    });
    ASSERT_TRUE(grid.RunFilterDialog());
    // The filter equals Custom 2's, so no sixth link appears and Custom 2 is selected.
    EXPECT_EQ(ScreenerLinks(*window).size(), 5u);
    EXPECT_EQ(window->Navigation().Selected()->text(), QStringLiteral("Custom 2"));
    // The filter strip shows while a filter is in force; the Default view clears the filter and
    // hides the strip again.
    EXPECT_TRUE(grid.FilterStrip()->isVisibleTo(&grid));

    window->Views().HandleViewClick(window->Views().LinkOf("Default"));
    EXPECT_EQ(window->ScreenerView().FilterCaption(), "");
    EXPECT_FALSE(grid.FilterStrip()->isVisibleTo(&grid));
}

TEST_F(ViewsUiTest, AViewThatCannotBeReadSaysSoInAPlainMessage)
{
    auto window = Open();
    // The second stored string cannot be read as a filter.
    window->Work().Settings().WriteSavedView("Broken", {"x", "not a filter"});
    window->UpdateFiltersList();
    window->Views().HandleViewClick(window->Views().LinkOf("Broken"));
    EXPECT_EQ(
        interaction.messages,
        (std::vector<std::string>{"The view \"Broken\" cannot be read: its stored filter is damaged."}));
    // The damaged view is not removed; its link stays in the pane.
    EXPECT_NE(window->Views().LinkOf("Broken"), nullptr);
}

TEST_F(ViewsUiTest, TheFilterWindowShowsAndGivesBackWhatItWasGiven)
{
    // Filter: a Between condition joined by Or to a nested group that holds an InList and an
    // IsNotBlank condition.
    const ListDescription list = ScreenerList();
    const auto screener = MakeDataset("cdsScreener");
    FilterCriteria criteria;
    criteria.join = FilterJoin::Or;
    criteria.conditions.push_back(
        {"dividend_yield", FilterOperator::Between, Value(3.0), Value(5.5), {}, {}});
    FilterCriteria group;
    group.conditions.push_back({"ticker", FilterOperator::InList, {}, {}, {Value("KO"), Value("PG")}, {}});
    group.conditions.push_back({"notes", FilterOperator::IsNotBlank, {}, {}, {}, {}});
    criteria.groups.push_back(group);
    // The criteria are given the list's column names so that they equal what the dialog gives
    // back.
    NameFieldsAsColumns(criteria, list);

    FilterDialog dialog(list, screener->Fields(), criteria);
    ASSERT_TRUE(dialog.Criteria().has_value());
    EXPECT_EQ(*dialog.Criteria(), criteria);
    EXPECT_EQ(dialog.CaptionText(), QStringLiteral("Filter: ") + QString::fromStdString(criteria.Caption()));

    // The first upper-bound box belongs to the Between condition.
    QLineEdit *upper = dialog.findChildren<QLineEdit *>(QStringLiteral("edValue2")).front();
    // main sets the C locale, where the decimal sign is ".", so "5,5" cannot be read. Criteria
    // then has no value, OK is disabled and the caption names the error.
    upper->setText(QStringLiteral("5,5"));
    EXPECT_FALSE(dialog.Criteria().has_value());
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dialog.CaptionText().startsWith(QStringLiteral("\"5,5\" is not a value of")));
    // A readable value re-enables OK and arrives as the double 6.0.
    upper->setText(QStringLiteral("6"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.Criteria()->conditions[0].value2, Value(6.0));
}

// The rule record is posted before the edit, so EditRuleCondition works on a record in Browse
// state.
TEST_F(ViewsUiTest, ARulesScreenerConditionIsCapturedWithoutMakingAView)
{
    auto window = Open();
    Workspace &workspace = window->Work();
    Dataset &rules = workspace.cdsConditionalFormatting;
    rules.Append();
    rules.Set("target", "W");
    rules.Set("color", Value(int64_t{0xFF}));
    rules.Post();

    // The filter window opens on the rule's (empty) condition: a condition is added the way a person would.
    window->ScreenerGrid().SetFilterDialogRunner([](FilterDialog &aDialog) {
        // The rule has no condition yet, so a row is added first, and the field combo is chosen by
        // its item data "ticker".
        aDialog.findChild<QPushButton *>(QStringLiteral("btnAddCondition"))->click();
        auto *field = aDialog.findChildren<QComboBox *>(QStringLiteral("cbField")).back();
        field->setCurrentIndex(field->findData(QStringLiteral("ticker")));
        aDialog.findChildren<QLineEdit *>(QStringLiteral("edValue")).back()->setText(QStringLiteral("KO"));
        return true;
    });
    window->Views().EditRuleCondition();
    EXPECT_EQ(rules.State(), DatasetState::Browse);
    // The caption uses the column name, while FilterText holds the field-level expression "ticker
    // = 'KO'".
    EXPECT_EQ(rules.AsString("FilterCaption"), "Symbol = KO");
    EXPECT_EQ(rules.AsString("FilterText"), "ticker = 'KO'");
    // The captured condition creates no saved view and leaves the screener's own filter and mode
    // as they were.
    EXPECT_TRUE(ScreenerViews(workspace.Settings()).List().empty());
    EXPECT_EQ(window->ScreenerView().GetMode(), GridView::Mode::Normal);
    EXPECT_EQ(window->ScreenerView().FilterCaption(), "");
}

} // namespace
} // namespace perennia
