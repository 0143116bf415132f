/*
 * Credits dividends paid since the last crediting to the portfolio's dollar cash holding at
 * start-up. CreditReceivedDividends finds that holding and asks ReceivedSince for the net sum of
 * payments in (LastDivCalc, now]. It adds the sum to the holding's price_bought and last_price and
 * records the new balance as a transaction. It then moves LastDivCalc to now, whether or not
 * anything was credited. ReceivedSince joins the dividend history with each holding's tax, matched
 * by lower-cased symbol, and with the shares the calculator reports at each ex-day.
 */
#include "DividendCrediting.h"

#include "Transactions.h"

#include <Calendar.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <HoldingCalculator.h>
#include <Ports.h>
#include <Settings.h>
#include <SymbolIndexes.h>
#include <Text.h>
#include <Workspace.h>

#include <unordered_map>

namespace perennia {
namespace {

// The tax of every symbol the holdings hold, by folded symbol (the first row of a symbol counts).
std::unordered_map<std::string, double> HeldSymbols(const Dataset &aHoldings)
{
    // Both indexes are cast to size_t unchecked, so the holdings must have ticker and tax fields.
    const auto tickerField = static_cast<size_t>(aHoldings.FieldIndex("ticker"));
    const auto taxField = static_cast<size_t>(aHoldings.FieldIndex("tax"));
    std::unordered_map<std::string, double> held;
    for (size_t i = 0; i < aHoldings.RecordCount(); ++i) {
        const Dataset::Record &row = aHoldings.RecordAt(i);
        const auto *ticker = std::get_if<TextValue>(&row[tickerField]);
        if (ticker == nullptr)
            continue;
        const auto *tax = std::get_if<double>(&row[taxField]);
        // emplace keeps the first row of a symbol, so a later row with the same symbol in any case
        // is ignored. A missing tax counts as 0 %.
        held.emplace(ToLowerAscii(*ticker), tax != nullptr ? *tax : 0.0);
    }
    return held;
}

double ReceivedSince(Workspace &aWorkspace, HoldingCalculator &aCalculator, DateTime aSince, DateTime aNow)
{
    Dataset &history = aWorkspace.cdsDividendHistory;
    const auto held = HeldSymbols(aWorkspace.cds);
    ControlsScope controls(history);
    // The empty filter lets every payment be read, not only those a current filter would show.
    FilterScope everyPayment(history, {});
    const auto tickerField = static_cast<size_t>(history.FieldIndex("ticker"));
    const auto exDayField = static_cast<size_t>(history.FieldIndex("ex_day"));
    const auto payDayField = static_cast<size_t>(history.FieldIndex("pay_day"));
    const auto amountField = static_cast<size_t>(history.FieldIndex("amount"));
    double sum = 0;
    const auto credit = [&](const Dataset::Record &aRow) {
        const auto *payDay = std::get_if<Date>(&aRow[payDayField]);
        const auto *ticker = std::get_if<TextValue>(&aRow[tickerField]);
        if (payDay == nullptr || ticker == nullptr)
            return;
        const DateTime paid = MakeDateTime(*payDay);
        // The period is open at the start and closed at the end. A payment dated exactly
        // LastDivCalc fell inside the previous run's period, and one dated now is credited here.
        if (paid <= aSince || paid > aNow)
            return;
        const auto holding = held.find(ToLowerAscii(*ticker));
        if (holding == held.end())
            return;
        const auto *exDay = std::get_if<Date>(&aRow[exDayField]);
        const auto *amount = std::get_if<double>(&aRow[amountField]);
        // A missing ex-day asks for the shares held at Date{}.
        const double shares
            = aCalculator.GetStocksNumber(*ticker, MakeDateTime(exDay != nullptr ? *exDay : Date{}));
        // Example: 0.50 per share on 200 shares with a 25 % tax adds 0.50 × 200 × 75 / 100 = 75.
        sum += (amount != nullptr ? *amount : 0.0) * shares * (100 - holding->second) / 100;
    };
    // The calculator's index of the history tells every pay day in the history's order, so only the
    // records paid inside the period are read (an empty pay day reads there as day 0, and the record
    // itself then tells it apart).
    if (const DividendIndex::HistoryOrder *order = aCalculator.Dividends().InHistoryOrder()) {
        for (const DividendIndex::HistoryOrder::Step &next : order->steps) {
            const DividendIndex::Payment &payment = order->PaymentOf(next);
            const DateTime paid = MakeDateTime(payment.payDay);
            // credit repeats this test on the record itself, which also rejects records whose
            // stored pay day is empty.
            if (paid > aSince && paid <= aNow)
                credit(history.RecordInOrder(payment.place));
        }
        return sum;
    }
    // Without the index, every history record is visited and credit alone filters by period.
    for (size_t i = 0; i < history.RecordCount(); ++i)
        credit(history.RecordAt(i));
    return sum;
}

} // namespace

double CreditReceivedDividends(Workspace &aWorkspace, HoldingCalculator &aCalculator, const Clock &aClock)
{
    Dataset &holdings = aWorkspace.cds;
    const DateTime now = aClock.NowLocal();
    double credited = 0;
    {
        ControlsScope controls(holdings);
        PositionScope position(holdings);
        FilterScope everyHolding(holdings, {});
        // When no dollar cash is found nothing is summed, yet LastDivCalc still advances below, so
        // a later start does not credit these payments.
        if (LocateCashHolding(holdings, kDollarCashTicker, kDollarCashPurpose)) {
            credited = ReceivedSince(aWorkspace, aCalculator, aWorkspace.Portfolio().LastDivCalc(), now);
            if (credited != 0) {
                double balance = 0;
                {
                    auto suspended = holdings.SuspendEvents();
                    holdings.Edit();
                    holdings.Set("price_bought", holdings.AsFloat("price_bought") + credited);
                    holdings.Set("last_price", holdings.AsFloat("last_price") + credited);
                    // The balance is read back after both additions, so the transaction carries
                    // the new total.
                    balance = holdings.AsFloat("last_price");
                    holdings.Post();
                }
                // The balance is recorded as one share priced at the whole balance.
                UpdatePurchaseHistory(aWorkspace, aClock,
                                      {std::string(kDollarCashTicker), 1, balance, balance, now, 0}, true,
                                      false);
            }
        }
    }
    // This runs after the scopes have closed, and it runs even when nothing was credited.
    aWorkspace.Portfolio().SetLastDivCalc(now);
    return credited;
}

} // namespace perennia
