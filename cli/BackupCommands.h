#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace perennia {
class Clock;
}

namespace perennia::cli {

// A backup command line that is not understood.
class BackupUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct BackupRequest
{
    std::filesystem::path dataFolder;
    // The command's words: "backup" [--force], "backups" [delete DAY... | restore DAY], or
    // "copy-data-folder" TARGET.
    std::vector<std::string> words;
    std::optional<std::string> portfolio;
    const Clock *clock = nullptr;
    // Recorded in the folder's lock for whoever meets it.
    std::string holder = "perennia-cli";
};

// The backup commands, each with the data folder's lock held as the program holds it:
// backup: the start-up rule over every portfolio, or with --force the backup of the portfolio; prints
// "PORTFOLIO,YYYYMMDD" per backup made.
// backups: the list as the settings page refreshes it (strays deleted): the box title, then one YYYY-MM-DD a
// line. backups delete DAY...: deletes those backups and prints the list that is left. backups restore
// DAY: puts the backup in place of the portfolio's files and prints "Restore process succeeded".
// copy-data-folder TARGET: the shut-down copy of the data folder into TARGET/PerenniaData.
// A wrong day, a missing backup or a folder that cannot be written throws with a clear message, and
// nothing has changed; a command line that is not understood throws BackupUsageError.
int RunBackupCommand(const BackupRequest &aRequest, std::ostream &aOut);

} // namespace perennia::cli
