/*
 * Turns a list, or the payment matrix, into a WorkbookSheet and writes it to a file. ListSheet
 * keeps the visible, non-preview columns the layout places and the dataset has, and builds each
 * row's cells through CellOf. CellOf keeps numbers and dates as typed values with the column's
 * format and converts My Assets money into the list's currency, except on cash rows. Footer totals
 * go under the columns whose field they name. PaymentMatrixSheet builds seventeen fixed columns,
 * and ExportWorkbook asks for a file, writes the single sheet and shows the message.
 */
#include "GridWorkbook.h"

#include "PaymentMatrix.h"

#include <Calendar.h>
#include <Currencies.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Text.h>

#include <algorithm>
#include <cctype>

namespace perennia {
namespace {

// The amount stays as it is with no converter, or with a currency index of 0 or beyond
// kCurrencies; otherwise it is converted at yesterday's date to that currency's code.
double ToListCurrency(double aDollars, const MoneyDisplay &aDisplay)
{
    if (!aDisplay.convert || aDisplay.currency <= 0
        || aDisplay.currency >= static_cast<int>(kCurrencies.size()))
        return aDollars;
    return aDisplay.convert(aDollars, MakeDateTime(aDisplay.yesterday),
                            kCurrencies[static_cast<size_t>(aDisplay.currency)].code, false);
}

// Each '$' in the pattern becomes the whole sign text, e.g. "$#,##0" with sign "€" gives "€#,##0";
// every other character is copied.
std::string WithSign(std::string_view aPattern, std::string_view aSign)
{
    std::string out;
    for (const char c : aPattern) {
        if (c == '$')
            out += aSign;
        else
            out += c;
    }
    return out;
}

// As the list shows it: a money column of My Assets in the money format of the list's currency (the average
// price always with cents), the commissions with the sign of their own currency.
std::string ColumnFormat(const ListColumn &aColumn, const ListSheetOptions &aOptions)
{
    // Without a money display the column's stored format is used; hideCents drops cents from every
    // money column but "price_bought".
    if (aOptions.money == nullptr)
        return aColumn.displayFormat;
    if (aColumn.money)
        return HandleCurrencyChange(
            aOptions.money->currency,
            MoneyFormat(aOptions.money->hideCents && aColumn.field != "price_bought"));
    if (aColumn.field == "commissions")
        return HandleCurrencyChange(aOptions.money->commissionsCurrency, aColumn.displayFormat);
    return aColumn.displayFormat;
}

// A null value gives a cell with neither value nor format.
WorkbookCell CellOf(const ListColumn &aColumn, const Value &aValue,
                    const std::optional<std::string> &aCashTicker, const ListSheetOptions &aOptions)
{
    WorkbookCell cell;
    if (IsNull(aValue))
        return cell;
    // Frequency columns go out as their display text rather than the stored code.
    if (aColumn.style == CellStyle::Frequency) {
        cell.value = CellText(aColumn, aValue);
        return cell;
    }
    if (const auto *number = std::get_if<double>(&aValue)) {
        cell.value = *number;
        cell.format = ColumnFormat(aColumn, aOptions);
        // A cash row keeps its amount and takes a money format with its own currency's sign; other
        // rows' amounts are converted into the list's currency and keep the list format.
        if (aColumn.money && aOptions.money != nullptr) {
            if (aCashTicker)
                cell.format
                    = WithSign(MoneyFormat(aOptions.money->hideCents && aColumn.field != "price_bought"),
                               CashSign(*aCashTicker));
            else
                cell.value = ToListCurrency(*number, *aOptions.money);
        }
    } else if (const auto *integer = std::get_if<int64_t>(&aValue)) {
        // Integers become plain doubles with no format set.
        cell.value = static_cast<double>(*integer);
    } else if (const auto *day = std::get_if<Date>(&aValue)) {
        cell.value = *day;
    } else if (const auto *moment = std::get_if<DateTime>(&aValue)) {
        // A date-time keeps only its day, so the cell is a date.
        cell.value = DateOf(*moment);
    } else {
        // Every other value, text included, goes out as the text CellText makes with the chosen
        // date format.
        cell.value = CellText(aColumn, aValue, {aOptions.dateFormat});
    }
    return cell;
}

} // namespace

WorkbookSheet ListSheet(std::string aName, const ListDescription &aList, const GridLayout &aLayout,
                        const Dataset &aDataset, const std::vector<size_t> *aRows,
                        const FooterTotals *aTotals, const ListSheetOptions &aOptions)
{
    WorkbookSheet sheet;
    sheet.name = std::move(aName);
    sheet.dateFormat = aOptions.dateFormat;
    std::vector<const ListColumn *> shown;
    std::vector<int> fields;
    // A layout column is skipped when the list does not know it, it is hidden, it is a preview, or
    // the dataset lacks its field; shown and fields stay parallel, one entry per sheet column.
    for (const ColumnLayout &placed : aLayout.columns) {
        const std::optional<size_t> found = aList.FindColumn(placed.field);
        if (!found || !placed.visible || aList.columns[*found].preview)
            continue;
        const ListColumn &column = aList.columns[*found];
        const int field = aDataset.FieldIndex(column.field);
        if (field < 0)
            continue;
        shown.push_back(&column);
        fields.push_back(field);
        sheet.columns.push_back({column.HeaderText(), ColumnFormat(column, aOptions),
                                 column.field == "company_name" ? 28.0 : 12.0});
    }
    // A row counts as cash when its ticker is a text that CurrencyIndex recognises; without a
    // ticker field, no row is cash.
    const int ticker = aDataset.FieldIndex("ticker");
    const size_t count = aRows != nullptr ? aRows->size() : aDataset.RecordCount();
    sheet.rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // aRows holds places in the dataset's view in display order; without it the rows go in
        // view order from 0.
        const Dataset::Record &record = aDataset.RecordAt(aRows != nullptr ? (*aRows)[i] : i);
        std::optional<std::string> cash;
        if (ticker >= 0)
            if (const auto *symbol = std::get_if<TextValue>(&record[static_cast<size_t>(ticker)]);
                symbol != nullptr && CurrencyIndex(*symbol) >= 0)
                cash = *symbol;
        std::vector<WorkbookCell> cells;
        cells.reserve(shown.size());
        for (size_t c = 0; c < shown.size(); ++c)
            cells.push_back(CellOf(*shown[c], record[static_cast<size_t>(fields[c])], cash, aOptions));
        sheet.rows.push_back(std::move(cells));
    }
    if (aTotals != nullptr) {
        // The footer gets one slot per shown column; totals pair with aList.footer by position up
        // to the shorter of the two lists, and a total without a value leaves its slot empty.
        sheet.footer.resize(shown.size());
        for (size_t j = 0; j < aList.footer.size() && j < aTotals->values.size(); ++j) {
            const FooterSummary &summary = aList.footer[j];
            if (!aTotals->values[j])
                continue;
            for (size_t c = 0; c < shown.size(); ++c) {
                // The field match ignores case, and every shown column whose field matches takes
                // the total.
                if (!EqualsNoCase(shown[c]->field, summary.field))
                    continue;
                double total = *aTotals->values[j];
                std::string format = summary.displayFormat;
                if (summary.money && aOptions.money != nullptr) {
                    // Money totals are converted like the cells, but hideCents applies to all of
                    // them, with no exception for the average price.
                    total = ToListCurrency(total, *aOptions.money);
                    format = HandleCurrencyChange(aOptions.money->currency,
                                                  MoneyFormat(aOptions.money->hideCents));
                } else if (summary.field == "commissions" && aOptions.money != nullptr) {
                    format = HandleCurrencyChange(aOptions.money->commissionsCurrency, format);
                }
                // A total with words in its format ("0 Assets", "Avg: 0.00") goes as the text the footer
                // shows: spreadsheet readers take letters in a number format for parts of a date.
                if (std::any_of(format.begin(), format.end(), [](char aChar) {
                        return std::isalpha(static_cast<unsigned char>(aChar)) != 0;
                    }))
                    sheet.footer[c] = {FormatFloat(format, total), {}};
                else
                    sheet.footer[c] = {total, format};
            }
        }
    }
    return sheet;
}

