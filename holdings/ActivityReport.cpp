#include "ActivityReport.h"

namespace perennia {

void GenerateActivityReport(Workspace &, DateTime, DateTime) {}

} // namespace perennia
