/*
 * Declares the fixed table of datasets the program works with and builds Dataset objects from it.
 * BuildSchemas lists for each dataset its name, its fields in order, its indexes, the name of the
 * index that starts active, where its file lives and the file name. AllSchemas builds that table
 * once and hands out the same vector for the rest of the run. SchemaOf finds an entry by name
 * without regard to case, and MakeDataset turns an entry into a new Dataset owned by the caller.
 */
#include "Schema.h"

#include "Text.h"

namespace perennia {
namespace {

// A float field with an empty second argument and FieldKind::CalcKept; cds is the only schema that
// uses it.
FieldDef Kept(std::string aName)
{
    return FloatField(std::move(aName), {}, FieldKind::CalcKept);
}

// A float field with every FloatField argument after the name left at its default.
FieldDef Floats(std::string aName)
{
    return FloatField(std::move(aName));
}

std::vector<DatasetSchema> BuildSchemas()
{
    // Both are -1 under separate names. They are passed as the second IntegerField argument of
    // coloring and stock_type in cds and cdsScreener, while cds4Process declares stock_type
    // without one.
    const Value noColour = int64_t{-1};
    const Value undetermined = int64_t{-1};
    std::vector<DatasetSchema> schemas;

    // Each entry lists, in order, the dataset name, its fields, its index definitions, the name of
    // the active index (one of those definitions, or empty when there are none), the FileLocation
    // and the file name. cds keeps one index, "ticker", over the ticker field and is stored as
    // Portfolio.bin in the portfolio folder.
    schemas.push_back({"cds",
                       {IdField(),
                        StringField("company_name", 100),
                        StringField("ticker", 20),
                        StringField("industry", 100),
                        IntegerField("recorded_years"),
                        Floats("dividend_yield"),
                        IntegerField("dividend_frequency"),
                        Kept("YOC"),
                        Floats("price_bought"),
                        Kept("total_invested"),
                        Kept("total_dividend"),
                        Kept("percent_change"),
                        Floats("last_price"),
                        Floats("commissions"),
                        DateField("next_div_date"),
                        Floats("next_dividend"),
                        IntegerField("coloring", noColour),
                        Kept("pl"),
                        Kept("total_current_value"),
                        Floats("Rating_percent"),
                        Kept("Securities"),
                        Floats("portion"),
                        Floats("stocks"),
                        Kept("alternative_yield"),
                        Floats("tax"),
                        StringField("tag", 25),
                        IntegerField("stock_type", undetermined),
                        Floats("income"),
                        StringField("Notes", 255)},
                       {{"ticker", {"ticker"}, false, true, false}},
                       "ticker",
                       FileLocation::PortfolioFolder,
                       "Portfolio.bin"});

    // Its ticker index matches cds's except that the last flag is set; its file sits in the data
    // folder, and total_pl alone among its floats passes 0.0 as the second FloatField argument.
    schemas.push_back({"cdsScreener",
                       {IdField(),
                        StringField("company_name", 100),
                        StringField("ticker", 20),
                        StringField("industry", 100),
                        Floats("market_capital"),
                        IntegerField("recorded_years"),
                        Floats("dividend_yield"),
                        Floats("growth1y"),
                        Floats("growth3y"),
                        Floats("growth5y"),
                        Floats("growth10y"),
                        IntegerField("payout_ratio"),
                        Floats("price_earning"),
                        Floats("return_equity"),
                        Floats("past5growth"),
                        Floats("estimate5growth"),
                        Floats("debt_equity"),
                        Floats("price_book"),
                        IntegerField("dividend_frequency"),
                        BooleanField("removed"),
                        BooleanField("manual"),
                        Floats("last_price"),
                        DateField("next_div_date"),
                        Floats("next_dividend"),
                        IntegerField("coloring", noColour),
                        Floats("forward_price_earning"),
                        Floats("stocks"),
                        IntegerField("stock_type", undetermined),
                        FloatField("total_pl", 0.0),
                        Floats("Beta"),
                        StringField("notes", 255),
                        Floats("high52"),
                        Floats("low52")},
                       {{"ticker", {"ticker"}, false, true, true}},
                       "ticker",
                       FileLocation::DataFolder,
                       "Screener.bin"});

    // The dividend and purchase histories index by their date field with only the first flag set,
    // unlike the ticker indexes above.
    schemas.push_back(
        {"cdsDividendHistory",
         {IdField(), DateField("ex_day"), DateField("pay_day"), Floats("amount"), StringField("ticker", 20),
          BooleanField("special"), Floats("increase"), DateField("calc_date")},
         {{"exday", {"ex_day"}, true, false, false}},
         "exday",
         FileLocation::DataFolder,
         "dividendshistory.bin"});

    // Among the datasets that name a file, only this one has a DateTimeField. It lives beside cds
    // in the portfolio folder, and its file name ends in .xml where most end in .bin.
    schemas.push_back(
        {"cdsPurchaseHistory",
         {IdField(), StringField("symbol", 20), Floats("share_price"), Floats("total_price"),
          Floats("commissions"), Floats("shares"), DateTimeField("buy_date"), StringField("portfolio", 100)},
         {{"buydate", {"buy_date"}, true, false, false}},
         "buydate",
         FileLocation::PortfolioFolder,
         "purchasehistory.xml"});

    // One row per er_date with a float column for each currency code; the index sets only its last
    // flag.
    schemas.push_back({"cdsERHistory",
                       {IdField(), DateField("er_date"), Floats("EUR"), Floats("GBP"), Floats("ILS"),
                        Floats("JPY"), Floats("CHF"), Floats("AUD"), Floats("CAD")},
                       {{"erdate", {"er_date"}, false, false, true}},
                       "erdate",
                       FileLocation::DataFolder,
                       "ERHistory.bin"});

    // There are no indexes, so the active index name is empty. target is a one-character string
    // field given "P" as its third argument, and FilterCode is the only blob field in the table.
    schemas.push_back(
        {"cdsConditionalFormatting",
         {IdField(), StringField("FilterText", 255), BlobField("FilterCode"), IntegerField("color"),
          StringField("FilterCaption", 255), StringField("target", 1, std::string("P"))},
         {},
         "",
         FileLocation::DataFolder,
         "conditionalformatting2.xml"});

    // FileLocation::None with an empty file name; this schema and every one after it names no
    // file.
    schemas.push_back({"cdsIsraelisMapTable",
                       {IdField(), StringField("stock_name", 100), StringField("stock_code", 10),
                        StringField("google_code", 25), StringField("stock_full_name", 100)},
                       {},
                       "",
                       FileLocation::None,
                       ""});

    // Largely the screener's columns without removed, coloring, notes and total_pl, plus
    // price_bought, commissions and tax, with the same ticker index; stock_type here has no -1
    // argument.
    schemas.push_back({"cds4Process",
                       {IdField(),
                        StringField("company_name", 100),
                        StringField("ticker", 20),
                        StringField("industry", 100),
                        Floats("market_capital"),
                        IntegerField("recorded_years"),
                        Floats("dividend_yield"),
                        Floats("growth1y"),
                        Floats("growth3y"),
                        Floats("growth5y"),
                        Floats("growth10y"),
                        IntegerField("payout_ratio"),
                        Floats("price_earning"),
                        Floats("return_equity"),
                        Floats("past5growth"),
                        Floats("estimate5growth"),
                        Floats("debt_equity"),
                        Floats("price_book"),
                        IntegerField("dividend_frequency"),
                        Floats("last_price"),
                        DateField("next_div_date"),
                        Floats("next_dividend"),
                        Floats("forward_price_earning"),
                        Floats("stocks"),
                        Floats("price_bought"),
                        Floats("commissions"),
                        BooleanField("manual"),
                        Floats("tax"),
                        IntegerField("stock_type"),
                        Floats("Beta"),
                        Floats("high52"),
                        Floats("low52")},
                       {{"ticker", {"ticker"}, false, true, true}},
                       "ticker",
                       FileLocation::None,
                       ""});

    // Follows cdsDividendHistory without increase and calc_date; its index is spelled "exDay" and
    // the active index name repeats that spelling.
    schemas.push_back({"cdsDividendHistory4Process",
                       {IdField(), DateField("ex_day"), DateField("pay_day"), Floats("amount"),
                        StringField("ticker", 20), BooleanField("special")},
                       {{"exDay", {"ex_day"}, true, false, false}},
                       "exDay",
                       FileLocation::None,
                       ""});

    schemas.push_back({"cdsDivMonthlyGraph",
                       {IdField(), DateField("ValueDate"), Floats("amount_to_pay"), Floats("amount_paid"),
                        Floats("amount_projected")},
                       {},
                       "",
                       FileLocation::None,
                       ""});

    // Built in a loop: id, ticker and company_name, twelve month floats in calendar order,
    // total_div of FieldKind::Computed, then january_ny and february_ny, 18 fields in all.
    std::vector<FieldDef> matrix{IdField(), StringField("ticker", 20), StringField("company_name", 100)};
    for (const char *month : {"january", "february", "march", "april", "may", "june", "july", "august",
                              "september", "october", "november", "december"})
        matrix.push_back(Floats(month));
    matrix.push_back(FloatField("total_div", {}, FieldKind::Computed));
    matrix.push_back(Floats("january_ny"));
    matrix.push_back(Floats("february_ny"));
    schemas.push_back({"cdsMatrix", std::move(matrix), {}, "", FileLocation::None, ""});

    // event_type and all_day pass 0 and 1 as their second IntegerField argument.
    schemas.push_back({"cdsMatrixColoring",
                       {IdField(), StringField("symbol", 20), IntegerField("month_of"), IntegerField("pfp"),
                        Floats("amount"), DateField("full_date"), IntegerField("event_type", int64_t{0}),
                        IntegerField("all_day", int64_t{1}), Floats("increase")},
                       {},
                       "",
                       FileLocation::None,
                       ""});

    schemas.push_back(
        {"cdsTotalReturns",
         {IdField(), StringField("symbol", 20), StringField("company_name", 100), Floats("invested"),
          Floats("income"), DateField("earliest_dividend"), IntegerField("frequency")},
         {},
         "",
         FileLocation::None,
         ""});

    schemas.push_back({"cdsPortfolioGrowth",
                       {IdField(), DateField("div_date"), Floats("this_year_received"),
                        Floats("this_year_remain"), Floats("projected"), Floats("projected_increase")},
                       {},
                       "",
                       FileLocation::None,
                       ""});

    schemas.push_back({"cdsInvestments",
                       {IdField(), StringField("amount_name", 20), Floats("amount")},
                       {},
                       "",
                       FileLocation::None,
                       ""});

    schemas.push_back(
        {"cdsActivityReport",
         {IdField(), StringField("Symbol", 8), StringField("Activity", 100), DateTimeField("ActivityDate"),
          Floats("Amount"), Floats("tax"), Floats("commissions")},
         {},
         "",
         FileLocation::None,
         ""});

    schemas.push_back({"cdsIncreases",
                       {IdField(), Floats("yminus1"), Floats("yminus2"), StringField("symbol", 10)},
                       {},
                       "",
                       FileLocation::None,
                       ""});
    // This order is the order AllSchemas hands out and SchemaOf searches, so of two names
    // differing only in case the earlier entry wins.
    return schemas;
}

} // namespace

const std::vector<DatasetSchema> &AllSchemas()
{
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe; references returned here and by SchemaOf stay valid until the
    // program ends.
    static const std::vector<DatasetSchema> schemas = BuildSchemas();
    return schemas;
}

const DatasetSchema &SchemaOf(std::string_view aDatasetName)
{
    // A linear scan without regard to case, so "CDS" finds cds. A name not in the table throws
    // DatasetError rather than returning a fallback.
    for (const auto &schema : AllSchemas()) {
        if (EqualsNoCase(schema.name, aDatasetName))
            return schema;
    }
    throw DatasetError("There is no dataset named \"" + std::string(aDatasetName) + "\"");
}

std::unique_ptr<Dataset> MakeDataset(const DatasetSchema &aSchema)
{
    // Each call creates a new Dataset from the schema's name, fields, indexes and active index;
    // the FileLocation and file name are not passed.
    return std::make_unique<Dataset>(aSchema.name, aSchema.fields, aSchema.indexes, aSchema.activeIndex);
}

std::unique_ptr<Dataset> MakeDataset(std::string_view aDatasetName)
{
    // SchemaOf throws for an unknown name before anything is allocated.
    return MakeDataset(SchemaOf(aDatasetName));
}

} // namespace perennia
