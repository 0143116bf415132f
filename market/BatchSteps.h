#pragma once

#include "BatchEngine.h"

namespace perennia {

class PriceReader;

// The worker steps of the running program and of the command-line tool: the price step reads through
// aPrices. aPrices must outlive every batch that runs with these steps.
WorkerSteps MakeWorkerSteps(PriceReader &aPrices);

} // namespace perennia
