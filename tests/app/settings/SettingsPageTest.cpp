/*
 * Checks the main window's settings page against the settings files on disk. The fixture writes a
 * one-holding portfolio and turns its start-up updates off. Each test opens a TfrmMain over the
 * temporary data folder, changes a control, and reads the result back through a fresh ProfileFile
 * reader or the window's widgets. Calling Open again acts as a restart, because each call builds a
 * new window from the stored files. The tests cover immediate writes, the guard that keeps loading
 * from writing, start-page and date-format effects, feedback and donate actions, spreadsheet file
 * types and where each tool sits.
 */
#include "PortfolioFiles.h"

#include <SettingsPage.h>
#include <SpreadsheetPane.h>
#include <TfrmMain.h>

#include <AtomicFile.h>
#include <Calendar.h>
#include <FakeWeb.h>
#include <ProfileFile.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// The one holding the "Main" portfolio starts with.
const test::Fields kHolding
    = {{"ticker", Value(std::string("KO"))}, {"industry", Value(std::string("Consumer Defensive"))},
       {"stock_type", Value(int64_t{0})},    {"stocks", Value(10.0)},
       {"price_bought", Value(50.0)},        {"last_price", Value(55.0)}};

// The main window over a data folder with the portfolio "Main", whose start-up updates are off so that
// nothing but the test changes the settings.
class SettingsPageTest : public ::testing::Test
{
protected:
    // Runs before every test. With the start-up updates off, only the test's own actions write the
    // settings files.
    SettingsPageTest()
    {
        test::WritePortfolio(Data(), "Main", {kHolding}, {});
        PortfolioSettings portfolio(Data() / "Main");
        portfolio.SetAutoUpdateDiv(false);
        portfolio.SetAutoUpdatePortfolioPrice(false);
        GlobalSettings global(Data(), folder.Path());
        global.SetLastPortfolio("Main");
        global.SetAutoUpdateExchangeRate(false);
        global.SetCheckVersion(false);
    }

    fs::path Data() const { return folder.Path() / "PerenniaData"; }
    // Global settings live in the data folder and each portfolio's settings in its own subfolder;
    // both files are named Settings.ini.
    fs::path GlobalFile() const { return Data() / "Settings.ini"; }
    fs::path PortfolioFile() const { return Data() / "Main" / "Settings.ini"; }

    // The old window is destroyed before the new one is built, so two windows never work over the
    // same files at once.
    void Open()
    {
        window.reset();
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        ASSERT_EQ(window->StartUp(), StartupSequence::Outcome::ShowWindow);
        window->show();
    }

    template<typename Widget>
    Widget *Find(const char *aName) const
    {
        auto *widget = window->findChild<Widget *>(QString::fromLatin1(aName));
        EXPECT_NE(widget, nullptr) << aName;
        return widget;
    }

    // A value as a fresh reader finds it on disk.
    static std::string OnDisk(const fs::path &aFile, const char *aSection, const char *aKey)
    {
        // The "<absent>" default tells a missing key apart from a stored "0" or an empty value.
        return ProfileFile(aFile).ReadString(aSection, aKey, "<absent>");
    }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2025, 9, 15), 10)};
    std::unique_ptr<TfrmMain> window;
};

// A file's identity and time: an atomic save replaces the file, so any write changes them.
std::pair<ino_t, long> FileStamp(const fs::path &aFile)
{
    struct stat status
    {};
    // A file that cannot be stat'ed gives {0, 0}, so a missing file compares equal only to another
    // missing one.
    if (::stat(aFile.c_str(), &status) != 0)
        return {0, 0};
    // The modification time in nanoseconds: 2 seconds and 5 nanoseconds give 2000000005. Together
    // with the inode, this changes on any replacement, even within the same second.
    return {status.st_ino, status.st_mtim.tv_nsec + status.st_mtim.tv_sec * 1000000000L};
}

