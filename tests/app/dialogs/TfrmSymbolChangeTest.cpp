/*
 * Checks the symbol change and split dialog against a workspace holding one saved position. The
 * lookups for company identity and price are stubbed, the clock is fixed, and a scripted
 * interaction records messages and supplies confirmation answers. The fixture builds the portfolio
 * and saves it. Open wires these services into the dialog's factory, and Find fetches named child
 * widgets, reporting any that is absent. The single test walks the form's field rules in order and
 * ends with a confirmed 2-for-1 split that rewrites the stored holding.
 */
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <TfrmSymbolChange.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::Add;
using test::D;

// Portfolio "Main" holds 10 KO, saved; the sources know every symbol but "NONE" and price it at 50.
class TfrmSymbolChangeTest : public ::testing::Test
{
protected:
    TfrmSymbolChangeTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
    {
        test::OpenNewPortfolio(workspace_, "Main");
        // The holding goes into both cds and cdsScreener, and both are saved, so the dialog starts
        // from stored data rather than unsaved edits.
        Add(workspace_.cds,
            {{"ticker", Value("KO")}, {"company_name", Value("Coca-Cola Co")}, {"stocks", 10.0}});
        Add(workspace_.cdsScreener, {{"ticker", Value("KO")}, {"stocks", 10.0}});
        workspace_.Save(workspace_.cds);
        workspace_.Save(workspace_.cdsScreener);
    }

    std::unique_ptr<TfrmSymbolChange> Open(const std::string &aSymbol, bool aFetch)
    {
        // The services are the workspace, the interaction, the clock, an identity lookup, a price
        // lookup and a third callable that always returns false here.
        const SymbolChangeServices services{
            workspace_,
            interaction_,
            clock_,
            [](std::string_view aLooked) {
                // "NONE" gets a default-constructed identity; any other symbol gets its own text
                // plus " Co". Opening with "ko" yet expecting "KO Co" shows the symbol reaches
                // this lookup upper-cased.
                return aLooked == "NONE" ? CompanyIdentity{}
                                         : CompanyIdentity{std::string(aLooked) + " Co", "Staples", REGULAR};
            },
            [](std::string_view) { return 50.0; },
            [] {
                return false;
            }};
        return TfrmSymbolChange::CreateSymbolChange(services, aSymbol, aFetch);
    }

    template<typename Widget>
    static Widget *Find(QWidget &aWindow, const char *aName)
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in void
        // functions; a missing widget is reported by name and nullptr is returned.
        auto *widget = aWindow.findChild<Widget *>(QString::fromLatin1(aName));
        EXPECT_NE(widget, nullptr) << aName;
        return widget;
    }

    // Members are constructed in declaration order, so temp_ and clock_ exist before workspace_
    // takes temp_.Path() and before Open hands the clock to the dialog.
    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    test::ScriptedInteraction interaction_;
};

TEST_F(TfrmSymbolChangeTest, TheFieldsShowTheRulesOfSplitAndTheNewSymbol)
{
    const auto window = Open("ko", true);
    window->show();
    auto *toSymbol = Find<QLineEdit>(*window, "teToSymbol");
    auto *split = Find<QCheckBox>(*window, "cbSplit");
    auto *ratioFrom = Find<QDoubleSpinBox>(*window, "seRatioFrom");
    EXPECT_EQ(window->windowTitle().toStdString(), "Symbol Change/Split");
    EXPECT_EQ(Find<QLabel>(*window, "lblFromDetails")->text().toStdString(),
              "Ticker: KO\nCompany: KO Co\nSector: Staples");
    // The 'from' ratio stays disabled until the split box is checked.
    EXPECT_FALSE(ratioFrom->isEnabled());

    // Continue before the new symbol's details were fetched.
    QTest::mouseClick(Find<QPushButton>(*window, "btnContinue"), Qt::LeftButton);
    // Continue is refused while the new symbol has no fetched details: exactly one message,
    // kGetNewTickerInfo, and no outcome yet.
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{std::string(kGetNewTickerInfo)});

    // Checking split copies the old symbol into the new-symbol field, locks that field, enables
    // the ratio and fills the new symbol's details from the same lookup.
    QTest::mouseClick(split, Qt::LeftButton);
    EXPECT_TRUE(split->isChecked());
    EXPECT_EQ(toSymbol->text().toStdString(), "KO");
    EXPECT_FALSE(toSymbol->isEnabled());
    EXPECT_TRUE(ratioFrom->isEnabled());
    EXPECT_EQ(Find<QLabel>(*window, "lblToDetails")->text().toStdString(),
              "Ticker: KO\nCompany: KO Co\nSector: Staples");

    // Unchecking undoes all of it: the field is emptied and unlocked, and the form no longer
    // counts a new symbol as checked.
    QTest::mouseClick(split, Qt::LeftButton);
    EXPECT_FALSE(split->isChecked());
    EXPECT_EQ(toSymbol->text().toStdString(), "");
    EXPECT_TRUE(toSymbol->isEnabled());
    EXPECT_FALSE(window->Form().NewSymbolChecked());

    // A new symbol typed and left, then a 2-for-1 split confirmed: the files are rewritten and the window
    // ends.
    toSymbol->setText(QStringLiteral("ko"));
    // setText alone does not emit textEdited, so both signals are emitted by hand to act like
    // typing and leaving the field; typing the old symbol again turns split back on.
    emit toSymbol->textEdited(QStringLiteral("ko"));
    emit toSymbol->editingFinished();
    EXPECT_TRUE(split->isChecked());
    Find<QDoubleSpinBox>(*window, "seRatioTo")->setValue(2);
    // The single true answers the confirmation asked on Continue.
    interaction_.answers = {true};
    QTest::mouseClick(Find<QPushButton>(*window, "btnContinue"), Qt::LeftButton);
    ASSERT_TRUE(window->Outcome());
    EXPECT_TRUE(window->Outcome()->split);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    // With the 'to' ratio at 2, the 10 held shares become 20.
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), 20);
    // The last price comes from the price stub, which answers 50 for any symbol.
    EXPECT_EQ(workspace_.cds.AsFloat("last_price"), 50);
}

} // namespace
} // namespace perennia
