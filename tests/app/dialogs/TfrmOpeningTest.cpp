/*
 * Runs the first start on an empty data folder, where TfrmMain::StartUp shows the opening wizard
 * modally. StartWith schedules its driver before starting up and polls until the wizard is the
 * active modal widget. Clicks and keys then run inside the wizard's own event loop, as a person's
 * would. After StartUp returns, the tests check its outcome, the main window's portfolio and
 * greeting, and the settings files written under the data folder.
 */
#include "OpeningWizardDriver.h"

#include <CurrencyEdit.h>
#include <NavigationPane.h>
#include <TfrmMain.h>
#include <TfrmOpening.h>

#include <Calendar.h>
#include <DataFolder.h>
#include <FakeWeb.h>
#include <Settings.h>
#include <TestSupport.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// The first run on an empty data folder: the wizard is shown modally by the start-up, and is driven from
// its own event loop as a person would.
class OpeningWizardTest : public ::testing::Test
{
protected:
    // The data folder is a subfolder of the temporary folder, whose path is passed to TfrmMain as
    // the second folder.
    fs::path Data() const { return folder.Path() / "PerenniaData"; }

    // Starts the main window; aDrive runs with the wizard once it is on screen.
    StartupSequence::Outcome StartWith(std::function<void(TfrmOpening &)> aDrive)
    {
        // Timers are bound to guard, so any still pending are dropped when it is destroyed at
        // return.
        QObject guard;
        // Retries every 10 ms until the active modal widget is a TfrmOpening, then runs aDrive
        // once on it. It refers to itself by reference, which stays valid while StartWith runs.
        std::function<void()> look = [&] {
            auto *wizard = qobject_cast<TfrmOpening *>(QApplication::activeModalWidget());
            if (wizard == nullptr) {
                QTimer::singleShot(10, &guard, look);
                return;
            }
            aDrive(*wizard);
        };
        QTimer::singleShot(0, &guard, look);
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        // StartUp blocks while the wizard is modal, so the timer scheduled above is what drives
        // it.
        return window->StartUp();
    }

    template<typename Widget>
    static Widget *Find(TfrmOpening &aWizard, const char *aName)
    {
        auto *widget = aWizard.findChild<Widget *>(QString::fromLatin1(aName));
        EXPECT_NE(widget, nullptr) << aName;
        return widget;
    }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 9, 30)};
    std::unique_ptr<TfrmMain> window;
};

TEST_F(OpeningWizardTest, TheFirstRunGoesThroughTheWizardToTheNewPortfolio)
{
    int refusedOnPage = 0;
    QString minimumFormat;
    const auto outcome = StartWith([&](TfrmOpening &aWizard) {
        EXPECT_EQ(aWizard.windowTitle(), QStringLiteral("Perennia"));
        EXPECT_EQ(Find<QLabel>(aWizard, "lblPage")->text(), QStringLiteral("1/3"));
        EXPECT_EQ(Find<QLabel>(aWizard, "lblMotto")->text(), QStringLiteral("Your portfolio, your income"));
        auto *name = Find<QLineEdit>(aWizard, "edtPortfolioName");
        EXPECT_EQ(name->text(), QStringLiteral("Portfolio"));
        // Without portfolios there is nothing to copy from.
        EXPECT_TRUE(Find<QRadioButton>(aWizard, "rbCopyFrom")->isHidden());
        auto *next = Find<QPushButton>(aWizard, "btnContinue");

        // An empty name is refused on the name's page, whatever else is missing.
        name->setText(QStringLiteral("   "));
        next->click();
        EXPECT_EQ(Find<QLabel>(aWizard, "lblPage")->text(), QStringLiteral("2/3"));
        next->click();
        next->click();
        refusedOnPage = aWizard.Page();
        EXPECT_EQ(name->text(), QString());

        // Surrounding spaces are dropped: the portfolio is saved as "Dividends".
        name->setText(QStringLiteral(" Dividends "));
        next->click();
        Find<QRadioButton>(aWizard, "rbPricePlan")->click();
        auto *cents = Find<CurrencyEdit>(aWizard, "edtPricePerStock");
        EXPECT_EQ(aWizard.focusWidget(), cents) << "choosing a plan puts the cursor into its first amount";
        // The typed "3.5" is stored as 4 in the portfolio's settings.
        QTest::keyClicks(cents, QStringLiteral("3.5"));
        // Currency index 1 gives the minimum field the "€,0.00" display format.
        Find<QComboBox>(aWizard, "cbCommissionsCurrency")->setCurrentIndex(1);
        minimumFormat
            = QString::fromStdString(Find<CurrencyEdit>(aWizard, "edtPriceMinimum")->DisplayFormat());
        next->click();
        Find<QLineEdit>(aWizard, "edtYourName")->setText(QStringLiteral("Dana"));
        next->click();
    });

    ASSERT_EQ(outcome, StartupSequence::Outcome::ShowWindow);
    EXPECT_EQ(interaction.messages, std::vector<std::string>{"Portfolio name is missing"});
    EXPECT_EQ(refusedOnPage, 1);
    EXPECT_EQ(minimumFormat, QStringLiteral("€,0.00"));
    EXPECT_EQ(window->Work().CurrentPortfolio(), "Dividends");
    // The greeting uses the name typed on page 3 and "morning" from the 9:30 clock.
    EXPECT_EQ(window->Greeting(), QStringLiteral("Good morning Dana, you are now viewing Dividends"));
    bool linked = false;
    // The new portfolio must appear as a link in the navigation pane's second group.
    for (QWidget *entry : window->Navigation().Entries(window->Navigation().Groups()[1]))
        if (auto *link = qobject_cast<QToolButton *>(entry))
            linked = linked || link->text() == QStringLiteral("Dividends");
    EXPECT_TRUE(linked);
    PortfolioSettings settings(Data() / "Dividends");
    EXPECT_TRUE(settings.CommissionsPrice());
    EXPECT_EQ(settings.PricePerStockCommission(), 4);
    EXPECT_EQ(settings.CommissionsCurrency(), 1);
    GlobalSettings global(Data(), folder.Path());
    EXPECT_EQ(global.LastPortfolio(), "Dividends");
    EXPECT_EQ(global.IncludedPortfolios(), ",\"Dividends\"");
}

TEST_F(OpeningWizardTest, ClosingTheFirstRunWizardAsksAndOnlyYesEndsTheApplication)
{
    // The first close question is answered no and the second yes.
    interaction.answers = {false, true};
    bool openAfterNo = false;
    const auto outcome = StartWith([&](TfrmOpening &aWizard) {
        // Escape asks first. After the no, the wizard stays visible; close then asks again.
        QTest::keyClick(&aWizard, Qt::Key_Escape);
        openAfterNo = aWizard.isVisible();
        aWizard.close();
    });
    EXPECT_EQ(outcome, StartupSequence::Outcome::EndApplication);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(interaction.questions, (std::vector<std::string>{"The application will be closed, continue?",
                                                               "The application will be closed, continue?"}));
    // Leaving the first run creates no portfolio and no last portfolio.
    EXPECT_TRUE(DataFolder(Data()).Portfolios().empty());
    EXPECT_EQ(GlobalSettings(Data(), folder.Path()).LastPortfolio(), "");
}

} // namespace
} // namespace perennia