TEST_F(SettingsPageTest, EverySwitchWritesItsSettingAtOnce)
{
    Open();
    // Each case pairs a control's object name with the section and key it writes, and says whether
    // that key is in the portfolio file rather than the global one.
    struct Case
    {
        const char *control;
        const char *section;
        const char *key;
        bool portfolio;
    };
    const Case cases[] = {
        {"cbAutoUpdateDiv", "General", "AutoUpdateDiv", true},
        {"cbAutoUpdatePortfolioPrice", "General", "AutoUpdatePortfolioPrice", true},
        {"cbHideCents", "General", "HideTotalsCents", true},
        {"cbDashboardGross", "General", "DashboardGross", true},
        {"cbAutoUpdateExchangeRate", "General", "AutoUpdateExchangeRate", false},
        {"cbCheckVersion", "General", "CheckVersion", false},
        {"cbShowFinancialInBrowser", "General", "ShowFinancialInBrowser", false},
        {"cbIsraeliMode", "General", "IsraeliMode", false},
        {"cbShow0", "PortfolioTabs", "ShowOverview", false},
        {"cbShow1", "PortfolioTabs", "ShowMyAssets", false},
        {"cbShow2", "PortfolioTabs", "ShowDividendsHistory", false},
        {"cbShow3", "PortfolioTabs", "ShowStocksDiversity", false},
        {"cbShow4", "PortfolioTabs", "ShowSectorsDiversity", false},
        {"cbShow5", "PortfolioTabs", "ShowMonthlyDividends", false},
        {"cbShow6", "PortfolioTabs", "ShowYearlyPaymentMatrix", false},
        {"cbShow7", "PortfolioTabs", "ShowROI", false},
        {"cbShow8", "PortfolioTabs", "ShowGainLoss", false},
        {"cbShow9", "PortfolioTabs", "ShowIncrease", false},
    };
    for (const Case &c : cases) {
        auto *box = Find<QCheckBox>(c.control);
        ASSERT_NE(box, nullptr);
        // Two clicks per control check both the checked and the unchecked value on disk, whatever
        // state the box started in.
        for (int click = 0; click < 2; ++click) {
            box->click();
            EXPECT_EQ(OnDisk(c.portfolio ? PortfolioFile() : GlobalFile(), c.section, c.key),
                      box->isChecked() ? "1" : "0")
                << c.control;
        }
    }

    auto *startWith = Find<QComboBox>("cbStartWith");
    // Eleven start-page choices; the stored value is the chosen index written as text.
    ASSERT_EQ(startWith->count(), 11);
    EXPECT_EQ(startWith->itemText(2), QStringLiteral("Screener"));
    EXPECT_EQ(startWith->itemText(10), QStringLiteral("Last page I was"));
    startWith->setCurrentIndex(8);
    EXPECT_EQ(OnDisk(GlobalFile(), "General", "StartWith"), "8");
    auto *dateFormat = Find<QComboBox>("cbDateFormat");
    ASSERT_EQ(dateFormat->count(), 3);
    dateFormat->setCurrentIndex(2);
    EXPECT_EQ(OnDisk(GlobalFile(), "General", "DateFormat"), "2");
    auto *name = Find<QLineEdit>("edtYourName");
    name->clear();
    name->insert(QStringLiteral("D"));
    EXPECT_EQ(OnDisk(GlobalFile(), "General", "YourName"), "D") << "written on every change";
    // The second insert appends, and the whole text is written again.
    name->insert(QStringLiteral("ana"));
    EXPECT_EQ(OnDisk(GlobalFile(), "General", "YourName"), "Dana");
}

