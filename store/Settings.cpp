/*
 * Reads and writes two settings files in the same key and value format through one ProfileFile
 * member each: GlobalSettings uses Settings.ini in the data folder, and PortfolioSettings uses the
 * file of that name in one portfolio's folder. Each getter reads its key on every call and returns
 * a fixed default when the key is missing. Numeric getters also fall back to the default when the
 * stored value is out of range, while several setters throw std::out_of_range before writing
 * anything. Local helpers parse and write quoted comma lists and split long saved-view texts
 * across continuation keys. GlobalSettingLines and PortfolioSettingLines list every setting as
 * section, key and value, taken through these getters.
 */
#include "Settings.h"

#include "Calendar.h"
#include "DataFolder.h"
#include "Text.h"
#include "ValueLimits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace perennia {
namespace {

// Section names used in both settings files; the global and the portfolio file each have their own
// General section.
constexpr std::string_view kGeneral = "General";
constexpr std::string_view kPortfolioTabs = "PortfolioTabs";
constexpr std::string_view kTemp = "Temp";
constexpr std::string_view kApplicationPosition = "Application Position";
constexpr std::string_view kCommissions = "Commissions";
constexpr std::string_view kSources = "Sources";
// A saved view named N lives in its own section, FilterN; SavedViewNames finds views by this
// prefix.
constexpr std::string_view kFilterPrefix = "Filter";
constexpr std::string_view kSettingsFileName = "Settings.ini";

// The default when CashPurpose is missing, already in the quoted list form that ParseCommaList
// splits into eight items.
constexpr std::string_view kDefaultCashPurpose
    = "\"US Dollar\",\"Euro\",\"British Pound\",\"Israeli New Sheqel\",\"Swiss Franc\",\"Japanese Yen\","
      "\"Australian Dollar\",\"Canadian Dollar\"";

// PortfolioTabs keys by dashboard page code.
constexpr std::array<std::string_view, 10> kTabKeys
    = {"ShowOverview",         "ShowMyAssets",         "ShowDividendsHistory",    "ShowStocksDiversity",
       "ShowSectorsDiversity", "ShowMonthlyDividends", "ShowYearlyPaymentMatrix", "ShowROI",
       "ShowGainLoss",         "ShowIncrease"};

// StartApplicationWith accepts codes 0 to 11, which is more than the ten codes that have a
// PortfolioTabs key.
constexpr int kLastPageCode = 11;
// Upper limits for RequestTimeLimit (in seconds) and for the AutoBackupPortfolio day count.
constexpr int kLongestRequestTimeLimit = 3600;
constexpr int kMaxBackupDays = 365;

// Amounts and percents of the settings beyond kLargestAmount are as unusable as "inf" and read as the
// default.
double ReadAmount(const ProfileFile &aFile, std::string_view aSection, std::string_view aKey, double aDefault)
{
    // A missing or unreadable value comes back empty, and a NaN fails the comparison below, so
    // both give aDefault, as does anything larger in magnitude than kLargestAmount.
    const std::optional<double> value = aFile.TryReadFloat(aSection, aKey);
    return value && std::fabs(*value) <= kLargestAmount ? *value : aDefault;
}

// Reads an integer that must lie in [aFirst, aLast]; a missing value or one outside that range
// gives aDefault. For example, AutoBackupPortfolio stored as 400 reads as 10, because the limit is
// 365.
int ReadChoice(const ProfileFile &aFile, std::string_view aSection, std::string_view aKey, int aFirst,
               int aLast, int aDefault)
{
    const int value = aFile.ReadInteger(aSection, aKey, aDefault);
    return value >= aFirst && value <= aLast ? value : aDefault;
}

void WriteChoice(ProfileFile &aFile, std::string_view aSection, std::string_view aKey, int aFirst, int aLast,
                 int aValue)
{
    // Throws before touching the file, so a rejected value leaves the stored one unchanged.
    if (aValue < aFirst || aValue > aLast)
        throw std::out_of_range(std::to_string(aValue) + " is not a valid value for the setting "
                                + std::string(aKey));
    aFile.WriteInteger(aSection, aKey, aValue);
}

// Currency settings are indexes into the picker's list: 0 through kPickerCurrencyCount - 1, with 0
// as the default for missing or out-of-range values.
int ReadCurrency(const ProfileFile &aFile, std::string_view aSection, std::string_view aKey)
{
    return ReadChoice(aFile, aSection, aKey, 0, kPickerCurrencyCount - 1, 0);
}

void WriteCurrency(ProfileFile &aFile, std::string_view aSection, std::string_view aKey, int aCurrency)
{
    WriteChoice(aFile, aSection, aKey, 0, kPickerCurrencyCount - 1, aCurrency);
}

// A comma list such as ,"A","B" or "US Dollar","Euro": items are separated by commas, and an item in
// double quotes may hold commas ("" inside stands for one quote). A quote inside a quoted item that is not
// followed by a comma or the end is taken as part of the item, so a stray quote in a name survives.
// Returns the items and whether every item was quoted.
std::vector<std::string> ParseCommaList(std::string_view aText, bool *aAllQuoted = nullptr)
{
    // Traced examples: ,"A","B" gives "", A, B with allQuoted false, because the empty item before
    // the first comma is unquoted. A trailing comma, as in A, gives a last item that is empty.
    std::vector<std::string> items;
    bool allQuoted = true;
    // Empty text gives no items at all, and it does not count as all quoted.
    if (aText.empty()) {
        if (aAllQuoted != nullptr)
            *aAllQuoted = false;
        return items;
    }
    // Only spaces and tabs are skipped; a quoted item keeps its inner spaces, and an unquoted item
    // is trimmed separately.
    const auto skipSpaces = [&aText](std::size_t aPos) {
        while (aPos < aText.size() && (aText[aPos] == ' ' || aText[aPos] == '\t'))
            ++aPos;
        return aPos;
    };
    std::size_t pos = 0;
    for (;;) {
        pos = skipSpaces(pos);
        std::string item;
        // A quoted item runs until a closing quote that is followed, after optional spaces, by a
        // comma or the end of the text. If no quote closes it, the item runs to the end of the
        // text.
        if (pos < aText.size() && aText[pos] == '"') {
            ++pos;
            while (pos < aText.size()) {
                // Inside quotes, a comma is ordinary text and is kept.
                const char c = aText[pos++];
                if (c != '"') {
                    item += c;
                } else if (pos < aText.size() && aText[pos] == '"') {
                    // A doubled quote stands for one quote, and both characters are consumed.
                    item += '"';
                    ++pos;
                } else if (const std::size_t next = skipSpaces(pos);
                           next == aText.size() || aText[next] == ',') {
                    // Leaves pos on the comma or at the end, so the shared step below moves past
                    // the comma or ends the loop.
                    pos = next;
                    break;
                } else {
                    // For "a"b",c the quote after a is followed by b, so it is kept: the item
                    // becomes a"b and scanning goes on to the next closing quote.
                    item += '"';
                }
            }
        } else {
            // An unquoted item ends at the next comma or at the end of the text; find returns npos
            // when there is none, and std::min turns that into the text size.
            const std::size_t comma = std::min(aText.find(',', pos), aText.size());
            item = std::string(Trim(aText.substr(pos, comma - pos)));
            pos = comma;
            // One unquoted item is enough to make the whole list not all quoted; RestoreQuotedList
            // relies on this flag.
            allQuoted = false;
        }
        items.push_back(std::move(item));
        // Stops only at the end of the text, so text that ends with a comma still pushes one more,
        // empty item on the next pass.
        if (pos >= aText.size())
            break;
        ++pos; // the comma
    }
    if (aAllQuoted != nullptr)
        *aAllQuoted = allQuoted;
    return items;
}

// The writing side of ParseCommaList's quoting: A"B becomes "A""B", which reads back as A"B.
std::string QuoteItem(std::string_view aItem)
{
    std::string quoted = "\"";
    for (const char c : aItem) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// A list of quoted items written as it stands ("A","B") loses its first and last quote to the reading rule
// for enclosing quotes and reads back as A","B. Our own writes add a protective pair, but the file is
// shared, so a value that becomes a list of two or more quoted items when the pair is put back is taken to
// be such a list.
std::string RestoreQuotedList(std::string aText)
{
    // A value that starts with a quote still has its enclosing pair, and empty text has nothing to
    // restore.
    if (aText.empty() || aText.front() == '"')
        return aText;
    const std::string candidate = "\"" + aText + "\"";
    bool allQuoted = false;
    const std::vector<std::string> items = ParseCommaList(candidate, &allQuoted);
    // Example: A","B becomes "A","B", which parses as two quoted items and is returned. Euro
    // becomes "Euro", only one item, so the plain Euro is kept.
    return allQuoted && items.size() >= 2 ? candidate : aText;
}

// 29 February goes to 28 February of the year before.
Date OneYearBefore(Date aDate)
{
    const CivilDate c = CivilFromDate(aDate);
    const int year = c.year - 1;
    // Example: 29 February 2024 gives year 2023, whose February has 28 days, so the result is 28
    // February 2023. Any other date keeps its day and month.
    return DateFromCivil(year, c.month, std::min(c.day, DaysInMonth(year, c.month)));
}

// The date for settings-day 0, used as the default of every date and date-time setting in both
// files.
const Date kNever = DateFromSettingsDays(0);

std::string TabKey(int aPage)
{
    // Codes 0 to 9 map to kTabKeys in order; any other code throws instead of reading or writing a
    // key.
    if (aPage < 0 || aPage >= static_cast<int>(kTabKeys.size()))
        throw std::out_of_range(std::to_string(aPage) + " is not the code of a dashboard page");
    return std::string(kTabKeys[static_cast<std::size_t>(aPage)]);
}

} // namespace

// Both settings classes use the same file name and differ only in folder. The program folder is
// kept here only as the default for DataFolderBackupFolder.
GlobalSettings::GlobalSettings(const std::filesystem::path &aDataFolder, std::filesystem::path aProgramFolder,
                               FileSystemOps *aOps)
    : file_(DataFolder::Entry(aDataFolder, kSettingsFileName), aOps)
    , programFolder_(std::move(aProgramFolder))
{}

std::string GlobalSettings::LastPortfolio() const
{
    return file_.ReadString(kGeneral, "LastPortfolio", "");
}

void GlobalSettings::SetLastPortfolio(std::string_view aName)
{
    file_.WriteString(kGeneral, "LastPortfolio", aName);
}

std::string GlobalSettings::IncludedPortfolios() const
{
    return file_.ReadString(kGeneral, "IncludedPortfolios", "");
}

std::vector<std::string> GlobalSettings::IncludedPortfolioItems() const
{
    // With the leading comma that SetIncludedPortfolios writes, the first item is empty:
    // ,"Main","Kids" gives "", Main, Kids.
    return ParseCommaList(IncludedPortfolios());
}

void GlobalSettings::SetIncludedPortfolios(const std::vector<std::string> &aNames)
{
    // Names go in as they are, not with doubled quotes: folder names cannot hold a double quote anyway.
    std::string text;
    // Example: {"Main", "Kids"} is written as ,"Main","Kids", and an empty list as an empty value.
    for (const std::string &name : aNames)
        text += ",\"" + name + "\"";
    file_.WriteString(kGeneral, "IncludedPortfolios", text);
}

std::string GlobalSettings::Email() const
{
    return file_.ReadString(kGeneral, "Email", "");
}

void GlobalSettings::SetEmail(std::string_view aEmail)
{
    file_.WriteString(kGeneral, "Email", aEmail);
}

std::string GlobalSettings::YourName() const
{
    return file_.ReadString(kGeneral, "YourName", "");
}

void GlobalSettings::SetYourName(std::string_view aName)
{
    file_.WriteString(kGeneral, "YourName", aName);
}

bool GlobalSettings::CheckVersion() const
{
    return file_.ReadBool(kGeneral, "CheckVersion", true);
}

void GlobalSettings::SetCheckVersion(bool aCheck)
{
    file_.WriteBool(kGeneral, "CheckVersion", aCheck);
}

bool GlobalSettings::AutoUpdateExchangeRate() const
{
    return file_.ReadBool(kGeneral, "AutoUpdateExchangeRate", true);
}

void GlobalSettings::SetAutoUpdateExchangeRate(bool aUpdate)
{
    file_.WriteBool(kGeneral, "AutoUpdateExchangeRate", aUpdate);
}

bool GlobalSettings::ShowFinancialInBrowser() const
{
    return file_.ReadBool(kGeneral, "ShowFinancialInBrowser", false);
}

void GlobalSettings::SetShowFinancialInBrowser(bool aShow)
{
    file_.WriteBool(kGeneral, "ShowFinancialInBrowser", aShow);
}

bool GlobalSettings::IsraeliMode() const
{
    return file_.ReadBool(kGeneral, "IsraeliMode", false);
}

void GlobalSettings::SetIsraeliMode(bool aIsraeli)
{
    file_.WriteBool(kGeneral, "IsraeliMode", aIsraeli);
}

bool GlobalSettings::DataFolderBackup() const
{
    return file_.ReadBool(kGeneral, "DataFolderBackup", false);
}

void GlobalSettings::SetDataFolderBackup(bool aBackup)
{
    file_.WriteBool(kGeneral, "DataFolderBackup", aBackup);
}

std::string GlobalSettings::DataFolderBackupFolder() const
{
    // When the key is missing, the default is the program folder given to the constructor.
    return file_.ReadString(kGeneral, "DataFolderBackupFolder", programFolder_.string());
}

void GlobalSettings::SetDataFolderBackupFolder(std::string_view aFolder)
{
    file_.WriteString(kGeneral, "DataFolderBackupFolder", aFolder);
}

int GlobalSettings::DateFormat() const
{
    return ReadChoice(file_, kGeneral, "DateFormat", 0, kDateFormatCount - 1, 0);
}

void GlobalSettings::SetDateFormat(int aFormat)
{
    // Checked here, not through WriteChoice, because this setter writes two keys together in one
    // call.
    if (aFormat < 0 || aFormat >= kDateFormatCount)
        throw std::out_of_range(std::to_string(aFormat) + " is not a valid value for the setting DateFormat");
    std::vector<std::pair<std::string, std::string>> values = {{"DateFormat", std::to_string(aFormat)}};
    // LastDRIPed is stored as text in the current date format, so changing the format rewrites it
    // too; otherwise the next read would parse it with the wrong format.
    if (file_.ValueExists(kGeneral, "LastDRIPed")) {
        // DateFormat() still returns the old format here, because the new value is only written
        // below. A stored date that does not parse in the old format is left as it is.
        if (const std::optional<Date> dripped
            = ParseShortDate(file_.ReadString(kGeneral, "LastDRIPed", ""), DateFormat()))
            values.emplace_back("LastDRIPed", FormatShortDate(*dripped, aFormat));
    }
    // The new format and the reformatted date go out in a single write, so the two keys are
    // written as a pair.
    file_.WriteStrings(kGeneral, values);
}

int GlobalSettings::StartWith() const
{
    // Unlike StartApplicationWith, this integer is returned without any range check.
    return file_.ReadInteger(kGeneral, "StartWith", 0);
}

void GlobalSettings::SetStartWith(int aPage)
{
    file_.WriteInteger(kGeneral, "StartWith", aPage);
}

int GlobalSettings::StartApplicationWith() const
{
    return ReadChoice(file_, kGeneral, "StartApplicationWith", 0, kLastPageCode, 0);
}

void GlobalSettings::SetStartApplicationWith(int aPage)
{
    WriteChoice(file_, kGeneral, "StartApplicationWith", 0, kLastPageCode, aPage);
}

Date GlobalSettings::LastERDate() const
{
    return file_.ReadDate(kGeneral, "LastERDate", kNever);
}

void GlobalSettings::SetLastERDate(Date aDate)
{
    file_.WriteDate(kGeneral, "LastERDate", aDate);
}

bool GlobalSettings::ExDay() const
{
    return file_.ReadBool(kGeneral, "ExDay", false);
}

void GlobalSettings::SetExDay(bool aExDay)
{
    file_.WriteBool(kGeneral, "ExDay", aExDay);
}

std::string GlobalSettings::Tags() const
{
    return file_.ReadString(kGeneral, "Tags", "");
}

void GlobalSettings::SetTags(std::string_view aTags)
{
    file_.WriteString(kGeneral, "Tags", aTags);
}

int GlobalSettings::YearsGrowthStockWindow() const
{
    return file_.ReadInteger(kGeneral, "YearsGrowthStockWindow", 0);
}

void GlobalSettings::SetYearsGrowthStockWindow(int aYears)
{
    file_.WriteInteger(kGeneral, "YearsGrowthStockWindow", aYears);
}

std::string GlobalSettings::CashPurpose() const
{
    // Handles values written by others, in which the enclosing quotes of a quoted list were lost
    // when the file was read.
    return RestoreQuotedList(file_.ReadString(kGeneral, "CashPurpose", kDefaultCashPurpose));
}

void GlobalSettings::SetCashPurpose(std::string_view aList)
{
    file_.WriteString(kGeneral, "CashPurpose", aList);
}

std::vector<std::string> GlobalSettings::CashPurposes() const
{
    return ParseCommaList(CashPurpose());
}

void GlobalSettings::SetCashPurposes(const std::vector<std::string> &aPurposes)
{
    // Example: {"Euro", "A\"B"} becomes "Euro","A""B", with no leading comma, unlike
    // IncludedPortfolios; CashPurposes reads it back as Euro and A"B.
    std::string text;
    for (const std::string &purpose : aPurposes) {
        if (!text.empty())
            text += ',';
        text += QuoteItem(purpose);
    }
    SetCashPurpose(text);
}

Date GlobalSettings::LastCorvinImportDate() const
{
    return file_.ReadDate(kGeneral, "LastCorvinImportDate", kNever);
}

void GlobalSettings::SetLastCorvinImportDate(Date aDate)
{
    file_.WriteDate(kGeneral, "LastCorvinImportDate", aDate);
}

Date GlobalSettings::LastDRIPed(Date aToday) const
{
    // A key that is missing, or whose text does not parse in the current date format, falls back
    // to one year before aToday; that fallback is never written to the file.
    if (file_.ValueExists(kGeneral, "LastDRIPed")) {
        if (const std::optional<Date> date
            = ParseShortDate(file_.ReadString(kGeneral, "LastDRIPed", ""), DateFormat()))
            return *date;
    }
    return OneYearBefore(aToday);
}

void GlobalSettings::SetLastDRIPed(Date aDate)
{
    // Written as short-date text in the current format; SetDateFormat keeps it in step when the
    // format changes.
    file_.WriteString(kGeneral, "LastDRIPed", FormatShortDate(aDate, DateFormat()));
}

bool GlobalSettings::ShowOverview() const
{
    // Each tab setter and getter below passes its fixed page code, which is the position of its
    // key in kTabKeys.
    return PortfolioTabShown(0);
}

void GlobalSettings::SetShowOverview(bool aShow)
{
    SetPortfolioTabShown(0, aShow);
}

bool GlobalSettings::ShowMyAssets() const
{
    return PortfolioTabShown(1);
}

void GlobalSettings::SetShowMyAssets(bool aShow)
{
    SetPortfolioTabShown(1, aShow);
}

bool GlobalSettings::ShowDividendsHistory() const
{
    return PortfolioTabShown(2);
}

void GlobalSettings::SetShowDividendsHistory(bool aShow)
{
    SetPortfolioTabShown(2, aShow);
}

bool GlobalSettings::ShowStocksDiversity() const
{
    return PortfolioTabShown(3);
}

void GlobalSettings::SetShowStocksDiversity(bool aShow)
{
    SetPortfolioTabShown(3, aShow);
}

bool GlobalSettings::ShowSectorsDiversity() const
{
    return PortfolioTabShown(4);
}

void GlobalSettings::SetShowSectorsDiversity(bool aShow)
{
    SetPortfolioTabShown(4, aShow);
}

bool GlobalSettings::ShowMonthlyDividends() const
{
    return PortfolioTabShown(5);
}

void GlobalSettings::SetShowMonthlyDividends(bool aShow)
{
    SetPortfolioTabShown(5, aShow);
}

bool GlobalSettings::ShowYearlyPaymentMatrix() const
{
    return PortfolioTabShown(6);
}

void GlobalSettings::SetShowYearlyPaymentMatrix(bool aShow)
{
    SetPortfolioTabShown(6, aShow);
}

bool GlobalSettings::ShowROI() const
{
    return PortfolioTabShown(7);
}

void GlobalSettings::SetShowROI(bool aShow)
{
    SetPortfolioTabShown(7, aShow);
}

bool GlobalSettings::ShowGainLoss() const
{
    return PortfolioTabShown(8);
}

void GlobalSettings::SetShowGainLoss(bool aShow)
{
    SetPortfolioTabShown(8, aShow);
}

bool GlobalSettings::ShowIncrease() const
{
    return PortfolioTabShown(9);
}

void GlobalSettings::SetShowIncrease(bool aShow)
{
    SetPortfolioTabShown(9, aShow);
}

bool GlobalSettings::PortfolioTabShown(int aPage) const
{
    // Each tab is shown unless its key says otherwise.
    return file_.ReadBool(kPortfolioTabs, TabKey(aPage), true);
}

void GlobalSettings::SetPortfolioTabShown(int aPage, bool aShow)
{
    file_.WriteBool(kPortfolioTabs, TabKey(aPage), aShow);
}

std::optional<std::string> GlobalSettings::LastBeforeAllPortfolios() const
{
    // Presence is what carries the meaning: a missing key gives nullopt, while a key holding an
    // empty value gives an empty string.
    if (!file_.ValueExists(kTemp, "LastBeforeAllPortfolios"))
        return std::nullopt;
    return file_.ReadString(kTemp, "LastBeforeAllPortfolios", "");
}

void GlobalSettings::SetLastBeforeAllPortfolios(const std::optional<std::string> &aName)
{
    // Passing nullopt deletes the key, so the next read returns nullopt rather than an empty name.
    if (aName)
        file_.WriteString(kTemp, "LastBeforeAllPortfolios", *aName);
    else
        file_.DeleteKey(kTemp, "LastBeforeAllPortfolios");
}

WindowPosition GlobalSettings::ApplicationPosition() const
{
    // A default WindowPosition supplies the height, width and maximized values used when those
    // keys are missing.
    const WindowPosition defaults;
    WindowPosition position;
    // Left and Top stay empty when missing or unreadable; they have no default position.
    position.left = file_.TryReadInteger(kApplicationPosition, "Left");
    position.top = file_.TryReadInteger(kApplicationPosition, "Top");
    position.height = file_.ReadInteger(kApplicationPosition, "Height", defaults.height);
    position.width = file_.ReadInteger(kApplicationPosition, "Width", defaults.width);
    position.maximized = file_.ReadBool(kApplicationPosition, "Maximized", defaults.maximized);
    return position;
}

void GlobalSettings::SetApplicationPosition(const WindowPosition &aPosition)
{
    std::vector<std::pair<std::string, std::string>> values;
    // Only coordinates that are present are written.
    if (aPosition.left)
        values.emplace_back("Left", std::to_string(*aPosition.left));
    if (aPosition.top)
        values.emplace_back("Top", std::to_string(*aPosition.top));
    values.emplace_back("Height", std::to_string(aPosition.height));
    values.emplace_back("Width", std::to_string(aPosition.width));
    values.emplace_back("Maximized", aPosition.maximized ? "1" : "0");
    file_.WriteStrings(kApplicationPosition, values);
    // Deleting a coordinate that is now absent keeps an older value from reappearing on the next
    // read.
    if (!aPosition.left)
        file_.DeleteKey(kApplicationPosition, "Left");
    if (!aPosition.top)
        file_.DeleteKey(kApplicationPosition, "Top");
}

std::vector<std::string> GlobalSettings::SavedViewNames() const
{
    std::vector<std::string> names;
    for (const std::string &section : file_.ReadSections()) {
        // The prefix is matched without regard to case, and the rest of the section name is the
        // view name. A section named just Filter gives an empty name.
        if (section.size() >= kFilterPrefix.size()
            && EqualsNoCase(std::string_view(section).substr(0, kFilterPrefix.size()), kFilterPrefix))
            names.push_back(section.substr(kFilterPrefix.size()));
    }
    return names;
}

namespace {

// A settings line gives back at most ProfileFile::kMaxValueLength characters of its value, so a longer
// text goes into the key and its continuations Key2, Key3, ... of at most this many bytes each (never more
// characters than bytes), read back and joined up to the first one missing.
constexpr std::size_t kPieceBytes = 2000;

std::string ContinuationKey(std::string_view aKey, std::size_t aPiece)
{
    // Piece 0 uses the key itself, and piece n uses the key followed by n + 1: Code, Code2, Code3,
    // and so on.
    return aPiece == 0 ? std::string(aKey) : std::string(aKey) + std::to_string(aPiece + 1);
}

std::string ReadPieces(const ProfileFile &aFile, std::string_view aSection, std::string_view aKey)
{
    std::string text = aFile.ReadString(aSection, aKey, "");
    // Stops at the first continuation that is missing, so a Code3 without a Code2 is ignored.
    for (std::size_t piece = 1; aFile.ValueExists(aSection, ContinuationKey(aKey, piece)); ++piece)
        text += aFile.ReadString(aSection, ContinuationKey(aKey, piece), "");
    return text;
}

void AddPieces(std::vector<std::pair<std::string, std::string>> &aValues, std::string_view aKey,
               std::string_view aText)
{
    std::size_t piece = 0;
    // The do loop writes the base key even for empty text, so an older value under it is
    // overwritten. Example: 4500 bytes make pieces of 2000, 2000 and 500 bytes under Key, Key2 and
    // Key3.
    do {
        aValues.emplace_back(ContinuationKey(aKey, piece), std::string(aText.substr(0, kPieceBytes)));
        // std::min keeps remove_prefix in bounds when the last piece is shorter than kPieceBytes.
        aText.remove_prefix(std::min(aText.size(), kPieceBytes));
        ++piece;
    } while (!aText.empty());
}

} // namespace

std::optional<SavedView> GlobalSettings::ReadSavedView(std::string_view aName) const
{
    const std::string section = std::string(kFilterPrefix) + std::string(aName);
    // nullopt means no such section; a section without the keys gives a view whose hint and code
    // are empty.
    if (!file_.SectionExists(section))
        return std::nullopt;
    return SavedView{ReadPieces(file_, section, "Hint"), ReadPieces(file_, section, "Code")};
}

void GlobalSettings::WriteSavedView(std::string_view aName, const SavedView &aView)
{
    const std::string section = std::string(kFilterPrefix) + std::string(aName);
    std::vector<std::pair<std::string, std::string>> values;
    AddPieces(values, "Hint", aView.hint);
    // Keeps the piece counts so the cleanup below knows where each key's written pieces end.
    const std::size_t hintPieces = values.size();
    AddPieces(values, "Code", aView.code);
    const std::size_t codePieces = values.size() - hintPieces;
    // Hint and code pieces all go out in one write to the view's section.
    file_.WriteStrings(section, values);
    // The pieces of a longer text written before would otherwise be read as part of this one.
    for (const auto &[key, pieces] : {std::pair{"Hint", hintPieces}, std::pair{"Code", codePieces}})
        for (std::size_t piece = pieces; file_.ValueExists(section, ContinuationKey(key, piece)); ++piece)
            file_.DeleteKey(section, ContinuationKey(key, piece));
}

void GlobalSettings::EraseSavedView(std::string_view aName)
{
    // Removes the whole section, including every continuation key.
    file_.EraseSection(std::string(kFilterPrefix) + std::string(aName));
}

void GlobalSettings::RenameSavedView(std::string_view aOldName, std::string_view aNewName)
{
    file_.RenameSection(std::string(kFilterPrefix) + std::string(aOldName),
                        std::string(kFilterPrefix) + std::string(aNewName));
}

std::string GlobalSettings::SourceAddress(std::string_view aKey, std::string_view aDefault) const
{
    // The caller supplies both the key and its default; this class does not keep a list of source
    // keys.
    return file_.ReadString(kSources, aKey, aDefault);
}

void GlobalSettings::SetSourceAddress(std::string_view aKey, std::string_view aAddress)
{
    file_.WriteString(kSources, aKey, aAddress);
}

std::string GlobalSettings::RateService() const
{
    return file_.ReadString(kSources, "RateService", "Frankfurter");
}

void GlobalSettings::SetRateService(std::string_view aName)
{
    file_.WriteString(kSources, "RateService", aName);
}

std::string GlobalSettings::PriceService() const
{
    return file_.ReadString(kSources, "PriceService", "YahooChart");
}

void GlobalSettings::SetPriceService(std::string_view aName)
{
    file_.WriteString(kSources, "PriceService", aName);
}

std::string GlobalSettings::DividendService() const
{
    return file_.ReadString(kSources, "DividendService", "YahooChart");
}

void GlobalSettings::SetDividendService(std::string_view aName)
{
    file_.WriteString(kSources, "DividendService", aName);
}

int GlobalSettings::RequestTimeLimit() const
{
    // A limit of 0, a negative one or one above 3600 seconds reads as kDefaultRequestTimeLimit.
    return ReadChoice(file_, kSources, "RequestTimeLimit", 1, kLongestRequestTimeLimit,
                      kDefaultRequestTimeLimit);
}

void GlobalSettings::SetRequestTimeLimit(int aSeconds)
{
    WriteChoice(file_, kSources, "RequestTimeLimit", 1, kLongestRequestTimeLimit, aSeconds);
}

int GlobalSettings::MaxAnswerBytes() const
{
    // Every positive int is accepted, so only zero, negative, missing or unreadable values give
    // the default.
    return ReadChoice(file_, kSources, "MaxAnswerBytes", 1, std::numeric_limits<int>::max(),
                      kDefaultMaxAnswerBytes);
}

void GlobalSettings::SetMaxAnswerBytes(int aBytes)
{
    WriteChoice(file_, kSources, "MaxAnswerBytes", 1, std::numeric_limits<int>::max(), aBytes);
}

std::string GlobalSettings::FeedbackAddress() const
{
    return file_.ReadString(kSources, "FeedbackAddress", "");
}

void GlobalSettings::SetFeedbackAddress(std::string_view aAddress)
{
    file_.WriteString(kSources, "FeedbackAddress", aAddress);
}

std::string GlobalSettings::DonateAddress() const
{
    return file_.ReadString(kSources, "DonateAddress", "");
}

void GlobalSettings::SetDonateAddress(std::string_view aAddress)
{
    file_.WriteString(kSources, "DonateAddress", aAddress);
}

namespace {

// The values in the form the settings files hold them.
std::string Flag(bool aOn)
{
    // Booleans are listed as 1 or 0, the same text SetApplicationPosition writes for Maximized.
    return aOn ? "1" : "0";
}

std::string Days(double aDays)
{
    // Dates are listed as settings-day numbers in their shortest form.
    return FormatShortest(aDays);
}

} // namespace

// Every value is taken through its getter, so a line shows what the program uses, with defaults,
// range checks and the LastDRIPed fallback applied, rather than the raw text. Keys that are absent
// appear with their default values.
std::vector<SettingLine> GlobalSettingLines(const GlobalSettings &aSettings, Date aToday)
{
    std::vector<SettingLine> lines;
    // Appends one section, key and value line, in the order the calls below make.
    const auto add = [&lines](std::string_view aSection, std::string_view aKey, std::string aValue) {
        lines.push_back({std::string(aSection), std::string(aKey), std::move(aValue)});
    };
    add(kGeneral, "LastPortfolio", aSettings.LastPortfolio());
    add(kGeneral, "IncludedPortfolios", aSettings.IncludedPortfolios());
    add(kGeneral, "Email", aSettings.Email());
    add(kGeneral, "YourName", aSettings.YourName());
    add(kGeneral, "CheckVersion", Flag(aSettings.CheckVersion()));
    add(kGeneral, "AutoUpdateExchangeRate", Flag(aSettings.AutoUpdateExchangeRate()));
    add(kGeneral, "ShowFinancialInBrowser", Flag(aSettings.ShowFinancialInBrowser()));
    add(kGeneral, "IsraeliMode", Flag(aSettings.IsraeliMode()));
    add(kGeneral, "DataFolderBackup", Flag(aSettings.DataFolderBackup()));
    add(kGeneral, "DataFolderBackupFolder", aSettings.DataFolderBackupFolder());
    add(kGeneral, "DateFormat", std::to_string(aSettings.DateFormat()));
    add(kGeneral, "StartWith", std::to_string(aSettings.StartWith()));
    add(kGeneral, "StartApplicationWith", std::to_string(aSettings.StartApplicationWith()));
    // Date settings are turned back into settings-day numbers, so a missing one is listed as 0.
    add(kGeneral, "LastERDate", Days(ToSettingsDays(aSettings.LastERDate())));
    add(kGeneral, "ExDay", Flag(aSettings.ExDay()));
    add(kGeneral, "Tags", aSettings.Tags());
    add(kGeneral, "YearsGrowthStockWindow", std::to_string(aSettings.YearsGrowthStockWindow()));
    add(kGeneral, "CashPurpose", aSettings.CashPurpose());
    add(kGeneral, "LastCorvinImportDate", Days(ToSettingsDays(aSettings.LastCorvinImportDate())));
    // aToday only matters when LastDRIPed is missing or unparsable; the result is formatted in the
    // current date format, as the stored value is.
    add(kGeneral, "LastDRIPed", FormatShortDate(aSettings.LastDRIPed(aToday), aSettings.DateFormat()));
    // Lists all ten tabs in page-code order.
    for (std::size_t page = 0; page < kTabKeys.size(); ++page)
        add(kPortfolioTabs, kTabKeys[page], Flag(aSettings.PortfolioTabShown(static_cast<int>(page))));
    // Optional settings are listed only when present: this name and the window's Left and Top.
    if (const std::optional<std::string> before = aSettings.LastBeforeAllPortfolios())
        add(kTemp, "LastBeforeAllPortfolios", *before);
    const WindowPosition position = aSettings.ApplicationPosition();
    if (position.left)
        add(kApplicationPosition, "Left", std::to_string(*position.left));
    if (position.top)
        add(kApplicationPosition, "Top", std::to_string(*position.top));
    add(kApplicationPosition, "Height", std::to_string(position.height));
    add(kApplicationPosition, "Width", std::to_string(position.width));
    add(kApplicationPosition, "Maximized", Flag(position.maximized));
    // Each saved view is listed as its joined hint and code, not as the stored continuation
    // pieces.
    for (const std::string &name : aSettings.SavedViewNames()) {
        if (const std::optional<SavedView> view = aSettings.ReadSavedView(name)) {
            const std::string section = std::string(kFilterPrefix) + name;
            add(section, "Hint", view->hint);
            add(section, "Code", view->code);
        }
    }
    add(kSources, "RateService", aSettings.RateService());
    add(kSources, "PriceService", aSettings.PriceService());
    add(kSources, "DividendService", aSettings.DividendService());
    add(kSources, "RequestTimeLimit", std::to_string(aSettings.RequestTimeLimit()));
    add(kSources, "MaxAnswerBytes", std::to_string(aSettings.MaxAnswerBytes()));
    add(kSources, "FeedbackAddress", aSettings.FeedbackAddress());
    add(kSources, "DonateAddress", aSettings.DonateAddress());
    return lines;
}

// The per-portfolio counterpart of GlobalSettingLines, built the same way through the getters;
// DRIPCommissions is listed only when present.
std::vector<SettingLine> PortfolioSettingLines(const PortfolioSettings &aSettings)
{
    std::vector<SettingLine> lines;
    const auto add = [&lines](std::string_view aSection, std::string_view aKey, std::string aValue) {
        lines.push_back({std::string(aSection), std::string(aKey), std::move(aValue)});
    };
    add(kGeneral, "AutoUpdatePortfolioPrice", Flag(aSettings.AutoUpdatePortfolioPrice()));
    add(kGeneral, "AutoUpdateDiv", Flag(aSettings.AutoUpdateDiv()));
    add(kGeneral, "LastDivCalc", Days(ToSettingsDays(aSettings.LastDivCalc())));
    add(kGeneral, "AutoBackupPortfolio", std::to_string(aSettings.AutoBackupPortfolio()));
    add(kGeneral, "TaxDeduction", FormatShortest(aSettings.TaxDeduction()));
    add(kGeneral, "HideTotalsCents", Flag(aSettings.HideTotalsCents()));
    add(kGeneral, "Gross", Flag(aSettings.Gross()));
    add(kGeneral, "DashboardGross", Flag(aSettings.DashboardGross()));
    add(kGeneral, "PortfolioCurrency", std::to_string(aSettings.PortfolioCurrency()));
    add(kGeneral, "CashCurrency", std::to_string(aSettings.CashCurrency()));
    add(kGeneral, "MyAssetsCurrency", std::to_string(aSettings.MyAssetsCurrency()));
    add(kGeneral, "DashboardCurrency", std::to_string(aSettings.DashboardCurrency()));
    add(kGeneral, "TTFCurrency", std::to_string(aSettings.TTFCurrency()));
    add(kGeneral, "D4YCurrency", std::to_string(aSettings.D4YCurrency()));
    add(kGeneral, "LastUpdatePrices", Days(ToSettingsDays(aSettings.LastUpdatePrices())));
    add(kGeneral, "LastUpdateDividends", Days(ToSettingsDays(aSettings.LastUpdateDividends())));
    if (const std::optional<double> drip = aSettings.DRIPCommissions())
        add(kGeneral, "DRIPCommissions", FormatShortest(*drip));
    add(kCommissions, "CommissionsPrice", Flag(aSettings.CommissionsPrice()));
    add(kCommissions, "CommissionsPercent", Flag(aSettings.CommissionsPercent()));
    add(kCommissions, "CommissionsFixed", Flag(aSettings.CommissionsFixed()));
    add(kCommissions, "PricePerStockCommission", std::to_string(aSettings.PricePerStockCommission()));
    add(kCommissions, "PriceMinimumCommission", FormatShortest(aSettings.PriceMinimumCommission()));
    add(kCommissions, "PercentPerTransactionCommission",
        FormatShortest(aSettings.PercentPerTransactionCommission()));
    add(kCommissions, "PercentMinimumCommission", FormatShortest(aSettings.PercentMinimumCommission()));
    add(kCommissions, "FixedCommission", FormatShortest(aSettings.FixedCommission()));
    add(kCommissions, "FixedAdditionalCommission", FormatShortest(aSettings.FixedAdditionalCommission()));
    add(kCommissions, "FixedAdditionalCommissionType",
        std::to_string(aSettings.FixedAdditionalCommissionType()));
    add(kCommissions, "CommissionsCurrency", std::to_string(aSettings.CommissionsCurrency()));
    return lines;
}

// Opens Settings.ini in the given portfolio folder; the sections are named as in the global file
// but belong to this file.
PortfolioSettings::PortfolioSettings(const std::filesystem::path &aPortfolioFolder, FileSystemOps *aOps)
    : file_(DataFolder::Entry(aPortfolioFolder, kSettingsFileName), aOps)
{}

bool PortfolioSettings::AutoUpdatePortfolioPrice() const
{
    return file_.ReadBool(kGeneral, "AutoUpdatePortfolioPrice", true);
}

void PortfolioSettings::SetAutoUpdatePortfolioPrice(bool aUpdate)
{
    file_.WriteBool(kGeneral, "AutoUpdatePortfolioPrice", aUpdate);
}

bool PortfolioSettings::AutoUpdateDiv() const
{
    return file_.ReadBool(kGeneral, "AutoUpdateDiv", true);
}

void PortfolioSettings::SetAutoUpdateDiv(bool aUpdate)
{
    file_.WriteBool(kGeneral, "AutoUpdateDiv", aUpdate);
}

DateTime PortfolioSettings::LastDivCalc() const
{
    // Date-time settings default to the start of kNever.
    return file_.ReadDateTime(kGeneral, "LastDivCalc", MakeDateTime(kNever));
}

void PortfolioSettings::SetLastDivCalc(DateTime aWhen)
{
    file_.WriteDateTime(kGeneral, "LastDivCalc", aWhen);
}

int PortfolioSettings::AutoBackupPortfolio() const
{
    // Days from 0 to 365; a missing or out-of-range value gives 10.
    return ReadChoice(file_, kGeneral, "AutoBackupPortfolio", 0, kMaxBackupDays, 10);
}

void PortfolioSettings::SetAutoBackupPortfolio(int aDays)
{
    WriteChoice(file_, kGeneral, "AutoBackupPortfolio", 0, kMaxBackupDays, aDays);
}

double PortfolioSettings::TaxDeduction() const
{
    // A missing, unreadable or oversized percent gives 25.
    return ReadAmount(file_, kGeneral, "TaxDeduction", 25);
}

void PortfolioSettings::SetTaxDeduction(double aPercent)
{
    // The float setters write without any range check; values larger in magnitude than
    // kLargestAmount are only rejected when read back.
    file_.WriteFloat(kGeneral, "TaxDeduction", aPercent);
}

bool PortfolioSettings::HideTotalsCents() const
{
    return file_.ReadBool(kGeneral, "HideTotalsCents", false);
}

void PortfolioSettings::SetHideTotalsCents(bool aHide)
{
    file_.WriteBool(kGeneral, "HideTotalsCents", aHide);
}

bool PortfolioSettings::Gross() const
{
    return file_.ReadBool(kGeneral, "Gross", false);
}

void PortfolioSettings::SetGross(bool aGross)
{
    file_.WriteBool(kGeneral, "Gross", aGross);
}

bool PortfolioSettings::DashboardGross() const
{
    return file_.ReadBool(kGeneral, "DashboardGross", false);
}

void PortfolioSettings::SetDashboardGross(bool aGross)
{
    file_.WriteBool(kGeneral, "DashboardGross", aGross);
}

int PortfolioSettings::PortfolioCurrency() const
{
    return ReadCurrency(file_, kGeneral, "PortfolioCurrency");
}

void PortfolioSettings::SetPortfolioCurrency(int aCurrency)
{
    WriteCurrency(file_, kGeneral, "PortfolioCurrency", aCurrency);
}

int PortfolioSettings::CashCurrency() const
{
    return ReadCurrency(file_, kGeneral, "CashCurrency");
}

void PortfolioSettings::SetCashCurrency(int aCurrency)
{
    WriteCurrency(file_, kGeneral, "CashCurrency", aCurrency);
}

int PortfolioSettings::MyAssetsCurrency() const
{
    return ReadCurrency(file_, kGeneral, "MyAssetsCurrency");
}

void PortfolioSettings::SetMyAssetsCurrency(int aCurrency)
{
    WriteCurrency(file_, kGeneral, "MyAssetsCurrency", aCurrency);
}

int PortfolioSettings::DashboardCurrency() const
{
    return ReadCurrency(file_, kGeneral, "DashboardCurrency");
}

void PortfolioSettings::SetDashboardCurrency(int aCurrency)
{
    WriteCurrency(file_, kGeneral, "DashboardCurrency", aCurrency);
}

int PortfolioSettings::TTFCurrency() const
{
    return ReadCurrency(file_, kGeneral, "TTFCurrency");
}

void PortfolioSettings::SetTTFCurrency(int aCurrency)
{
    WriteCurrency(file_, kGeneral, "TTFCurrency", aCurrency);
}

int PortfolioSettings::D4YCurrency() const
{
    return ReadCurrency(file_, kGeneral, "D4YCurrency");
}

void PortfolioSettings::SetD4YCurrency(int aCurrency)
{
    WriteCurrency(file_, kGeneral, "D4YCurrency", aCurrency);
}

DateTime PortfolioSettings::LastUpdatePrices() const
{
    return file_.ReadDateTime(kGeneral, "LastUpdatePrices", MakeDateTime(kNever));
}

void PortfolioSettings::SetLastUpdatePrices(DateTime aWhen)
{
    file_.WriteDateTime(kGeneral, "LastUpdatePrices", aWhen);
}

DateTime PortfolioSettings::LastUpdateDividends() const
{
    return file_.ReadDateTime(kGeneral, "LastUpdateDividends", MakeDateTime(kNever));
}

void PortfolioSettings::SetLastUpdateDividends(DateTime aWhen)
{
    file_.WriteDateTime(kGeneral, "LastUpdateDividends", aWhen);
}

std::optional<double> PortfolioSettings::DRIPCommissions() const
{
    const std::optional<double> commission = file_.TryReadFloat(kGeneral, "DRIPCommissions");
    // Absent, unreadable, NaN or oversized values all give nullopt, which is also how a cleared
    // commission reads.
    return commission && std::fabs(*commission) <= kLargestAmount ? commission : std::nullopt;
}

void PortfolioSettings::SetDRIPCommissions(std::optional<double> aCommission)
{
    // nullopt deletes the key rather than storing a number, so absence is how the file records
    // that no DRIP commission is set.
    if (aCommission)
        file_.WriteFloat(kGeneral, "DRIPCommissions", *aCommission);
    else
        file_.DeleteKey(kGeneral, "DRIPCommissions");
}

bool PortfolioSettings::CommissionsPrice() const
{
    return file_.ReadBool(kCommissions, "CommissionsPrice", false);
}

void PortfolioSettings::SetCommissionsPrice(bool aApplies)
{
    file_.WriteBool(kCommissions, "CommissionsPrice", aApplies);
}

bool PortfolioSettings::CommissionsPercent() const
{
    return file_.ReadBool(kCommissions, "CommissionsPercent", false);
}

void PortfolioSettings::SetCommissionsPercent(bool aApplies)
{
    file_.WriteBool(kCommissions, "CommissionsPercent", aApplies);
}

bool PortfolioSettings::CommissionsFixed() const
{
    return file_.ReadBool(kCommissions, "CommissionsFixed", false);
}

void PortfolioSettings::SetCommissionsFixed(bool aApplies)
{
    file_.WriteBool(kCommissions, "CommissionsFixed", aApplies);
}

int PortfolioSettings::PricePerStockCommission() const
{
    // A plain integer count of cents with no range check, unlike the float commission amounts,
    // which ReadAmount limits.
    return file_.ReadInteger(kCommissions, "PricePerStockCommission", 0);
}

void PortfolioSettings::SetPricePerStockCommission(int aCents)
{
    file_.WriteInteger(kCommissions, "PricePerStockCommission", aCents);
}

double PortfolioSettings::PriceMinimumCommission() const
{
    return ReadAmount(file_, kCommissions, "PriceMinimumCommission", 0);
}

void PortfolioSettings::SetPriceMinimumCommission(double aAmount)
{
    file_.WriteFloat(kCommissions, "PriceMinimumCommission", aAmount);
}

double PortfolioSettings::PercentPerTransactionCommission() const
{
    return ReadAmount(file_, kCommissions, "PercentPerTransactionCommission", 0);
}

void PortfolioSettings::SetPercentPerTransactionCommission(double aPercent)
{
    file_.WriteFloat(kCommissions, "PercentPerTransactionCommission", aPercent);
}

double PortfolioSettings::PercentMinimumCommission() const
{
    return ReadAmount(file_, kCommissions, "PercentMinimumCommission", 0);
}

void PortfolioSettings::SetPercentMinimumCommission(double aAmount)
{
    file_.WriteFloat(kCommissions, "PercentMinimumCommission", aAmount);
}

double PortfolioSettings::FixedCommission() const
{
    return ReadAmount(file_, kCommissions, "FixedCommission", 0);
}

void PortfolioSettings::SetFixedCommission(double aAmount)
{
    file_.WriteFloat(kCommissions, "FixedCommission", aAmount);
}

double PortfolioSettings::FixedAdditionalCommission() const
{
    return ReadAmount(file_, kCommissions, "FixedAdditionalCommission", 0);
}

void PortfolioSettings::SetFixedAdditionalCommission(double aAmount)
{
    file_.WriteFloat(kCommissions, "FixedAdditionalCommission", aAmount);
}

int PortfolioSettings::FixedAdditionalCommissionType() const
{
    // Only 0 and 1 are valid; any other stored value reads as 0, and the setter throws for them.
    return ReadChoice(file_, kCommissions, "FixedAdditionalCommissionType", 0, 1, 0);
}

void PortfolioSettings::SetFixedAdditionalCommissionType(int aType)
{
    WriteChoice(file_, kCommissions, "FixedAdditionalCommissionType", 0, 1, aType);
}

int PortfolioSettings::CommissionsCurrency() const
{
    return ReadCurrency(file_, kCommissions, "CommissionsCurrency");
}

void PortfolioSettings::SetCommissionsCurrency(int aCurrency)
{
    WriteCurrency(file_, kCommissions, "CommissionsCurrency", aCurrency);
}

} // namespace perennia
