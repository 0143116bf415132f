/*
 * Drives the backup management box against real files in a temporary folder. The fixture writes a
 * portfolio holding the ticker OLD, backs it up on two days, then rewrites it as NEW and loads
 * that, so a restore shows up as the ticker turning back to OLD. The tests act through the box's
 * named child widgets and a scripted interaction that records messages and supplies yes answers.
 * They read results from the list, the files on disk and the stored settings. A fixed clock on 15
 * June 2024 dates any backup made now.
 */
#include <BackupBox.h>
#include <Backups.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using test::D;

// One portfolio "Main" with its two files and backups of 2024-06-01 and 2024-06-10, shown in the box.
class BackupBoxTest : public ::testing::Test
{
protected:
    BackupBoxTest()
    {
        fs::create_directories(Data());
        fs::create_directories(Program());
        WriteFiles("OLD");
        // Both backups copy the OLD files, because the rewrite with NEW only happens after them;
        // the restore test relies on that.
        BackupPortfolio(Data() / "Main", true, 0, D(2024, 6, 1));
        BackupPortfolio(Data() / "Main", true, 0, D(2024, 6, 10));
        WriteFiles("NEW");
        // Opening the portfolio and then loading its holdings file makes workspace_.cds show NEW
        // before any restore.
        test::OpenNewPortfolio(workspace_, "Main");
        LoadDataSetFile(workspace_.FileOf(workspace_.cds), workspace_.cds);
        // The chooser ignores its argument and returns chosen_, so a test sets chosen_ before
        // clicking the folder button.
        box_.SetFolderChooser([this](const QString &) { return chosen_; });
        // LoadingSettings is raised only around the two loads, so every later change to a control
        // in the tests runs with it off.
        workspace_.LoadingSettings = true;
        box_.LoadSettings();
        box_.LoadPortfolioSettings();
        workspace_.LoadingSettings = false;
    }

    // Data and program folders sit side by side under the temporary folder, so their common parent
    // is inside neither of them.
    fs::path Data() const { return temp_.Path() / "data"; }
    fs::path Program() const { return temp_.Path() / "program"; }

    void WriteFiles(const std::string &aTicker)
    {
        fs::create_directories(Data() / "Main");
        auto holdings = MakeDataset("cds");
        auto history = MakeDataset("cdsPurchaseHistory");
        // Each file holds a single row with the given ticker, which is enough to tell the OLD and
        // NEW states apart.
        test::Add(*holdings, {{"ticker", aTicker}, {"stocks", 1.0}});
        test::Add(*history, {{"symbol", aTicker}, {"shares", 1.0}});
        SaveDataSet(*holdings, Data() / "Main" / "Portfolio.bin");
        SaveDataSet(*history, Data() / "Main" / "purchasehistory.xml");
    }

    template<typename T>
    T *Child(const char *aName)
    {
        auto *child = box_.findChild<T *>(QString::fromLatin1(aName));
        EXPECT_NE(child, nullptr) << aName;
        return child;
    }

    // Sorting makes the comparisons independent of the order in which the box fills its list.
    QStringList Entries()
    {
        QStringList entries;
        auto *list = Child<QListWidget>("lbBackups");
        for (int row = 0; row < list->count(); ++row)
            entries << list->item(row)->text();
        entries.sort();
        return entries;
    }

    // Rows whose text is in aDays end up selected and all others not, whatever was selected
    // before.
    void Select(const QStringList &aDays)
    {
        auto *list = Child<QListWidget>("lbBackups");
        list->clearSelection();
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSelected(aDays.contains(list->item(row)->text()));
    }

    // temp_ is declared before workspace_ so its folder exists when Data() and Program() run in
    // workspace_'s initializer; box_ comes after the three objects it is built from.
    test::TempFolder temp_;
    Workspace workspace_{Data(), Program()};
    test::ScriptedInteraction interaction_;
    test::FixedClock clock_{MakeDateTime(D(2024, 6, 15), 9)};
    BackupBox box_{workspace_, interaction_, clock_};
    std::optional<QString> chosen_;
};

