#pragma once

#include <Value.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Interaction;
class Workspace;

inline constexpr std::string_view kBackupFinished = "Portfolio backup process finished successfully";
inline constexpr std::string_view kDeleteBackupsQuestion
    = "Are you sure you want to delete the selected backups?";
inline constexpr std::string_view kRestoreBackupQuestion
    = "Are you sure you want to restore the selected backup? current information will be lost forever";
inline constexpr std::string_view kRestoreSucceeded = "Restore process succeeded";
inline constexpr std::string_view kRestoreDuringBatch
    = "You can't restore a backup in the middle of processing";
// The All Portfolios view holds a picture merged from several portfolios: a backup of one of them has no
// place in it.
inline constexpr std::string_view kRestoreInAllPortfolios
    = "You can't restore a backup while All Portfolios is shown, open the portfolio first";
inline constexpr std::string_view kBackupFolderRefused
    = "Make sure that the backup folder exists and it's not a subfolder of Perennia";
inline constexpr std::string_view kDataFolderCopyRefused
    = "Notice that your backup folder is missing or invalid, backup was not processed";
inline constexpr std::string_view kDataFolderBackupHint
    = "If you have a DropBox (or similar) folder, Perennia will automatically backup its data folder when "
      "closing";

// Where a portfolio keeps its backups: its subfolder "Portfolios" (in any letter case).
std::filesystem::path BackupFolderOf(const std::filesystem::path &aPortfolioFolder);

// The day as backup file names carry it: "YYYYMMDD".
std::string BackupFileDay(Date aDay);
// The day as the backup list shows it: "YYYY-MM-DD".
std::string BackupEntryText(Date aDay);
// The day a backup file name carries: the eight characters after its first "_", when they are a date.
std::optional<Date> BackupDayOfName(std::string_view aFileName);
// A day as the list shows it ("YYYY-MM-DD") or as file names carry it ("YYYYMMDD"); nullopt otherwise.
std::optional<Date> ParseBackupDay(std::string_view aText);

// The newest day among the "Portfolio_*.bin" files of aBackupFolder. Names that carry no date, and days
// after aToday (a clock that was wrong once would otherwise stop the schedule for good), are passed over.
std::optional<Date> LatestBackup(const std::filesystem::path &aBackupFolder, Date aToday);

// Backs up one portfolio when due: always when aForce, else when it has no backup yet or its latest is at
// least aDays old. The pair is copied byte for byte as "Portfolio_" + day + ".bin" and "purchasehistory_" +
// day + ".xml" (the latter only when the portfolio has transactions), replacing a backup of the same day.
// A portfolio without a usable "Portfolio.bin" is left alone. Returns whether a backup was made; a folder
// that cannot be written raises FileWriteError, std::runtime_error or std::filesystem::filesystem_error.
bool BackupPortfolio(const std::filesystem::path &aPortfolioFolder, bool aForce, int aDays, Date aToday);

struct MadeBackup
{
    std::string portfolio;
    Date day;
};

// Forced: the current portfolio only ("Backup Now"). Not forced (start-up): every portfolio whose own
// AutoBackupPortfolio is above 0, at that interval. Returns the backups made, in folder order.
std::vector<MadeBackup> BackupPortfolios(Workspace &aWorkspace, bool aForce, Date aToday);

// The complete backups of a portfolio, in the order its folder lists the files, and the bytes they hold.
struct BackupList
{
    std::vector<Date> days;
    std::uintmax_t totalBytes = 0;
};

// "Backup Management (1.5MB)": megabytes rounded to two decimals, without trailing zeros.
std::string BackupBoxTitle(std::uintmax_t aBytes);

// Lists the complete backups of the portfolio and deletes every other file of its backup folder: a half
// pair, an empty file, anything put there by hand. No backup folder, no backups. A file that cannot be
// deleted raises std::runtime_error.
BackupList RefreshBackupList(const std::filesystem::path &aPortfolioFolder);

// The complete backups as RefreshBackupList finds them, without deleting anything.
BackupList ListBackups(const std::filesystem::path &aPortfolioFolder);

// Deletes the pairs of aDays and takes them out of aList with their bytes. Every day must be a backup
// that aList shows, else std::invalid_argument is raised before anything is deleted; a file that cannot be
// deleted raises std::runtime_error.
void DeleteBackups(const std::filesystem::path &aPortfolioFolder, const std::vector<Date> &aDays,
                   BackupList &aList);

// Puts the backup of aDay in place of the portfolio's "Portfolio.bin" and "purchasehistory.xml". Both
// backup files are read and decoded first; each is then written through a temporary file and a rename, and
// when the second cannot be written the first is put back, so a failure leaves the old pair whole. A day
// without a complete backup raises std::invalid_argument, a damaged backup DataPacketError.
void RestoreBackupFiles(const std::filesystem::path &aPortfolioFolder, Date aDay);

// The settings page's commands over the current portfolio, with their questions and messages.
// "Backup Now": the forced backup, its message and the refreshed list.
BackupList BackupNow(Workspace &aWorkspace, Interaction &aInteraction, Date aToday);
// "Delete": asks, then deletes the selected days. Returns whether it ran.
bool DeleteSelectedBackups(Workspace &aWorkspace, Interaction &aInteraction, const std::vector<Date> &aDays,
                           BackupList &aList);
// "Restore": refused with a message while a batch runs or the All Portfolios view is shown; asks; then
// restores under the progress window and reloads cds and cdsPurchaseHistory. The progress window is closed
// also when it fails (the error then goes on to the caller). Returns whether it ran.
bool RestoreSelectedBackup(Workspace &aWorkspace, Interaction &aInteraction, bool aBatchRunning, Date aDay);

// Whether aTarget may receive the data-folder copy: an existing folder, which (with symbolic links
// resolved) is neither inside the program's folder nor the data folder or inside it, and whose
// "PerenniaData" is neither the data folder nor a folder around it.
bool DataFolderBackupTargetAcceptable(const std::filesystem::path &aTarget,
                                      const std::filesystem::path &aDataFolder,
                                      const std::filesystem::path &aProgramFolder);

// The check when a folder is picked or the check box clicked: stores aFolder as DataFolderBackupFolder;
// with the option on, a target that is not acceptable is answered with kBackupFolderRefused and the option
// is turned off. Stores the option as it ends and returns it.
bool CheckDataFolderBackupFolder(Workspace &aWorkspace, Interaction &aInteraction, const std::string &aFolder,
                                 bool aBackupOn);

// Copies the data folder with its files and subfolders into aTarget/"PerenniaData", byte for byte,
// replacing files there. Raises std::invalid_argument with kDataFolderCopyRefused when the target is not
// acceptable. The folder's lock file is not copied: it means nothing elsewhere.
void CopyDataFolderTo(const Workspace &aWorkspace, const std::filesystem::path &aTarget);

// The closing step: with "Data folder backup:" on, the copy into the stored folder, or kDataFolderCopyRefused
// shown when that folder is not acceptable. Returns whether a copy was made.
bool CopyDataFolderAtShutdown(Workspace &aWorkspace, Interaction &aInteraction);

} // namespace perennia