TEST_F(SettingsPageTest, LoadingTheSettingsIntoThePageWritesNothing)
{
    Open();
    // Values other than what the page shows, put in behind the program's back, then loaded as a portfolio
    // switch loads them.
    {
        // These writers leave scope before the reloads below, so the workspace reads what they
        // set.
        GlobalSettings global(Data(), folder.Path());
        global.SetIsraeliMode(true);
        global.SetStartWith(10);
        global.SetDateFormat(1);
        global.SetYourName("Dana");
        global.SetShowROI(false);
        global.SetShowFinancialInBrowser(true);
        PortfolioSettings portfolio(Data() / "Main");
        portfolio.SetHideTotalsCents(true);
        portfolio.SetAutoUpdateDiv(true);
        portfolio.SetDashboardGross(true);
    }
    // The workspace rereads both files, as a portfolio switch does, so the page's editors now
    // differ from the stored values.
    window->Work().Settings().Reload();
    window->Work().Portfolio().Reload();
    // Text, inode and modification time are taken before loading, so any save is caught, even one
    // that writes identical content.
    const std::string globalText = ReadWholeFile(GlobalFile());
    const auto globalBefore = FileStamp(GlobalFile());
    const auto portfolioBefore = FileStamp(PortfolioFile());
    // The same guard the main window sets around loading. The page is then loaded a second time
    // below without it.
    window->Work().LoadingSettings = true;
    window->LoadSettingsIntoEditors();
    window->LoadPortfolioSettingsIntoEditors();
    window->Work().LoadingSettings = false;
    // The settings page holds its own writes while it loads, even when not told to.
    auto *page = Find<SettingsPage>("pnlSettings");
    page->LoadSettings();
    page->LoadPortfolioSettings();

    EXPECT_TRUE(Find<QCheckBox>("cbIsraeliMode")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbHideCents")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbAutoUpdateDiv")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("cbShow7")->isChecked());
    EXPECT_EQ(Find<QComboBox>("cbStartWith")->currentIndex(), 10);
    EXPECT_EQ(Find<QComboBox>("cbDateFormat")->currentIndex(), 1);
    EXPECT_EQ(Find<QLineEdit>("edtYourName")->text(), QStringLiteral("Dana"));
    // Unchanged content and stamps mean no save happened at all.
    EXPECT_EQ(ReadWholeFile(GlobalFile()), globalText);
    EXPECT_EQ(FileStamp(GlobalFile()), globalBefore);
    EXPECT_EQ(FileStamp(PortfolioFile()), portfolioBefore);
}

TEST_F(SettingsPageTest, UncheckingRoiHidesItAtOnceAndAfterARestart)
{
    Open();
    // Tab 7 is the ROI tab that cbShow7 controls.
    ASSERT_TRUE(window->Dashboard().isTabVisible(7));
    Find<QCheckBox>("cbShow7")->click();
    // The tab hides at once. After the restart, the stored off value keeps it hidden while the
    // next tab stays visible.
    EXPECT_FALSE(window->Dashboard().isTabVisible(7));
    Open();
    EXPECT_FALSE(window->Dashboard().isTabVisible(7));
    EXPECT_FALSE(Find<QCheckBox>("cbShow7")->isChecked());
    EXPECT_TRUE(window->Dashboard().isTabVisible(8));
}

TEST_F(SettingsPageTest, TheDateFormatChangesTheShownDatesAtOnce)
{
    PortfolioSettings(Data() / "Main").SetLastUpdatePrices(MakeDateTime(DateFromCivil(2017, 2, 1), 9, 30));
    Open();
    auto *prices = Find<QLabel>("lblLastPriceUpdate");
    // Index 0 of the date-format list shows the day first, index 1 the month first and index 2 the
    // year first. The label is redrawn on each change.
    EXPECT_EQ(prices->text(), QStringLiteral("Last updated at 01/02/2017 09:30:00"));
    Find<QComboBox>("cbDateFormat")->setCurrentIndex(1); // "mm/dd/yyyy"
    EXPECT_EQ(prices->text(), QStringLiteral("Last updated at 02/01/2017 09:30:00"));
    Find<QComboBox>("cbDateFormat")->setCurrentIndex(2);
    EXPECT_EQ(prices->text(), QStringLiteral("Last updated at 2017/02/01 09:30:00"));
}

TEST_F(SettingsPageTest, TheStartPageFollowsTheChoiceAndTheLastPage)
{
    GlobalSettings(Data(), folder.Path()).SetStartWith(2); // "Screener"
    Open();
    // Starting with the screener opens the list panel.
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::List);
    EXPECT_EQ(GlobalSettings(Data(), folder.Path()).StartApplicationWith(), 10);

    GlobalSettings(Data(), folder.Path()).SetStartWith(10); // "Last page I was"
    Open();
    // The last page is remembered across starts with no click in between.
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::List) << "the screener was the last page";
    // Shows the portfolio panel and its ROI tab, and the next start restores both the panel and
    // the tab.
    window->ShowStartPage(0);
    window->Dashboard().setCurrentIndex(7); // ROI
    Open();
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::Portfolio);
    EXPECT_EQ(window->Dashboard().currentIndex(), 7);

    // Opening the settings page through its link is remembered as the last page too.
    Find<QToolButton>("lnkSettings")->click();
    Open();
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::Settings);
}

