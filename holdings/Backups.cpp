/*
 * Makes and manages dated backups of a portfolio's holdings and purchase-history files, and copies
 * the whole data folder to a chosen folder. BackupPortfolios picks the portfolios that are due and
 * hands each to BackupPortfolio, which writes a same-day pair into the portfolio's backup folder.
 * ScanBackups reads that folder back as complete pairs. ListBackups and RefreshBackupList return
 * that list, and RefreshBackupList also deletes every file that is not part of a pair.
 * DeleteBackups and RestoreBackupFiles work on those pairs by day, and the Selected and BackupNow
 * functions wrap them with questions, messages and progress through Interaction. The data-folder
 * copy is allowed only when DataFolderBackupTargetAcceptable passes, and that test uses RealPath
 * and IsSameOrInside.
 */
#include "Backups.h"

#include "Portfolios.h"

#include <AtomicFile.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <InstanceLock.h>
#include <Ports.h>
#include <Rounding.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace perennia {
namespace {

// LatestBackup and ScanBackups compare names with these prefixes case-insensitively, so a file
// renamed only in letter case still counts.
constexpr std::string_view kHoldingsPrefix = "Portfolio_";
constexpr std::string_view kHistoryPrefix = "purchasehistory_";

// Gives "Portfolio_YYYYMMDD.bin". BackupDayOfName reads the day back from the eight characters
// after the first underscore.
std::string HoldingsBackupName(Date aDay)
{
    return std::string(kHoldingsPrefix) + BackupFileDay(aDay) + ".bin";
}

std::string HistoryBackupName(Date aDay)
{
    return std::string(kHistoryPrefix) + BackupFileDay(aDay) + ".xml";
}

bool StartsWithNoCase(std::string_view aText, std::string_view aPrefix)
{
    return aText.size() >= aPrefix.size() && EqualsNoCase(aText.substr(0, aPrefix.size()), aPrefix);
}

bool EndsWithNoCase(std::string_view aText, std::string_view aSuffix)
{
    // The size check must come first: with a shorter text, size() - aSuffix.size() would wrap
    // around and substr would throw std::out_of_range.
    return aText.size() >= aSuffix.size()
           && EqualsNoCase(aText.substr(aText.size() - aSuffix.size()), aSuffix);
}

// The names of the folder's entries that are not folders, in listing order.
std::vector<std::string> FileNamesIn(const fs::path &aFolder)
{
    std::vector<std::string> names;
    // The error_code overload lets a missing or unreadable folder give an empty list instead of
    // throwing. The directory_iterator below has no error_code, so a failure while listing still
    // throws filesystem_error.
    std::error_code error;
    if (!fs::is_directory(aFolder, error))
        return names;
    for (const fs::directory_entry &entry : fs::directory_iterator(aFolder)) {
        // When an entry's type cannot be read, is_directory returns false, so that entry is listed
        // as a file.
        if (!entry.is_directory(error))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

void RemoveFile(const fs::path &aFile)
{
    std::error_code error;
    // fs::remove reports no error for a file that is already gone, so removing twice is harmless.
    fs::remove(aFile, error);
    if (error)
        throw std::runtime_error("Cannot delete \"" + aFile.string() + "\": " + error.message());
}

// Byte copy that replaces the target in one step.
void CopyFileBytes(const fs::path &aFrom, const fs::path &aTo)
{
    WriteFileAtomically(aTo, ReadWholeFile(aFrom));
}

std::uintmax_t SizeOf(const fs::path &aFile)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(aFile, error);
    // A file that vanished or cannot be measured counts as 0 bytes in the totals.
    return error ? 0 : size;
}

// The real path: symbolic links resolved, "." and ".." folded; what does not exist yet is kept as written.
fs::path RealPath(const fs::path &aPath)
{
    std::error_code error;
    fs::path real = fs::weakly_canonical(fs::absolute(aPath, error), error);
    if (error)
        real = fs::absolute(aPath).lexically_normal();
    // A trailing separator would leave an empty last element that spoils the comparisons below.
    if (!real.has_filename() && real.has_parent_path() && real != real.root_path())
        real = real.parent_path();
    return real;
}

// aInner is aOuter or lies inside it, compared element by element.
bool IsSameOrInside(const fs::path &aInner, const fs::path &aOuter)
{
    // The comparison goes element by element, not by text, so "/dat" is not inside "/data", while
    // "/data/x" and "/data" itself are.
    auto inner = aInner.begin();
    for (auto outer = aOuter.begin(); outer != aOuter.end(); ++outer, ++inner) {
        if (outer->empty())
            continue;
        if (inner == aInner.end() || *inner != *outer)
            return false;
    }
    return true;
}

} // namespace

fs::path BackupFolderOf(const fs::path &aPortfolioFolder)
{
    return DataFolder::Entry(aPortfolioFolder, FileNames::kBackups);
}

std::string BackupFileDay(Date aDay)
{
    const CivilDate civil = CivilFromDate(aDay);
    char text[16];
    // Years 1 to 9999 give exactly eight digits. The 16-byte buffer also holds wider output for
    // other values without overflowing.
    std::snprintf(text, sizeof text, "%04d%02d%02d", civil.year, civil.month, civil.day);
    return text;
}

std::string BackupEntryText(Date aDay)
{
    const std::string day = BackupFileDay(aDay);
    // Cuts the eight digits at positions 4 and 6 to give the dashed form.
    return day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
}

std::optional<Date> ParseBackupDay(std::string_view aText)
{
    std::string digits;
    if (aText.size() == 10 && aText[4] == '-' && aText[7] == '-')
        digits = std::string(aText.substr(0, 4)) + std::string(aText.substr(5, 2))
                 + std::string(aText.substr(8, 2));
    else if (aText.size() == 8)
        digits = aText;
    else
        return std::nullopt;
    // All characters are checked to be digits first, so the std::stoi calls below cannot throw. In
    // the dashed form, the dashes were already checked at positions 4 and 7.
    if (!std::all_of(digits.begin(), digits.end(), [](char aChar) { return aChar >= '0' && aChar <= '9'; }))
        return std::nullopt;
    const int year = std::stoi(digits.substr(0, 4));
    const int month = std::stoi(digits.substr(4, 2));
    const int day = std::stoi(digits.substr(6, 2));
    // IsValidCivil turns away impossible parts such as a month of 13, so only real calendar days
    // come back.
    if (year < 1 || !IsValidCivil(year, month, day))
        return std::nullopt;
    return DateFromCivil(year, month, day);
}

std::optional<Date> BackupDayOfName(std::string_view aFileName)
{
    const size_t underscore = aFileName.find('_');
    // At least eight characters must follow the underscore. For "Portfolio_" the underscore is at
    // index 9, so the name needs 18 or more characters.
    if (underscore == std::string_view::npos || aFileName.size() < underscore + 9)
        return std::nullopt;
    return ParseBackupDay(aFileName.substr(underscore + 1, 8));
}

std::optional<Date> LatestBackup(const fs::path &aBackupFolder, Date aToday)
{
    std::optional<Date> latest;
    for (const std::string &name : FileNamesIn(aBackupFolder)) {
        // Only holdings files drive the schedule, so a history file on its own never makes a
        // backup look recent.
        if (!StartsWithNoCase(name, kHoldingsPrefix) || !EndsWithNoCase(name, ".bin"))
            continue;
        const std::optional<Date> day = BackupDayOfName(name);
        if (day && *day <= aToday && (!latest || *day > *latest))
            latest = day;
    }
    return latest;
}

bool BackupPortfolio(const fs::path &aPortfolioFolder, bool aForce, int aDays, Date aToday)
{
    const fs::path holdings = DataFolder::Entry(aPortfolioFolder, FileNames::kPortfolio);
    if (!validBinFile(holdings))
        return false;
    const fs::path folder = BackupFolderOf(aPortfolioFolder);
    std::error_code error;
    // A file that holds the folder's name is reported clearly here, instead of leaving
    // create_directories to fail. create_directories still throws filesystem_error when it cannot
    // create the folder.
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        throw std::runtime_error("The backup folder \"" + folder.string() + "\" is not a folder");
    fs::create_directories(folder);
    const std::optional<Date> latest = LatestBackup(folder, aToday);
    // Because LatestBackup ignores future days, the difference is never negative. Example: with
    // the latest backup 10 days back and aDays 7, 10 >= 7, so a backup is due. The forced path
    // passes aDays 0, which makes any backup due.
    const bool due = aForce || !latest || aToday.day - latest->day >= aDays;
    if (!due)
        return false;
    // The name depends only on the day, so a second backup on the same day overwrites the first.
    CopyFileBytes(holdings, DataFolder::Entry(folder, HoldingsBackupName(aToday)));
    const fs::path history = DataFolder::Entry(aPortfolioFolder, FileNames::kPurchaseHistory);
    // Without a usable history file, only the holdings file is written. ScanBackups does not count
    // such a lone file as a backup, and RefreshBackupList deletes it.
    if (validBinFile(history))
        CopyFileBytes(history, DataFolder::Entry(folder, HistoryBackupName(aToday)));
    return true;
}

std::vector<MadeBackup> BackupPortfolios(Workspace &aWorkspace, bool aForce, Date aToday)
{
    std::vector<MadeBackup> made;
    if (aForce) {
        // The forced path backs up only the current portfolio. It makes nothing when no portfolio
        // folder is open.
        if (!aWorkspace.PortfolioFolder().empty()
            && BackupPortfolio(aWorkspace.PortfolioFolder(), true, 0, aToday))
            made.push_back({aWorkspace.CurrentPortfolio(), aToday});
        return made;
    }
    for (const std::string &name : aWorkspace.Folder().Portfolios()) {
        const fs::path folder = aWorkspace.Folder().PortfolioFolder(name);
        // Each portfolio has its own interval. 0 or less turns its automatic backup off.
        const int days = PortfolioSettings(folder).AutoBackupPortfolio();
        if (days > 0 && BackupPortfolio(folder, false, days, aToday))
            made.push_back({name, aToday});
    }
    return made;
}

std::string BackupBoxTitle(std::uintmax_t aBytes)
{
    // Example: 1572864 bytes divided by 1024 twice gives 1.5, so the title reads "Backup
    // Management (1.5MB)".
    const double megabytes = RoundToCents(static_cast<double>(aBytes) / 1024.0 / 1024.0);
    return "Backup Management (" + FormatShortest(megabytes) + "MB)";
}

namespace {

// The complete backups of the folder, and the files that belong to none (aStrays, when given).
BackupList ScanBackups(const fs::path &aPortfolioFolder, std::vector<fs::path> *aStrays)
{
    BackupList list;
    const fs::path folder = BackupFolderOf(aPortfolioFolder);
    for (const std::string &name : FileNamesIn(folder)) {
        const std::optional<Date> day = BackupDayOfName(name);
        // Only the two files of a complete pair stay: a file that merely carries a backup's day does not.
        bool kept = false;
        // The name must be exactly the canonical holdings or history name for its day (letter case
        // aside). So "Portfolio_YYYYMMDD.bin.old" carries a day but is still a stray.
        if (day
            && (EqualsNoCase(name, HoldingsBackupName(*day))
                || EqualsNoCase(name, HistoryBackupName(*day)))) {
            kept = validBinFile(DataFolder::Entry(folder, HoldingsBackupName(*day)))
                   && validBinFile(DataFolder::Entry(folder, HistoryBackupName(*day)));
        }
        if (!kept) {
            if (aStrays != nullptr)
                aStrays->push_back(folder / name);
            continue;
        }
        // Both files of a pair reach this point, so the day is added once, when the first of the
        // two is met. Both files' bytes go into the total.
        if (std::find(list.days.begin(), list.days.end(), *day) == list.days.end())
            list.days.push_back(*day);
        list.totalBytes += SizeOf(folder / name);
    }
    return list;
}

} // namespace

BackupList ListBackups(const fs::path &aPortfolioFolder)
{
    return ScanBackups(aPortfolioFolder, nullptr);
}

BackupList RefreshBackupList(const fs::path &aPortfolioFolder)
{
    std::vector<fs::path> strays;
    // The scan finishes before anything is deleted, so the folder is not changed while it is being
    // listed. If a deletion throws, the remaining strays stay and no list is returned.
    const BackupList list = ScanBackups(aPortfolioFolder, &strays);
    for (const fs::path &file : strays)
        RemoveFile(file);
    return list;
}

void DeleteBackups(const fs::path &aPortfolioFolder, const std::vector<Date> &aDays, BackupList &aList)
{
    // Every day is checked before the first deletion, so one unknown day means nothing is deleted.
    for (const Date day : aDays) {
        if (std::find(aList.days.begin(), aList.days.end(), day) == aList.days.end())
            throw std::invalid_argument("There is no backup of " + BackupEntryText(day));
    }
    const fs::path folder = BackupFolderOf(aPortfolioFolder);
    for (const Date day : aDays) {
        for (const std::string &name : {HoldingsBackupName(day), HistoryBackupName(day)}) {
            const fs::path file = DataFolder::Entry(folder, name);
            // A file that is already gone or not usable is skipped, not treated as an error.
            if (!validBinFile(file))
                continue;
            const std::uintmax_t size = SizeOf(file);
            RemoveFile(file);
            // std::min keeps the unsigned total from wrapping below zero when a file grew since it
            // was listed.
            aList.totalBytes -= std::min(size, aList.totalBytes);
        }
        aList.days.erase(std::remove(aList.days.begin(), aList.days.end(), day), aList.days.end());
    }
}

void RestoreBackupFiles(const fs::path &aPortfolioFolder, Date aDay)
{
    const fs::path folder = BackupFolderOf(aPortfolioFolder);
    const fs::path holdingsBackup = DataFolder::Entry(folder, HoldingsBackupName(aDay));
    const fs::path historyBackup = DataFolder::Entry(folder, HistoryBackupName(aDay));
    if (!validBinFile(holdingsBackup) || !validBinFile(historyBackup))
        throw std::invalid_argument("There is no backup of " + BackupEntryText(aDay));
    // A damaged backup is found before anything is replaced.
    ReadDatasetFile(holdingsBackup);
    ReadDatasetFile(historyBackup);
    const std::string holdingsBytes = ReadWholeFile(holdingsBackup);
    const std::string historyBytes = ReadWholeFile(historyBackup);

    const fs::path holdings = DataFolder::Entry(aPortfolioFolder, FileNames::kPortfolio);
    const fs::path history = DataFolder::Entry(aPortfolioFolder, FileNames::kPurchaseHistory);
    const bool hadHoldings = fs::exists(holdings);
    // The old holdings bytes are kept in memory so they can be written back if the history write
    // fails.
    const std::string oldHoldings = hadHoldings ? ReadWholeFile(holdings) : std::string();
    WriteFileAtomically(holdings, holdingsBytes);
    try {
        WriteFileAtomically(history, historyBytes);
    } catch (...) {
        // If there were no holdings before, the rollback deletes the new file, so that case also
        // returns to its earlier state.
        if (hadHoldings)
            WriteFileAtomically(holdings, oldHoldings);
        else
            fs::remove(holdings);
        throw;
    }
}

BackupList BackupNow(Workspace &aWorkspace, Interaction &aInteraction, Date aToday)
{
    // The list of backups made is not used, and the finished message is shown even when no backup
    // was written.
    BackupPortfolios(aWorkspace, true, aToday);
    aInteraction.ShowMessage(kBackupFinished);
    return RefreshBackupList(aWorkspace.PortfolioFolder());
}

bool DeleteSelectedBackups(Workspace &aWorkspace, Interaction &aInteraction, const std::vector<Date> &aDays,
                           BackupList &aList)
{
    // An empty selection returns at once and never asks the question.
    if (aDays.empty() || !aInteraction.AskYesNo(kDeleteBackupsQuestion))
        return false;
    DeleteBackups(aWorkspace.PortfolioFolder(), aDays, aList);
    return true;
}

bool RestoreSelectedBackup(Workspace &aWorkspace, Interaction &aInteraction, bool aBatchRunning, Date aDay)
{
    if (aBatchRunning) {
        aInteraction.ShowMessage(kRestoreDuringBatch);
        return false;
    }
    if (aWorkspace.AggregateShown() || AllPortfoliosViewShown(aWorkspace)) {
        aInteraction.ShowMessage(kRestoreInAllPortfolios);
        return false;
    }
    if (!aInteraction.AskYesNo(kRestoreBackupQuestion))
        return false;
    {
        // The destructor hides the progress window both when this block ends normally and when it
        // ends by an exception from the restore or the reloads.
        struct ProgressGuard
        {
            Interaction &interaction;
            ~ProgressGuard() { interaction.HideProgress(); }
        } guard{aInteraction};
        aInteraction.ShowProgress("Copying files...");
        aInteraction.SetProgressBar(0, 100);
        aInteraction.ProcessEvents();
        // The files are replaced before the in-memory datasets are emptied. So if the restore
        // fails, cds and cdsPurchaseHistory still hold their loaded data.
        RestoreBackupFiles(aWorkspace.PortfolioFolder(), aDay);
        aInteraction.SetProgressText("Restoring portfolio...");
        aInteraction.ProcessEvents();
        // Each dataset is emptied first so that the reload from the restored file does not add to
        // the rows already there.
        aWorkspace.cds.EmptyDataset();
        LoadDataSetFile(aWorkspace.FileOf(aWorkspace.cds), aWorkspace.cds);
        aInteraction.SetProgressText("Restoring purchase history...");
        aInteraction.ProcessEvents();
        aWorkspace.cdsPurchaseHistory.EmptyDataset();
        LoadDataSetFile(aWorkspace.FileOf(aWorkspace.cdsPurchaseHistory), aWorkspace.cdsPurchaseHistory);
    }
    aInteraction.ShowMessage(kRestoreSucceeded);
    return true;
}

bool DataFolderBackupTargetAcceptable(const fs::path &aTarget, const fs::path &aDataFolder,
                                      const fs::path &aProgramFolder)
{
    std::error_code error;
    // The error_code overload makes a missing or unreadable target return false instead of
    // throwing.
    if (aTarget.empty() || !fs::is_directory(aTarget, error))
        return false;
    const fs::path target = RealPath(aTarget);
    const fs::path data = RealPath(aDataFolder);
    const fs::path copy = RealPath(aTarget / std::string(FileNames::kDataFolder));
    // The program-folder rule covers both the folder itself and anything inside it.
    if (IsSameOrInside(target, RealPath(aProgramFolder)))
        return false;
    // The copy must not land on the data folder, inside it, or around it.
    return !IsSameOrInside(copy, data) && !IsSameOrInside(data, copy);
}

bool CheckDataFolderBackupFolder(Workspace &aWorkspace, Interaction &aInteraction, const std::string &aFolder,
                                 bool aBackupOn)
{
    GlobalSettings &settings = aWorkspace.Settings();
    // Only what differs is written, so the check that runs as the settings are loaded writes nothing while
    // the stored values hold.
    if (settings.DataFolderBackupFolder() != aFolder)
        settings.SetDataFolderBackupFolder(aFolder);
    bool on = aBackupOn;
    // The target is checked only while the option is on, so turning the option off is never
    // refused.
    if (on
        && !DataFolderBackupTargetAcceptable(aFolder, aWorkspace.Folder().Root(),
                                             aWorkspace.ProgramFolder())) {
        aInteraction.ShowMessage(kBackupFolderRefused);
        on = false;
    }
    if (settings.DataFolderBackup() != on)
        settings.SetDataFolderBackup(on);
    return on;
}

void CopyDataFolderTo(const Workspace &aWorkspace, const fs::path &aTarget)
{
    const fs::path data = aWorkspace.Folder().Root();
    if (!DataFolderBackupTargetAcceptable(aTarget, data, aWorkspace.ProgramFolder()))
        throw std::invalid_argument(std::string(kDataFolderCopyRefused));
    // Files already in the copy are overwritten, but files that no longer exist in the data folder
    // are not removed from it.
    const fs::path copy = aTarget / std::string(FileNames::kDataFolder);
    const fs::path lock = DataFolderLockFile(data);
    fs::create_directories(copy);
    // Because the path is made relative to the data folder, the layout below the data folder is
    // the same inside the copy.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(data)) {
        const fs::path to = copy / fs::relative(entry.path(), data);
        if (entry.is_directory()) {
            fs::create_directories(to);
        } else if (entry.path() != lock && entry.is_regular_file()) {
            // Parent folders are created here too, so a file copies correctly even if its folder's
            // entry was not met first.
            fs::create_directories(to.parent_path());
            fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
        }
    }
}

bool CopyDataFolderAtShutdown(Workspace &aWorkspace, Interaction &aInteraction)
{
    GlobalSettings &settings = aWorkspace.Settings();
    if (!settings.DataFolderBackup())
        return false;
    const fs::path target = settings.DataFolderBackupFolder();
    // Checking here means a bad stored folder shows the message instead of the exception that
    // CopyDataFolderTo would raise.
    if (!DataFolderBackupTargetAcceptable(target, aWorkspace.Folder().Root(), aWorkspace.ProgramFolder())) {
        aInteraction.ShowMessage(kDataFolderCopyRefused);
        return false;
    }
    CopyDataFolderTo(aWorkspace, target);
    return true;
}

} // namespace perennia
