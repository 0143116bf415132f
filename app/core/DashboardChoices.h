#pragma once

namespace perennia {

class Workspace;

// What the dashboard remembers of a person's choices: the page shown last and the choices of the legend
// strip. Each is written when the person makes the choice; while the start-up or a portfolio switch puts
// the stored values into the editors (LoadingSettings), the editors' change handlers write nothing, so
// that loading can never overwrite what it is loading. Each returns whether it wrote.

// The dashboard page (0-9) that became the active one, as StartApplicationWith.
bool RecordDashboardPage(Workspace &aWorkspace, int aPage);

} // namespace perennia