TEST_F(SettingsPageTest, TheIsraeliPickerPutsTheChosenSecuritysSymbolIntoTheSymbolBox)
{
    Open();
    auto *button = Find<QToolButton>("btnIsraeliStocks");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Israeli Stocks"));
    EXPECT_TRUE(button->isHidden()) << "Israeli mode is off by default";
    Find<QCheckBox>("cbIsraeliMode")->click();
    EXPECT_FALSE(button->isHidden());

    // The second record of the map table is picked, and the list is then searched for it by its
    // full name.
    Dataset &israelis = window->Work().cdsIsraelisMapTable;
    ASSERT_GT(israelis.RecordCount(), 1u);
    israelis.MoveTo(1);
    const QString fullName = QString::fromStdString(israelis.AsString("stock_full_name"));
    const QString symbol = QString::fromStdString(israelis.AsString("google_code"));
    // The symbol carries the TLV: prefix, and the symbol box must receive it unchanged.
    ASSERT_TRUE(symbol.startsWith(QStringLiteral("TLV:")));

    button->click();
    auto *list = Find<QListWidget>("lbIsraelis");
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), static_cast<int>(israelis.RecordCount()));
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "nothing is chosen when it opens";
    const QList<QListWidgetItem *> found = list->findItems(fullName, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    // Emitting the signal acts as a click on the found item without needing its position on
    // screen.
    emit list->itemClicked(found.front());
    EXPECT_FALSE(list->isVisible());
    // Picking hides the list and copies that record's google_code into the symbol box.
    EXPECT_EQ(Find<QLineEdit>("teSymbols")->text(), symbol);

    // Turning the mode off hides the picker button again.
    Find<QCheckBox>("cbIsraeliMode")->click();
    EXPECT_TRUE(button->isHidden());
}

TEST_F(SettingsPageTest, SendKeepsTheFeedbackAndMailsItOnlyToTheSetAddress)
{
    Open();
    auto *email = Find<QLineEdit>("edtContactEmail");
    auto *feedback = Find<QPlainTextEdit>("memFeedback");
    auto *send = Find<QPushButton>("btnSend");
    email->setText(QStringLiteral("dana@mail"));
    feedback->setPlainText(QStringLiteral("Nice & useful"));
    // The first address is refused and the second accepted, so Send follows the address text.
    EXPECT_FALSE(send->isEnabled()) << "the address is not valid";
    email->setText(QStringLiteral("dana@mail.com"));
    EXPECT_TRUE(send->isEnabled());
    send->click();
    // The kept file sits in the data folder and is named from the fixed clock's date and time.
    const fs::path kept = Data() / "feedback-20250915-100000.txt";
    ASSERT_TRUE(fs::exists(kept));
    // After sending, the memo is cleared, the address is saved to the global settings and one
    // message names the kept file.
    EXPECT_EQ(feedback->toPlainText(), QString());
    EXPECT_EQ(OnDisk(GlobalFile(), "General", "Email"), "dana@mail.com");
    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages.back(), "Thank you. Your feedback was saved in " + kept.string());
    EXPECT_TRUE(interaction.openedAddresses.empty()) << "nothing leaves the machine without an address";

    // With a feedback address set, the same send also opens a mailto link to it with a subject.
    window->Work().Settings().SetFeedbackAddress("help@perennia.org");
    feedback->setPlainText(QStringLiteral("Second"));
    send->click();
    // A second send within the same second gets a -2 suffix instead of overwriting the first file.
    EXPECT_TRUE(fs::exists(Data() / "feedback-20250915-100000-2.txt")) << "the first is kept";
    ASSERT_EQ(interaction.openedAddresses.size(), 1u);
    EXPECT_TRUE(interaction.openedAddresses[0].starts_with("mailto:help@perennia.org?subject="));
}

TEST_F(SettingsPageTest, DonateShowsOnlyForAWebAddressAndOpensIt)
{
    Open();
    auto *donate = Find<QPushButton>("btnDonate");
    EXPECT_TRUE(donate->isHidden());
    // A script scheme and a file scheme keep the button hidden; only the web address shows it.
    const std::pair<const char *, bool> cases[] = {
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://donate.example.org/perennia", true},
    };
    for (const auto &[address, shown] : cases) {
        window->Work().Settings().SetDonateAddress(address);
        // Reloading the editors is what makes the page read the newly set address.
        window->LoadSettingsIntoEditors();
        EXPECT_EQ(!donate->isHidden(), shown) << address;
    }
    // The last case left the web address set, so the click opens it.
    donate->click();
    ASSERT_EQ(interaction.openedAddresses.size(), 1u);
    EXPECT_EQ(interaction.openedAddresses[0], "https://donate.example.org/perennia");
}