TEST_F(BackupBoxTest, ListsTheBackupsAndEnablesTheCommandsBySelection)
{
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("2024-06-01"), QStringLiteral("2024-06-10")}));
    EXPECT_EQ(box_.title(), QStringLiteral("Backup Management (0MB)"));
    auto *remove = Child<QPushButton>("btnDeleteBackup");
    auto *restore = Child<QPushButton>("btnRestore");
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
    // Delete accepts several backups, but restore is enabled only when exactly one is selected.
    Select({QStringLiteral("2024-06-01"), QStringLiteral("2024-06-10")});
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
    Select({QStringLiteral("2024-06-10")});
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(restore->isEnabled());
    EXPECT_EQ(Child<QSpinBox>("seAutoBackup")->value(), 10);
}

TEST_F(BackupBoxTest, BackupNowDeleteAndRestore)
{
    // The new entry takes its date from the fixed clock, 2024-06-15.
    Child<QPushButton>("btnBackupNow")->click();
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{"Portfolio backup process finished successfully"});
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("2024-06-01"), QStringLiteral("2024-06-10"),
                                      QStringLiteral("2024-06-15")}));

    Select({QStringLiteral("2024-06-10"), QStringLiteral("2024-06-15")});
    // One scripted yes answers the confirmation; the file check shows that deletion also removes
    // Portfolio_20240610.bin from the Portfolios subfolder, not only the list entry.
    interaction_.answers = {true};
    Child<QPushButton>("btnDeleteBackup")->click();
    EXPECT_EQ(interaction_.questions.back(), "Are you sure you want to delete the selected backups?");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("2024-06-01")});
    EXPECT_FALSE(fs::exists(Data() / "Main" / "Portfolios" / "Portfolio_20240610.bin"));

    int restored = 0;
    QObject::connect(&box_, &BackupBox::Restored, [&restored] { ++restored; });
    Select({QStringLiteral("2024-06-01")});
    interaction_.answers = {true};
    // Restoring 2024-06-01 brings back the OLD files and reloads the holdings, emits Restored once
    // and leaves the box enabled.
    Child<QPushButton>("btnRestore")->click();
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(interaction_.messages.back(), "Restore process succeeded");
    workspace_.cds.First();
    EXPECT_EQ(workspace_.cds.AsString("ticker"), "OLD");
    EXPECT_TRUE(box_.isEnabled());
}

TEST_F(BackupBoxTest, TheIntervalIsWrittenAtOnce)
{
    Child<QSpinBox>("seAutoBackup")->setValue(0);
    // A fresh PortfolioSettings read from the folder shows that the 0 was saved as the spin box
    // changed, with no separate save step.
    EXPECT_EQ(PortfolioSettings(Data() / "Main").AutoBackupPortfolio(), 0);
}

TEST_F(BackupBoxTest, AFolderInsideTheProgramsFolderTurnsTheDataFolderBackupOff)
{
    auto *backup = Child<QCheckBox>("cbDataFolderBackup");
    EXPECT_EQ(
        backup->toolTip(),
        QStringLiteral("If you have a DropBox (or similar) folder, Perennia will automatically backup its "
                       "data folder when closing"));
    // A folder inside the program folder is stored without complaint while the option is off; the
    // check runs only when the option is switched on.
    fs::create_directories(Program() / "sync");
    chosen_ = QString::fromStdString((Program() / "sync").string());
    Child<QToolButton>("btnBackupFolder")->click();
    EXPECT_TRUE(interaction_.messages.empty()) << "with the option off the folder is only stored";
    EXPECT_EQ(workspace_.Settings().DataFolderBackupFolder(), (Program() / "sync").string());
    EXPECT_EQ(Child<QLineEdit>("edBackupFolder")->toolTip(), *chosen_);

    backup->click();
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{
                  "Make sure that the backup folder exists and it's not a subfolder of Perennia"});
    EXPECT_FALSE(backup->isChecked());
    EXPECT_FALSE(workspace_.Settings().DataFolderBackup());

    // temp_.Path() is the program folder's parent, not inside it, so switching the option on now
    // succeeds and adds no message.
    chosen_ = QString::fromStdString(temp_.Path().string());
    Child<QToolButton>("btnBackupFolder")->click();
    backup->click();
    EXPECT_TRUE(backup->isChecked());
    EXPECT_TRUE(workspace_.Settings().DataFolderBackup());
    EXPECT_EQ(interaction_.messages.size(), 1u);
}

} // namespace
} // namespace perennia