// Only doubles and texts are written; any other value leaves its cell empty. The symbol and name
// columns get no format; the months and the total take the currency's money format.
WorkbookSheet PaymentMatrixSheet(const Dataset &aMatrix, int aCurrency, bool aHideCents)
{
    WorkbookSheet sheet;
    sheet.name = "Yearly Payment Matrix";
    const std::string money = HandleCurrencyChange(aCurrency, MoneyFormat(aHideCents));
    sheet.columns.push_back({"Symbol", "", 12});
    sheet.columns.push_back({"Company Name", "", 28});
    std::vector<int> fields{aMatrix.FieldIndex("ticker"), aMatrix.FieldIndex("company_name")};
    const char *months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int month = 1; month <= 12; ++month) {
        sheet.columns.push_back({months[month - 1], money, 12});
        fields.push_back(aMatrix.FieldIndex(MatrixMonthField(month)));
    }
    sheet.columns.push_back({"Total", money, 12});
    fields.push_back(aMatrix.FieldIndex("total_div"));
    // Months 13 and 14 are next year's; month - 13 maps them to "January" and "February".
    for (int month = 13; month <= 14; ++month) {
        sheet.columns.push_back({months[month - 13], money, 12});
        fields.push_back(aMatrix.FieldIndex(MatrixMonthField(month)));
    }
    for (size_t i = 0; i < aMatrix.RecordCount(); ++i) {
        const Dataset::Record &record = aMatrix.RecordAt(i);
        std::vector<WorkbookCell> cells;
        for (const int field : fields) {
            const Value &value = record[static_cast<size_t>(field)];
            WorkbookCell cell;
            if (const auto *number = std::get_if<double>(&value))
                cell.value = *number;
            else if (const auto *text = std::get_if<TextValue>(&value))
                cell.value = text->Str();
            cells.push_back(std::move(cell));
        }
        sheet.rows.push_back(std::move(cells));
    }
    return sheet;
}

bool ExportWorkbook(Interaction &aInteraction, const WorkbookSheet &aSheet, std::string_view aFileName,
                    std::string_view aMessage)
{
    // A cancelled choice, or an empty name, ends the export before anything is written.
    const std::optional<std::string> chosen = aInteraction.ChooseSaveFile(kWorkbookFilter, aFileName);
    if (!chosen || chosen->empty())
        return false;
    std::filesystem::path file = *chosen;
    // A name that already has an extension keeps it, e.g. "report.csv" stays as is.
    if (!file.has_extension())
        file += ".xlsx";
    WriteWorkbook(file, {aSheet});
    // The message follows the write, so a write that throws never shows it.
    aInteraction.ShowMessage(aMessage);
    return true;
}

} // namespace perennia
