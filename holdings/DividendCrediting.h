#pragma once

namespace perennia {

class Clock;
class HoldingCalculator;
class Workspace;

// The start-up's crediting of received dividends for the portfolio loaded in the workspace (its holdings and
// transactions). When the holdings include the dollar cash ("USD", "US Dollar", matched without regard to
// case), every payment of a held symbol paid after LastDivCalc and not after now adds its amount × the
// shares held at its ex-day × (100 − the holding's tax) ÷ 100 to both `price_bought` and `last_price` of
// that cash holding (posted with the after-post handler suspended), and the new balance is recorded as a
// one-share "USD" transaction. LastDivCalc then becomes now, so a second start the same day adds nothing.
// Returns the amount credited.
double CreditReceivedDividends(Workspace &aWorkspace, HoldingCalculator &aCalculator, const Clock &aClock);

} // namespace perennia
