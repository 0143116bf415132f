/*
 * Checks the settings writers and readers, the start-page and date-format choices, the naming and
 * keeping of feedback files, the building of mailto addresses, the files the error reporter keeps
 * and mails, and the symbol lookup by full name. Switch tests work through a fixture with an open
 * portfolio "Main" and compare against the ini files on disk, read by a fresh ProfileFile. The
 * rest build only what they need: a temporary folder, a workspace or a fixed clock.
 */
#include <ErrorReporter.h>
#include <FeedbackFiles.h>
#include <IsraeliPicker.h>
#include <SettingsSwitches.h>
#include <StartupSequence.h>

#include <AtomicFile.h>
#include <Calendar.h>
#include <ProfileFile.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using test::D;

// A data folder with a portfolio "Main", both settings files open.
class SettingsSwitchTest : public ::testing::Test
{
protected:
    // The portfolio folder has to exist before OpenPortfolio; the global settings are opened
    // first.
    SettingsSwitchTest()
    {
        fs::create_directories(folder.Path() / "Main");
        workspace.OpenGlobalSettings();
        workspace.OpenPortfolio("Main");
    }

    // The value as the file on disk holds it, read by a fresh reader.
    std::string OnDisk(bool aPortfolio, std::string_view aSection, std::string_view aKey) const
    {
        // Portfolio keys live in Main/Settings.ini, global keys in the top-level Settings.ini.
        const ProfileFile file(aPortfolio ? folder.Path() / "Main" / "Settings.ini"
                                          : folder.Path() / "Settings.ini");
        return file.ReadString(aSection, aKey, "<absent>");
    }

    test::TempFolder folder;
    Workspace workspace{folder.Path(), folder.Path()};
};

TEST_F(SettingsSwitchTest, EachSwitchWritesItsOwnKeyAtOnce)
{
    struct Case
    {
        SettingsSwitch control;
        const char *key;
        bool portfolio;
    };
    const Case cases[] = {
        {SettingsSwitch::AutoUpdateDiv, "AutoUpdateDiv", true},
        {SettingsSwitch::AutoUpdatePortfolioPrice, "AutoUpdatePortfolioPrice", true},
        {SettingsSwitch::HideTotalsCents, "HideTotalsCents", true},
        {SettingsSwitch::DashboardGross, "DashboardGross", true},
        {SettingsSwitch::AutoUpdateExchangeRate, "AutoUpdateExchangeRate", false},
        {SettingsSwitch::CheckVersion, "CheckVersion", false},
        {SettingsSwitch::ShowFinancialInBrowser, "ShowFinancialInBrowser", false},
        {SettingsSwitch::IsraeliMode, "IsraeliMode", false},
    };
    // The table must cover every entry in kSettingsSwitches, so a new switch cannot go unchecked.
    ASSERT_EQ(std::size(cases), kSettingsSwitches.size());
    for (const Case &c : cases) {
        EXPECT_EQ(SettingsSwitchKey(c.control), c.key);
        EXPECT_EQ(IsPortfolioSwitch(c.control), c.portfolio) << c.key;
        for (const bool on : {true, false}) {
            // Each write goes straight to disk under General as "1" or "0", only in its own file,
            // and reads back through ReadSettingsSwitch.
            EXPECT_TRUE(WriteSettingsSwitch(workspace, c.control, on));
            EXPECT_EQ(OnDisk(c.portfolio, "General", c.key), on ? "1" : "0") << c.key;
            EXPECT_EQ(OnDisk(!c.portfolio, "General", c.key), "<absent>")
                << c.key << " went to the other file";
            EXPECT_EQ(ReadSettingsSwitch(workspace, c.control), on) << c.key;
        }
    }
}

