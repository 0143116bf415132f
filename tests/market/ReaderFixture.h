#pragma once

#include "FixtureServer.h"
#include "RecordingWindow.h"

#include <BatchWork.h>
#include <Calendar.h>
#include <CurlHttpClient.h>
#include <ExchangeRates.h>
#include <PriceReader.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace perennia::test {

// What the market readers' tests share: a workspace with its rate history, the local web server with the
// recorded and written pages, the real HTTP client and a clock fixed on 2021-06-01.
class ReaderFixture : public ::testing::Test
{
protected:
    ReaderFixture()
        : workspace_(folder_.Path(), folder_.Path())
        , rates_(workspace_.cdsERHistory, workspace_.RatesLock, folder_.Path() / "ERHistory.bin", curl_,
                 server_.Sources(), clock_)
        , prices_(curl_, server_.Sources(), rates_)
        , set_{workspace_.cds4Process, workspace_.ProcessLock, workspace_.cdsDividendHistory4Process,
               workspace_.HistoryLock}
    {
        // Yesterday's rates and those of the first day the history covers, which converts day 0.
        Rates(D(2021, 5, 31), {{"GBP", 0.7}, {"EUR", 0.8}, {"CAD", 1.2}, {"ILS", 3.2}});
        Rates(FirstRateDay(), {{"GBP", 0.6}, {"EUR", 0.9}, {"CAD", 1.3}, {"ILS", 4.4}});
    }

    // Stores the rates of one day; the codes not given are 1.
    void Rates(Date aDay, const std::map<std::string, double> &aRates)
    {
        Dataset &history = workspace_.cdsERHistory;
        history.Append();
        history.Set("er_date", Value(aDay));
        for (const std::string_view code : kRateReadingOrder) {
            const auto found = aRates.find(std::string(code));
            history.Set(code, Value(found == aRates.end() ? 1.0 : found->second));
        }
        history.Post();
    }

    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const auto &request : server_.Requests())
            targets.push_back(request.target);
        return targets;
    }

    // A working row as a batch prepares it.
    void WorkingRow(const std::string &aTicker, const Fields &aFields = {})
    {
        Fields fields = aFields;
        fields["ticker"] = Value(aTicker);
        Add(workspace_.cds4Process, fields);
    }
    Dataset &Row(const std::string &aTicker)
    {
        EXPECT_TRUE(workspace_.cds4Process.FindKey({Value(aTicker)})) << aTicker;
        return workspace_.cds4Process;
    }

    // The dividends a batch collected, in the list's order (newest ex-date first).
    struct Found
    {
        std::string ticker;
        Date exDay;
        Date payDay;
        double amount;
        bool special;
    };
    std::vector<Found> Collected()
    {
        std::vector<Found> found;
        Dataset &history = workspace_.cdsDividendHistory4Process;
        for (history.First(); !history.Eof(); history.Next())
            found.push_back({history.AsString("ticker"), history.AsDate("ex_day"), history.AsDate("pay_day"),
                             history.AsFloat("amount"), history.AsBoolean("special")});
        return found;
    }

    static WorkerTask Task(const std::string &aTicker, SymbolKind aKind, BatchMode aMode,
                           const std::string &aSecurityNumber = {}, const std::string &aPortfolio = {})
    {
        WorkerTask task;
        task.ticker = aTicker;
        task.kind = aKind;
        task.mode = aMode;
        task.securityNumber = aSecurityNumber;
        task.portfolioSymbols = aPortfolio;
        return task;
    }

    TempFolder folder_;
    Workspace workspace_;
    FixedClock clock_{MakeDateTime(D(2021, 6, 1), 16)};
    FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
    CurlHttpClientFactory curl_;
    RecordingWindow window_;
    ExchangeRates rates_;
    PriceReader prices_;
    BatchWorkingSet set_;
};

} // namespace perennia::test
