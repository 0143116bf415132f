#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// Names of the files and folders inside the data folder. They are matched without regard to letter case
// (see DataFolder::Entry), so a folder copied from a system that ignores case keeps working.
namespace FileNames {
inline constexpr std::string_view kDataFolder = "PerenniaData";
inline constexpr std::string_view kSettings = "Settings.ini";
inline constexpr std::string_view kScreener = "Screener.bin";
inline constexpr std::string_view kDividendHistory = "dividendshistory.bin";
inline constexpr std::string_view kExchangeRates = "ERHistory.bin";
inline constexpr std::string_view kConditionalFormatting = "conditionalformatting2.xml";
inline constexpr std::string_view kGridLayouts = "structures.ini";
inline constexpr std::string_view kPortfolio = "Portfolio.bin";
inline constexpr std::string_view kPurchaseHistory = "purchasehistory.xml";
inline constexpr std::string_view kBackups = "Portfolios";
} // namespace FileNames

// The name of the aggregate view and of the settings page's first tab: no portfolio may be called so.
inline constexpr std::string_view AllPortfoliosCaption = "All Portfolios";

// The folder that holds everything the program stores. A portfolio is a subfolder of it.
class DataFolder
{
public:
    explicit DataFolder(std::filesystem::path aRoot);

    // Where a person's own files go when the program's folder is not theirs to write (an installed program):
    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither is known.
    struct UserDataHome
    {
        const char *xdgDataHome = nullptr;
        const char *home = nullptr;
        static UserDataHome FromEnvironment();
    };

    // Where the data folder is: the --data option when given, else the PERENNIA_DATA environment
    // variable when set and not empty, else "PerenniaData" beside the program file when it is there or can
    // be made there, else "Perennia" in the user's data home.
    static std::filesystem::path Locate(const std::optional<std::string> &aOption,
                                        const char *aEnvironmentValue,
                                        const std::filesystem::path &aProgramFolder,
                                        const UserDataHome &aUser = UserDataHome::FromEnvironment());
    // Whether aLocated is the folder in the user's data home that Locate falls back to.
    static bool IsUserDataFolder(const std::filesystem::path &aLocated,
                                 const UserDataHome &aUser = UserDataHome::FromEnvironment());
    // The folder of the running program file.
    static std::filesystem::path ProgramFolder();

    const std::filesystem::path &Root() const { return root_; }
    std::filesystem::path File(std::string_view aName) const { return Entry(root_, aName); }

    // The entry of aFolder called aName without regard to letter case: the exact spelling when it exists,
    // else the first other spelling the listing shows, else aFolder / aName, so that a new file takes the
    // spelling asked for and an existing one is never written beside under a second spelling.
    static std::filesystem::path Entry(const std::filesystem::path &aFolder, std::string_view aName);

    // Creates the folder when missing; throws std::filesystem::filesystem_error when that fails.
    void Create() const;

    // The portfolios: the subfolders, top level only, in the order the file system lists them.
    std::vector<std::string> Portfolios() const;
    // Portfolio names compare without regard to letter case: the name as its folder spells it, nullopt
    // when no subfolder has that name.
    std::optional<std::string> FindPortfolio(std::string_view aName) const;
    bool PortfolioExists(std::string_view aName) const { return FindPortfolio(aName).has_value(); }

    // The folder of one portfolio: the existing subfolder of that name in any letter case, else a new
    // one spelled as given. Throws std::invalid_argument for a name that is not a plain folder name
    // (empty, ".", "..", or holding a path separator), so that no name can reach outside the folder.
    std::filesystem::path PortfolioFolder(std::string_view aName) const;

private:
    std::filesystem::path root_;
};

// A name can be a folder name inside the data folder: not empty, no separator or control character,
// not "." or "..".
bool IsPlainFolderName(std::string_view aName);

// "All Portfolios" and "General" are taken, compared after trimming and without regard to case.
bool IsReservedPortfolioName(std::string_view aName);

} // namespace perennia
