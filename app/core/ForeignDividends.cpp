#include "ForeignDividends.h"

#include <Calendar.h>
#include <Ports.h>
#include <Workspace.h>

#include <cstdint>
#include <vector>

namespace perennia {

std::string DividendCurrencyOf(std::string_view aTicker)
{
    const auto has = [aTicker](std::string_view aPrefix) {
        return aTicker.find(aPrefix) != std::string_view::npos;
    };
    if (has("LON:"))
        return "GBP";
    if (has("VIE:") || has("FRA:") || has("EPA:"))
        return "EUR";
    if (has("TSE:"))
        return "CAD";
    if (has("TLV:"))
        return "ILS";
    return {};
}

int ReconvertForeignDividends(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert)
{
    Dataset &history = aWorkspace.cdsDividendHistory;
    const Date today = aClock.Today();
    const Date yesterday{today.day - 1};
    const std::string previousFilter = history.FilterText();

    // The selection is set aside on every path, so the history never stays filtered after an error.
    struct FilterRestore
    {
        Dataset &dataset;
        const std::string &previous;
        ~FilterRestore()
        {
            if (previous.empty())
                dataset.ClearFilter();
            else
                dataset.SetFilter(previous);
        }
    } restore{history, previousFilter};

    // The records with a calc_date are found by reading that one field rather than by evaluating the
    // filter over the whole history.
    const auto calcDate = static_cast<size_t>(history.FieldIndex("calc_date"));
    std::vector<uint32_t> announced;
    for (size_t place = 0; place < history.TotalRecordCount(); ++place)
        if (!IsNull(history.RecordInOrder(place)[calcDate]))
            announced.push_back(static_cast<uint32_t>(place));
    history.SetFilter("calc_date IS NOT NULL", announced, history.Generation());
    // Records leave the selection as they become final, so they are visited by identity, in index order.
    const int idField = history.FieldIndex("ID");
    std::vector<Value> ids;
    for (size_t i = 0; i < history.RecordCount(); ++i)
        ids.push_back(history.RecordAt(i).at(static_cast<size_t>(idField)));
    int processed = 0;
    for (const Value &id : ids) {
        if (!history.Locate("ID", id))
            continue;
        double amount = history.AsFloat("amount");
        const std::string currency = DividendCurrencyOf(history.AsString("ticker"));
        const Date payDay = history.AsDate("pay_day");
        if (!currency.empty()) {
            const double local = aConvert(amount, MakeDateTime(history.AsDate("calc_date")), currency, false);
            amount = aConvert(local, MakeDateTime(payDay), currency, true);
        }
        history.Edit();
        history.Set("amount", amount);
        if (today > payDay)
            history.SetNull("calc_date");
        else
            history.Set("calc_date", yesterday);
        history.Post();
        ++processed;
    }
    if (processed > 0) {
        history.ClearFilter();
        aWorkspace.Save(history);
    }
    return processed;
}

} // namespace perennia
