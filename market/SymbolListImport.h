#pragma once

#include "FinancialInfoReader.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class BatchEngine;
class Dataset;
class Interaction;
class Workspace;

// The file types the import offers.
inline constexpr std::string_view kSymbolListFileTypes = "CSV|*.csv|TXT|*.txt";

// The symbols of a list file. A CSV list is split at commas and blanks (line ends included), double
// quotes grouping a value; any other list has one symbol per line. Entries come trimmed and in upper case;
// empty ones are left out.
std::vector<std::string> ReadSymbolList(std::string_view aText, bool aCsv);

// Looks a symbol up as GetNameAndIndustryAndType does.
using SymbolLookup = std::function<CompanyIdentity(std::string_view aSymbol)>;

// Fills the batch's working rows with the symbols of a list that the screener lacks: empties both working
// datasets, then for each entry not already taken and not in the screener (looked up with "-" written as
// "."), asks aLookup and appends a manual row with the name, sector and kind found and aTax as its tax.
// A symbol the lookup does not find is not taken, nor one longer than its field (kLongestSymbol), which is
// not looked up. Returns the number of rows appended.
std::size_t FillImportedSymbols(const std::vector<std::string> &aEntries, Dataset &aProcess,
                                Dataset &aProcessHistory, Dataset &aScreener, const SymbolLookup &aLookup,
                                double aTax);

// ImportSymbolList: asks for a list file and starts a financial-info batch on the screener with the
// symbols the screener lacks and aLookup finds, with the portfolio symbol list, so that they become screener
// rows when the batch ends. While a batch runs it only says kWaitForCurrentProcess. The lookups run here,
// one after the other, with "Processing..." shown and the busy cursor; each symbol longer than its field is
// named in a message (SymbolProblem) and left out. Returns whether the batch started; a
// file that cannot be read ends the command with the entry hidden again and the error thrown.
bool ImportSymbolList(bool aCsv, BatchEngine &aEngine, Workspace &aWorkspace, Interaction &aInteraction,
                      const SymbolLookup &aLookup);

} // namespace perennia