TEST_F(SettingsSwitchTest, ChoicesNameAndPagesWriteTheirKeys)
{
    EXPECT_TRUE(WriteStartWith(workspace, 10));
    EXPECT_EQ(OnDisk(false, "General", "StartWith"), "10");
    EXPECT_TRUE(WriteDateFormat(workspace, 1));
    EXPECT_EQ(OnDisk(false, "General", "DateFormat"), "1");
    EXPECT_TRUE(WriteYourName(workspace, "Dana"));
    EXPECT_EQ(OnDisk(false, "General", "YourName"), "Dana");
    // The page argument is a page code: 7 writes ShowROI and 0 writes ShowOverview, both under
    // PortfolioTabs in the global file.
    EXPECT_TRUE(WritePageShown(workspace, 7, false));
    EXPECT_EQ(OnDisk(false, "PortfolioTabs", "ShowROI"), "0");
    EXPECT_TRUE(WritePageShown(workspace, 0, false));
    EXPECT_EQ(OnDisk(false, "PortfolioTabs", "ShowOverview"), "0");

    // Positions outside the lists write nothing.
    EXPECT_FALSE(WriteStartWith(workspace, 11));
    EXPECT_FALSE(WriteStartWith(workspace, -1));
    EXPECT_FALSE(WriteDateFormat(workspace, 3));
    EXPECT_FALSE(WritePageShown(workspace, 10, false));
    EXPECT_EQ(OnDisk(false, "General", "StartWith"), "10");
    EXPECT_EQ(OnDisk(false, "General", "DateFormat"), "1");
}

TEST_F(SettingsSwitchTest, NothingIsWrittenWhileSettingsLoadOrWithoutAPortfolio)
{
    // While LoadingSettings is set, every writer returns false, and neither settings file is even
    // created.
    workspace.LoadingSettings = true;
    for (const SettingsSwitch control : kSettingsSwitches)
        EXPECT_FALSE(WriteSettingsSwitch(workspace, control, false)) << SettingsSwitchKey(control);
    EXPECT_FALSE(WriteStartWith(workspace, 3));
    EXPECT_FALSE(WriteDateFormat(workspace, 2));
    EXPECT_FALSE(WriteYourName(workspace, "Dana"));
    EXPECT_FALSE(WritePageShown(workspace, 7, false));
    EXPECT_FALSE(fs::exists(folder.Path() / "Settings.ini"));
    EXPECT_FALSE(fs::exists(folder.Path() / "Main" / "Settings.ini"));

    workspace.LoadingSettings = false;
    Workspace noPortfolio{folder.Path(), folder.Path()};
    noPortfolio.OpenGlobalSettings();
    // Without an open portfolio, a portfolio switch cannot be written, and reading one gives its
    // default: true for AutoUpdateDiv.
    EXPECT_FALSE(WriteSettingsSwitch(noPortfolio, SettingsSwitch::HideTotalsCents, true));
    EXPECT_TRUE(ReadSettingsSwitch(noPortfolio, SettingsSwitch::AutoUpdateDiv)) << "the default";
    EXPECT_FALSE(fs::exists(folder.Path() / "Main" / "Settings.ini"));
}

