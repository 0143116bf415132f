#pragma once

#include <PlanningCalculators.h>
#include <Settings.h>
#include <Workspace.h>

#include <functional>

namespace perennia {

class Clock;
class DividendIndex;
class GridView;
class Interaction;

// What the calculator boxes of the settings page work with: the workspace and its My Assets list, and what
// the main window hands over once it has it (the conversion, the overview's income figure).
struct CalculatorContext
{
    Workspace &workspace;
    const Clock &clock;
    Interaction &interaction;
    const GridView &myAssets;
    DividendIndex *dividends = nullptr; // not owned; may be null
    AmountConverter convert;            // empty until the exchange rates are loaded: amounts stay in dollars
    // The overview's income of the next 365 days, in dollars; 0 while the overview has not been built.
    std::function<double()> next365;
    // Clears the My Assets list's find text, so that a calculation sees every holding.
    std::function<void()> clearFindText;

    CalculatorSources Sources() const { return {workspace, myAssets, clock, convert, dividends}; }
    bool HideCents() const { return workspace.HasPortfolio() && workspace.Portfolio().HideTotalsCents(); }
};

} // namespace perennia
