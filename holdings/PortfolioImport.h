#pragma once

#include "AddStock.h"

#include <Value.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class Interaction;
class Workspace;

// The orders of a date's parts the import window offers (`cbDateFormat`); the first is chosen at opening.
enum class ImportDateFormat { DayMonthYear = 0, MonthDayYear = 1, YearMonthDay = 2 };
inline constexpr std::array<std::string_view, 3> kImportDateFormats
    = {"dd/mm/yyyy", "mm/dd/yyyy", "yyyymmdd"};
// The format by its caption; nullopt for any other text.
std::optional<ImportDateFormat> ImportDateFormatNamed(std::string_view aCaption);

inline constexpr std::string_view kImportCaption = "Import Portfolio";
inline constexpr std::string_view kPortfolioDataMissing = "Portfolio data is missing";
inline constexpr std::string_view kImportFormatWrong
    = ": Make sure that the format is correct, remove thousand separator if needed";
inline constexpr std::string_view kImportTickerEmpty = ": Make sure that the ticker is not empty";
inline constexpr std::string_view kImportTickerTooLong
    = ": Make sure that the ticker has at most 20 characters";
inline constexpr std::string_view kImportTickerIsCurrency
    = ": Make sure that the ticker is a stock symbol and not a currency code, cash is not imported";
inline constexpr std::string_view kImportSharesNotNumber = ": Make sure that shares is a valid number";
inline constexpr std::string_view kImportSharesZero = ": Make sure that shares is not zero";
inline constexpr std::string_view kImportCostNotNumber = ": Make sure that the cost basis is a valid number";
inline constexpr std::string_view kImportDateWrong
    = ": Make sure that the date format is correct or select a different date format";
inline constexpr std::string_view kImportFinished = "Finished importing your portfolio";
inline constexpr std::string_view kImportDuringBatch
    = "You can't import a portfolio in the middle of processing";
inline constexpr std::string_view kImportInAllPortfolios
    = "You can't import a portfolio while All Portfolios is shown, open the portfolio first";

// The date of an import line in the order aFormat gives: day, month and year as numbers separated by "/"
// (one or two digits for day and month, four for the year), a real calendar day. Date{} (0) otherwise.
Date ParseImportDate(ImportDateFormat aFormat, std::string_view aText);

// The fields of one line: separated by commas, and also by blanks outside double quotes, which group a
// field. Blanks around a comma belong to no field.
std::vector<std::string> SplitImportLine(std::string_view aLine);

// One line read from the text, every number checked.
struct ImportLine
{
    size_t lineNumber = 0; // 1-based, blank lines counted
    std::string ticker;    // trimmed, upper case, "-" made "."
    double shares = 0;     // not 0; negative for a sale or short
    double cost = 0;       // the total as given, its sign dropped; 0 made 0.01
    Date date;
};

// ValidateImportText: every non-blank line read in order, the first failing test of the first failing line
// giving its message (the line's first field, then the message). An empty text: kPortfolioDataMissing.
struct ImportValidation
{
    std::vector<ImportLine> lines;
    std::optional<std::string> error;
};
ImportValidation ValidateImportText(std::string_view aText, ImportDateFormat aFormat);

// What an import did: the transactions recorded, and the lines left out with the reason.
struct SkippedLine
{
    size_t lineNumber = 0;
    std::string ticker;
    std::string reason;
};
struct ImportOutcome
{
    size_t imported = 0;
    std::vector<SkippedLine> skipped;
};

// The message shown at the end: kImportFinished when every line was imported, else what was imported and
// each skipped line with its reason.
std::string ImportOutcomeMessage(const ImportOutcome &aOutcome);

// The question asked before an import replaces a portfolio that holds anything.
std::string ImportReplaceQuestion(std::string_view aPortfolio);

// Whether the current portfolio holds anything: holdings (cash included) or transactions.
bool PortfolioHoldsAnything(Workspace &aWorkspace);

// What the import needs besides the datasets. A symbol the screener does not know is identified through
// identify (name, sector and kind; an empty name skips its lines) and priced through price (0 when no price
// is found); a symbol the screener knows takes them from its row and asks no source.
struct ImportServices
{
    Workspace &workspace;
    const Clock &clock;
    IdentifySymbol identify;
    std::function<double(std::string_view aTicker)> price;
    // Called once per line applied (for a progress bar): lines done and the count.
    std::function<void(size_t aDone, size_t aCount)> progress;
};

// Replaces the current portfolio's holdings (cash included) and transactions with those of aLines, which
// ValidateImportText read. The lines are applied in date order, lines of one day in text order. Every line
// is recorded with its total as given (a sale's negative) and the commission of the portfolio's plan; each
// symbol's holding is then derived from its transactions (none when its shares add up to 0). A symbol the
// sources do not know, or whose transactions or holding could not be recorded, is skipped with all its
// lines. New symbols join the screener. The portfolio's files and the screener are written as one change.
// Nothing is asked and no backup is made here: ImportPortfolio does that.
ImportOutcome ReplacePortfolio(const ImportServices &aServices, const std::vector<ImportLine> &aLines);

// The "Import" command of the window: refused during a batch or in the All Portfolios view; validates
// (the message shown, nothing changed on failure); when the portfolio holds anything asks first (No
// changes nothing) and makes a forced backup of it; replaces it; shows the outcome message. nullopt when
// nothing was imported.
std::optional<ImportOutcome> ImportPortfolio(const ImportServices &aServices, Interaction &aInteraction,
                                             bool aBatchRunning, std::string_view aText,
                                             ImportDateFormat aFormat);

} // namespace perennia
