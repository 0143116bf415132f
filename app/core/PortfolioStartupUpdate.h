#pragma once

#include <DataFiles.h>

namespace perennia {

class Clock;
class Interaction;
class Workspace;

// The start-up round over every portfolio whose "Portfolio.bin" is usable, in folder order: load its
// holdings and transactions, fill in the portfolio name of transactions that lack it, run the automatic
// price and dividend batch its settings ask for, recompute income and credit received dividends; its
// holdings are saved back (also when a later step fails) and set aside. The current portfolio is open
// again afterwards, also after an error.
void UpdatePortfoliosOnStart(Workspace &aWorkspace, Interaction &aInteraction, const Clock &aClock,
                             const Sleeper &aSleep = {});

} // namespace perennia