TEST(StartChoicesTest, EveryEntryOpensItsPage)
{
    // Entry, then the page code it opens; "Last page I was" opens what StartApplicationWith holds.
    const std::pair<const char *, int> expected[] = {
        {"Overview", 0},
        {"My assets", 1},
        {"Screener", 10},
        {"Dividend history", 2},
        {"Stocks diversity", 3},
        {"Sectors diversity", 4},
        {"Dividends graph", 5},
        {"Yearly payment matrix", 6},
        {"ROI", 7},
        {"Gain/Loss", 8},
    };
    ASSERT_EQ(kStartWithEntries.size(), std::size(expected) + 1);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(kStartWithEntries[i], expected[i].first);
        EXPECT_EQ(StartPageCode(static_cast<int>(i), 7), expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(kStartWithEntries[10], "Last page I was");
    // Entry 10 gives back whatever last page is passed, including 10 and 11.
    for (const int last : {0, 7, 10, 11})
        EXPECT_EQ(StartPageCode(10, last), last);
}

TEST(StartChoicesTest, DateFormatEntriesAreTheShortDateFormats)
{
    const Date february1 = D(2017, 2, 1);
    // The date 2017-02-01 shown in each format, in entry order. Each one must also parse back to
    // the same date.
    const char *shown[] = {"01/02/2017", "02/01/2017", "2017/02/01"};
    ASSERT_EQ(kDateFormatEntries.size(), std::size(shown));
    EXPECT_EQ(kDateFormatEntries[0], "dd/mm/yyyy");
    EXPECT_EQ(kDateFormatEntries[1], "mm/dd/yyyy");
    EXPECT_EQ(kDateFormatEntries[2], "yyyy/mm/dd");
    for (int format = 0; format < 3; ++format) {
        EXPECT_EQ(FormatShortDate(february1, format), shown[format]) << kDateFormatEntries[format];
        EXPECT_EQ(ParseShortDate(shown[format], format), february1);
    }
}

TEST(FeedbackFilesTest, NamesCarryTheTimeAndACounter)
{
    const DateTime when = MakeDateTime(D(2025, 9, 15), 8, 5, 9);
    // The name is the prefix, then the date as yyyymmdd and the time as hhmmss, zero-padded. A
    // counter is added only when one is passed.
    EXPECT_EQ(FeedbackFileName("feedback", when), "feedback-20250915-080509.txt");
    EXPECT_EQ(FeedbackFileName("error", when, 2), "error-20250915-080509-2.txt");
}

TEST(FeedbackFilesTest, KeepsEveryTextWithoutReplacingOne)
{
    test::TempFolder folder;
    const DateTime when = MakeDateTime(D(2025, 9, 15), 23, 59, 59);
    // Two texts kept in the same second: the second gets "-2" instead of replacing the first.
    const fs::path first = KeepFeedbackText(folder.Path(), "feedback", "first", when);
    const fs::path second = KeepFeedbackText(folder.Path(), "feedback", "second", when);
    EXPECT_EQ(first, folder.Path() / "feedback-20250915-235959.txt");
    EXPECT_EQ(second, folder.Path() / "feedback-20250915-235959-2.txt");
    EXPECT_EQ(ReadWholeFile(first), "first");
    EXPECT_EQ(ReadWholeFile(second), "second");
    // No folder is made: a folder in the data folder would be a portfolio.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder.Path()))
        EXPECT_FALSE(entry.is_directory()) << entry.path();

    // A folder that does not exist is not made; the call throws runtime_error.
    EXPECT_THROW(KeepFeedbackText(folder.Path() / "missing", "feedback", "x", when), std::runtime_error);
}

TEST(FeedbackFilesTest, MailtoEncodesSubjectAndBody)
{
    // The address is trimmed and the subject and body are percent-encoded, with a newline sent as
    // %0D%0A.
    EXPECT_EQ(MailtoAddress(" help@perennia.org ", "Feedback from Perennia", "Hi & bye?\nline 2 = 100%"),
              "mailto:help@perennia.org?subject=Feedback%20from%20Perennia"
              "&body=Hi%20%26%20bye%3F%0D%0Aline%202%20%3D%20100%25");
    // A two-byte UTF-8 character is encoded byte by byte.
    EXPECT_EQ(MailtoAddress("a@ab.cd", "s", "\xC3\xA9"), "mailto:a@ab.cd?subject=s&body=%C3%A9");
    // An address that is not one, or one that would smuggle in other fields, gives no mailto at all.
    for (const char *to : {"", "help", "help@perennia.org?cc=x@y.com", "a@b.cd,evil@x.com"})
        EXPECT_EQ(MailtoAddress(to, "s", "b"), "") << to;
}

TEST(ErrorReporterFilesTest, FeedbackAndErrorsAreKeptAndMailedOnlyToASetAddress)
{
    test::TempFolder folder;
    Workspace workspace{folder.Path(), folder.Path()};
    workspace.OpenGlobalSettings();
    workspace.Settings().SetEmail("dana@mail.com");
    test::ScriptedInteraction interaction;
    const test::FixedClock clock(MakeDateTime(D(2025, 9, 15), 10, 0, 0));
    // No callback is passed; the clock fixes the file names at 10:00:00.
    ErrorReporter reporter(workspace, interaction, {}, &clock);

    workspace.FeedbackPending = true;
    reporter.BugReportHandler("Great program");
    const fs::path feedback = folder.Path() / "feedback-20250915-100000.txt";
    ASSERT_TRUE(fs::exists(feedback));
    // The kept file holds header lines for Subject, Application Version and Email, a blank line,
    // then the text.
    EXPECT_EQ(ReadWholeFile(feedback), "Subject: Feedback from Perennia\nApplication Version: 4.4.1\n"
                                       "Email: dana@mail.com\n\nGreat program\n");
    EXPECT_EQ(interaction.messages,
              std::vector<std::string>{"Thank you. Your feedback was saved in " + feedback.string()});
    // No feedback address is set, so nothing is mailed.
    EXPECT_TRUE(interaction.openedAddresses.empty());

    interaction.messages.clear();
    workspace.Settings().SetFeedbackAddress("help@perennia.org");
    // A report that is not feedback prompts for the contact address again.
    interaction.promptAnswers.push_back("dana@mail.com");
    reporter.BugReportHandler("Disk full");
    EXPECT_TRUE(fs::exists(folder.Path() / "error-20250915-100000.txt"));
    EXPECT_EQ(interaction.messages, std::vector<std::string>{"Disk full"});
    ASSERT_EQ(interaction.openedAddresses.size(), 1u);
    // The body starts with the same Subject header that the file holds, and carries the message.
    EXPECT_TRUE(interaction.openedAddresses[0].starts_with(
        "mailto:help@perennia.org?subject=Feedback%20from%20Perennia&body=Subject%3A%20"))
        << interaction.openedAddresses[0];
    EXPECT_NE(interaction.openedAddresses[0].find("Disk%20full"), std::string::npos);

    // Cancel in the address prompt still keeps nothing and opens nothing.
    interaction.promptAnswers.push_back(std::nullopt);
    reporter.BugReportHandler("Another");
    EXPECT_EQ(interaction.openedAddresses.size(), 1u);
    EXPECT_FALSE(fs::exists(folder.Path() / "error-20250915-100000-2.txt"));
}

TEST(IsraeliPickerTest, FindsTheSymbolOfAFullName)
{
    test::TempFolder folder;
    Workspace workspace{folder.Path(), folder.Path()};
    Dataset &israelis = workspace.cdsIsraelisMapTable;
    // test::Add appends one record with the given field values.
    test::Add(israelis, {{"stock_code", Value(std::string("604611"))},
                         {"google_code", Value(std::string("TLV:LUMI"))},
                         {"stock_full_name", Value(std::string("Bank Leumi"))}});
    test::Add(israelis, {{"stock_code", Value(std::string("662577"))},
                         {"google_code", Value(std::string("TLV:POLI"))},
                         {"stock_full_name", Value(std::string("Bank Hapoalim"))}});
    EXPECT_EQ(IsraeliSymbolOfName(israelis, "Bank Hapoalim"), "TLV:POLI");
    EXPECT_EQ(IsraeliSymbolOfName(israelis, "Bank Leumi"), "TLV:LUMI");
    // Only an exact full-name match counts; a partial or empty name finds nothing.
    EXPECT_EQ(IsraeliSymbolOfName(israelis, "Bank"), std::nullopt) << "no partial match";
    EXPECT_EQ(IsraeliSymbolOfName(israelis, ""), std::nullopt);
}

} // namespace
} // namespace perennia