TEST_F(SettingsPageTest, TheSpreadsheetLoadsAndSavesByExtension)
{
    Open();
    auto *sheet = Find<SpreadsheetPane>("ssSpreadsheet");
    ASSERT_NE(sheet, nullptr);
    // The extension is upper case, so the load shows that the extension is matched regardless of
    // case.
    const fs::path csv = folder.Path() / "in.CSV";
    {
        // The file is closed when out leaves the block, before the sheet loads it.
        std::unique_ptr<FILE, int (*)(FILE *)> out(std::fopen(csv.c_str(), "wb"), std::fclose);
        std::fputs("Symbol,Shares\nKO,10\nPEP,2.5\n", out.get());
    }
    sheet->LoadFile(csv.string());
    // Row 0 holds the header line, so row 2, column 1 is the second data row's share count.
    ASSERT_NE(sheet->item(2, 1), nullptr);
    EXPECT_EQ(sheet->item(2, 1)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(sheet->item(0, 0)->text(), QStringLiteral("Symbol"));
    // A fourth row with only its first cell filled; the XLSX read-back shows it as "MO," with an
    // empty second field.
    sheet->setItem(3, 0, new QTableWidgetItem(QStringLiteral("MO")));

    const fs::path xlsx = folder.Path() / "out.xlsx";
    sheet->SaveFile(xlsx.string());
    EXPECT_EQ(test::SpreadsheetReadBack(xlsx), "Symbol,Shares\nKO,10\nPEP,2.5\nMO,\n");

    EXPECT_TRUE(interaction.messages.empty());
    // Saving as XLS is refused and no file is made. Loading a .txt file is refused too and keeps
    // the sheet, and each refusal shows one message in order.
    sheet->SaveFile((folder.Path() / "out.xls").string());
    sheet->LoadFile((folder.Path() / "in.txt").string());
    EXPECT_FALSE(fs::exists(folder.Path() / "out.xls"));
    EXPECT_EQ(interaction.messages,
              (std::vector<std::string>{"XLS files cannot be written: save the sheet as XLSX or CSV",
                                        "Only CSV, XLS and XLSX files can be loaded"}));
    EXPECT_EQ(sheet->item(3, 0)->text(), QStringLiteral("MO")) << "a refused load keeps the sheet";
}

TEST_F(SettingsPageTest, EveryToolOfThePageIsInsideTheScrollingSettings)
{
    Open();
    auto *area = Find<QScrollArea>("sbSettings");
    ASSERT_NE(area, nullptr);
    for (const char *name :
         {"cbStartWith", "cbDateFormat", "edtYourName", "cbIsraeliMode", "btnCheckNow", "btnSymbolChange",
          "btnDRIP", "cbAutoUpdateExchangeRate", "gbDesktopShortcut", "gbTabs"}) {
        QWidget *widget = area->widget()->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
    }
    // The portfolio's own tools live on the portfolio's tab.
    window->SelectPortfolioTab("Main");
    // These portfolio tools are looked for only after the portfolio's tab has been selected.
    for (const char *name : {"cbAutoUpdateDiv", "cbAutoUpdatePortfolioPrice", "cbHideCents", "seTax",
                             "btnImportNow", "btnExportCsv", "btnExportExcel", "btnRenamePortfolio",
                             "btnInitialize", "btnShowActivity", "btnUpdatePrices", "btnHistory"}) {
        QWidget *widget = area->widget()->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
    }
    // The main window gives the page its shortcut maker, so the box shows; it says when one was made.
    auto *shortcut = Find<QWidget>("gbDesktopShortcut");
    EXPECT_FALSE(shortcut->isHidden());
    int made = 0;
    // The creator fails on its first call and succeeds on its second (++made == 2), so the first
    // click shows nothing and the second shows one message.
    Find<SettingsPage>("pnlSettings")->SetShortcutCreator([&made] { return ++made == 2; });
    EXPECT_FALSE(shortcut->isHidden());
    Find<QPushButton>("btnCreateShortcut")->click();
    EXPECT_TRUE(interaction.messages.empty()) << "a failure says nothing";
    Find<QPushButton>("btnCreateShortcut")->click();
    EXPECT_EQ(interaction.messages, std::vector<std::string>{"The shortcut was created"});
}

} // namespace
} // namespace perennia
