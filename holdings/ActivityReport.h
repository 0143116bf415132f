#pragma once

#include <Value.h>

namespace perennia {

class Workspace;

// Rebuilds the activity list (cdsActivityReport) for the period. Does nothing yet: the activity-report
// work fills it with cash updates, transactions and dividend dates.
void GenerateActivityReport(Workspace &aWorkspace, DateTime aFrom, DateTime aTo);

} // namespace perennia
