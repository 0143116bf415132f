/*
 * Checks the registry of dataset schemas and the built-in tables that get loaded into datasets.
 * SchemaOf finds a schema by name and AllSchemas lists every one of them. MakeDataset builds an
 * empty dataset from a schema, and FillBuiltinExchangeRates or FillIsraelisMapTable then fills it.
 * The tests move through the filled data with the cursor calls First, Next, Last, Eof, FindKey and
 * Locate, and they read each field by its name.
 */
#include <BuiltinTables.h>
#include <Calendar.h>
#include <Schema.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace perennia {
namespace {

// Collects the field names in schema order, so that a whole field list can be checked with one
// comparison.
std::vector<std::string> Names(const DatasetSchema &aSchema)
{
    std::vector<std::string> names;
    for (const auto &field : aSchema.fields)
        names.push_back(field.name);
    return names;
}

TEST(Schema, DeclaresTheSeventeenDatasetsWithTheirFiles)
{
    // One expected row per dataset. It holds the field count, the index field (empty when there is
    // none), where the file lives and the file name, which is empty for datasets with
    // FileLocation::None.
    struct Case
    {
        const char *name;
        size_t fields;
        const char *activeIndex;
        FileLocation location;
        const char *file;
    };
    const Case cases[] = {
        {"cds", 29, "ticker", FileLocation::PortfolioFolder, "Portfolio.bin"},
        {"cdsScreener", 33, "ticker", FileLocation::DataFolder, "Screener.bin"},
        {"cdsDividendHistory", 8, "exday", FileLocation::DataFolder, "dividendshistory.bin"},
        {"cdsPurchaseHistory", 8, "buydate", FileLocation::PortfolioFolder, "purchasehistory.xml"},
        {"cdsERHistory", 9, "erdate", FileLocation::DataFolder, "ERHistory.bin"},
        {"cdsConditionalFormatting", 6, "", FileLocation::DataFolder, "conditionalformatting2.xml"},
        {"cdsIsraelisMapTable", 5, "", FileLocation::None, ""},
        {"cds4Process", 32, "ticker", FileLocation::None, ""},
        {"cdsDividendHistory4Process", 6, "exDay", FileLocation::None, ""},
        {"cdsDivMonthlyGraph", 5, "", FileLocation::None, ""},
        {"cdsMatrix", 18, "", FileLocation::None, ""},
        {"cdsMatrixColoring", 9, "", FileLocation::None, ""},
        {"cdsTotalReturns", 7, "", FileLocation::None, ""},
        {"cdsPortfolioGrowth", 6, "", FileLocation::None, ""},
        {"cdsInvestments", 3, "", FileLocation::None, ""},
        {"cdsActivityReport", 7, "", FileLocation::None, ""},
        {"cdsIncreases", 4, "", FileLocation::None, ""},
    };
    // The loop below only visits the listed names. Comparing the counts first makes a schema that
    // is missing from the registry, or extra in it, fail here.
    ASSERT_EQ(AllSchemas().size(), std::size(cases));
    for (const auto &c : cases) {
        const DatasetSchema &schema = SchemaOf(c.name);
        EXPECT_EQ(schema.fields.size(), c.fields) << c.name;
        EXPECT_EQ(schema.activeIndex, c.activeIndex) << c.name;
        EXPECT_EQ(schema.location, c.location) << c.name;
        EXPECT_EQ(schema.fileName, c.file) << c.name;
        // In every row the first field must be ID and have the type Id.
        EXPECT_EQ(schema.fields.front().name, "ID") << c.name;
        EXPECT_EQ(schema.fields.front().type, FieldType::Id) << c.name;
    }
    // Lookup ignores letter case, but the schema keeps its declared name. An unknown name throws
    // DatasetError instead of returning some schema.
    EXPECT_EQ(SchemaOf("CDSSCREENER").name, "cdsScreener");
    EXPECT_THROW(SchemaOf("cdsNothing"), DatasetError);
}

TEST(Schema, HoldingsKeepTheirFieldOrderAndKinds)
{
    const DatasetSchema &cds = SchemaOf("cds");
    EXPECT_EQ(Names(cds), (std::vector<std::string>{"ID",
                                                    "company_name",
                                                    "ticker",
                                                    "industry",
                                                    "recorded_years",
                                                    "dividend_yield",
                                                    "dividend_frequency",
                                                    "YOC",
                                                    "price_bought",
                                                    "total_invested",
                                                    "total_dividend",
                                                    "percent_change",
                                                    "last_price",
                                                    "commissions",
                                                    "next_div_date",
                                                    "next_dividend",
                                                    "coloring",
                                                    "pl",
                                                    "total_current_value",
                                                    "Rating_percent",
                                                    "Securities",
                                                    "portion",
                                                    "stocks",
                                                    "alternative_yield",
                                                    "tax",
                                                    "tag",
                                                    "stock_type",
                                                    "income",
                                                    "Notes"}));
    // Gathers only the fields marked CalcKept, in field order. Field 15 of cdsMatrix is checked
    // after this as Computed, a different kind.
    std::vector<std::string> kept;
    for (const auto &field : cds.fields) {
        if (field.kind == FieldKind::CalcKept)
            kept.push_back(field.name);
    }
    EXPECT_EQ(kept,
              (std::vector<std::string>{"YOC", "total_invested", "total_dividend", "percent_change", "pl",
                                        "total_current_value", "Securities", "alternative_yield"}));
    EXPECT_EQ(SchemaOf("cdsMatrix").fields[15].name, "total_div");
    EXPECT_EQ(SchemaOf("cdsMatrix").fields[15].kind, FieldKind::Computed);
}

TEST(BuiltinTables, ExchangeRatesCoverEveryDayWithTheFixedEnds)
{
    auto rates = MakeDataset("cdsERHistory");
    FillBuiltinExchangeRates(*rates);
    // 2003-12-01 and 2016-07-07 are 4602 days apart. One record per day therefore gives 4603
    // records, with IDs 1 to 4603 and 4604 as the next free ID.
    ASSERT_EQ(rates->RecordCount(), 4603u);
    EXPECT_EQ(rates->NextId(), 4604);

    rates->First();
    EXPECT_EQ(rates->AsInteger("ID"), 1);
    EXPECT_EQ(rates->GetText("er_date"), "2003-12-01");
    const std::vector<std::pair<const char *, double>> first
        = {{"EUR", 0.83577}, {"GBP", 0.58187}, {"ILS", 4.4182}, {"JPY", 109.17}, {"CHF", 1.2981}};
    for (const auto &[currency, rate] : first)
        EXPECT_EQ(rates->AsFloat(currency), rate) << currency;

    Date expected = DateFromCivil(2003, 12, 1);
    bool gapless = true;
    bool filled = true;
    // Expected moves forward one day for each record, so one missing or repeated date turns
    // gapless false. In every row the five filled currencies must be positive, and AUD and CAD
    // must stay null.
    for (rates->First(); !rates->Eof(); rates->Next(), ++expected.day) {
        gapless = gapless && rates->AsDate("er_date") == expected;
        for (const char *currency : {"EUR", "GBP", "ILS", "JPY", "CHF"})
            filled = filled && rates->AsFloat(currency) > 0;
        filled = filled && rates->IsNullField("AUD") && rates->IsNullField("CAD");
    }
    EXPECT_TRUE(gapless);
    EXPECT_TRUE(filled);

    rates->Last();
    EXPECT_EQ(rates->AsInteger("ID"), 4603);
    EXPECT_EQ(rates->GetText("er_date"), "2016-07-07");
    const std::vector<std::pair<const char *, double>> last
        = {{"EUR", 0.90098}, {"GBP", 0.77364}, {"ILS", 3.87586}, {"JPY", 101.15}, {"CHF", 0.9748}};
    for (const auto &[currency, rate] : last)
        EXPECT_EQ(rates->AsFloat(currency), rate) << currency;

    // A weekend repeats the Friday before it: 2003-12-06 and 07 equal 2003-12-05.
    ASSERT_TRUE(rates->FindKey({DateFromCivil(2003, 12, 5)}));
    // FindKey puts the cursor on the record whose key equals the given date, so the EUR rate read
    // next belongs to that day.
    const double friday = rates->AsFloat("EUR");
    ASSERT_TRUE(rates->FindKey({DateFromCivil(2003, 12, 7)}));
    EXPECT_EQ(rates->AsFloat("EUR"), friday);
}

TEST(BuiltinTables, TelAvivTableShipsTheKnownSecurities)
{
    auto israelis = MakeDataset("cdsIsraelisMapTable");
    FillIsraelisMapTable(*israelis);
    // This checks the next free ID, not the record count.
    EXPECT_EQ(israelis->NextId(), 462);
    // Locate moves the cursor to a record whose named field equals the value. The second lookup
    // maps the other way, from stock_code back to google_code.
    ASSERT_TRUE(israelis->Locate("google_code", std::string("TLV:SODA")));
    EXPECT_EQ(israelis->AsString("stock_code"), "1121300");
    EXPECT_EQ(israelis->AsString("stock_name"), "סודה");
    EXPECT_EQ(israelis->AsString("stock_full_name"), "סודהסטרים");
    ASSERT_TRUE(israelis->Locate("stock_code", std::string("373019")));
    EXPECT_EQ(israelis->AsString("google_code"), "TLV:AURA");
}

} // namespace
} // namespace perennia
