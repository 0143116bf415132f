#pragma once

#include "Value.h"

#include <mutex>
#include <string>

namespace perennia {

class Dataset;

// What a batch does for each symbol.
enum class BatchMode : int {
    Prices = 1,    // price
    Dividends = 2, // latest dividend
    PricesAndDividends = 3,
    History = 4,       // whole dividend history
    FinancialInfo = 5, // financial info, with the history for some symbols and the latest dividend
};

// The kind of a symbol as a batch sees it (the holding's stock_type, cash rows never reach a worker).
enum class SymbolKind : int { Regular = 0, Israeli = 1, Fund = 2 };

// One symbol's job in a batch: everything a worker knows about it.
struct WorkerTask
{
    std::string ticker; // as stored, spaces removed
    SymbolKind kind = SymbolKind::Regular;
    BatchMode mode = BatchMode::Prices;
    std::string securityNumber; // Tel Aviv security number, or empty
    Date purchaseDate{};        // the purchase date a new stock passes through, else day 0
    // ",KO,PG,T,": the portfolio's symbols, or empty.
    std::string portfolioSymbols;
};

// The working copies a worker writes into, each only under its own lock and never holding both.
struct BatchWorkingSet
{
    Dataset &process;        // cds4Process: the rows being updated
    std::mutex &processLock; // ProcessLock
    Dataset &history;        // cdsDividendHistory4Process: the dividends found
    std::mutex &historyLock; // HistoryLock
};

// One dividend as a reader found it, amounts in US dollars per share.
struct DividendRecord
{
    Date exDay{};
    Date payDay{};
    double amount = 0;
    bool special = false;
};

} // namespace perennia
