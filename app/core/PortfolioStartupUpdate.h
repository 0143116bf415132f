#pragma once

#include <DataFiles.h>

namespace perennia {

class BatchEngine;
class Clock;
class HoldingCalculator;
class Interaction;
class Workspace;

// The start-up round over every portfolio whose "Portfolio.bin" is usable, in folder order: load its
// holdings and transactions, fill in the portfolio name of transactions that lack it, run the automatic
// price and dividend batch its settings ask for, recompute income and credit received dividends; its
// holdings are saved back (also when a later step fails) and set aside. Each portfolio's holdings are
// computed with the sale commission of its own plan. The current portfolio is open again afterwards, with
// its plan's sale commission, also after an error. Without aBatch no batch runs.
void UpdatePortfoliosOnStart(Workspace &aWorkspace, HoldingCalculator &aCalculator, Interaction &aInteraction,
                             const Clock &aClock, const Sleeper &aSleep = {}, BatchEngine *aBatch = nullptr);

} // namespace perennia
