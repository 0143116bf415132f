/*
 * Tests loading the Tel Aviv securities map from an optional CSV file in the data folder into the
 * cdsIsraelisMapTable dataset. Each test writes the file through Write, calls LoadIsraelisMapTable
 * and reads the table's symbols back with Symbols. A returned message means the file was refused
 * and the built-in rows were loaded instead; std::nullopt means no problem was reported. NextId is
 * checked because loading sets where new identities start.
 */
#include <AtomicFile.h>
#include <Dataset.h>
#include <Schema.h>
#include <TelAvivSecurities.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>

namespace perennia {
namespace {

class TelAvivSecuritiesTest : public ::testing::Test
{
protected:
    void Write(const std::string &aText)
    {
        // Binary mode keeps the CRLF line ends and the byte order mark exactly as the test wrote
        // them.
        std::ofstream(folder_.Path() / std::string(kTelAvivSecuritiesFile), std::ios::binary) << aText;
    }
    std::vector<std::string> Symbols()
    {
        std::vector<std::string> symbols;
        // Walks the table from its first row to the end, so the result follows the table's row
        // order.
        for (table_->First(); !table_->Eof(); table_->Next())
            symbols.push_back(table_->AsString("google_code"));
        return symbols;
    }

    test::TempFolder folder_;
    // A fresh dataset for each test, so no rows from an earlier test remain.
    std::unique_ptr<Dataset> table_ = MakeDataset("cdsIsraelisMapTable");
};

const std::string kHeader = "ID,stock_name,stock_code,google_code,stock_full_name\n";

TEST_F(TelAvivSecuritiesTest, WithoutAFileTheShippedRowsAreUsed)
{
    EXPECT_EQ(LoadIsraelisMapTable(*table_, folder_.Path()), std::nullopt);
    EXPECT_EQ(Symbols(), (std::vector<std::string>{"TLV:AURA", "TLV:SODA"}));
    // The same 462 as after loading a file whose highest identity is 461.
    EXPECT_EQ(table_->NextId(), 462);
}

TEST_F(TelAvivSecuritiesTest, TheDataFoldersFileReplacesThem)
{
    // The file mixes a byte order mark, CRLF line ends, a quoted name holding a comma and a
    // trailing blank line, all of which must be accepted.
    Write("\xEF\xBB\xBF" + kHeader
          + "1,אאורה,373019,TLV:AURA,אאורה\r\n"
            "7,\"בנק, לאומי\",604611,TLV:LUMI,בנק לאומי לישראל\r\n"
            "461,טבע,629014,TLV:TEVA,טבע תעשיות פרמצבטיות\r\n\r\n");
    EXPECT_EQ(LoadIsraelisMapTable(*table_, folder_.Path()), std::nullopt);
    EXPECT_EQ(Symbols(), (std::vector<std::string>{"TLV:AURA", "TLV:LUMI", "TLV:TEVA"}));
    ASSERT_TRUE(table_->Locate("google_code", Value("TLV:LUMI")));
    EXPECT_EQ(table_->AsInteger("ID"), 7);
    EXPECT_EQ(table_->AsString("stock_name"), "בנק, לאומי");
    EXPECT_EQ(table_->AsString("stock_code"), "604611");
    EXPECT_EQ(table_->AsString("stock_full_name"), "בנק לאומי לישראל");
    // One above the highest identity in the file: 461 + 1.
    EXPECT_EQ(table_->NextId(), 462);

    // A second load replaces the first, and identity 500 moves the next one to 501.
    Write(kHeader + "500,טבע,629014,TLV:TEVA,טבע\n");
    EXPECT_EQ(LoadIsraelisMapTable(*table_, folder_.Path()), std::nullopt);
    EXPECT_EQ(table_->NextId(), 501) << "new rows get identities above every one used";
}

TEST_F(TelAvivSecuritiesTest, AFileWithABadRowIsRefusedWhole)
{
    const std::string good = "1,אאורה,373019,TLV:AURA,אאורה\n";
    const std::pair<std::string, std::string> cases[] = {
        {"ID,stock_name,stock_code,google_code\n" + good,
         "TelAvivSecurities.csv, line 1: the columns must be "
         "ID,stock_name,stock_code,google_code,stock_full_name"},
        {kHeader + good + "2,סודה,11213A0,TLV:SODA,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the security number \"11213A0\" must be 1 to 10 digits"},
        {kHeader + good + "2,סודה,1121300,SODA,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the symbol \"SODA\" must be \"TLV:\" and the exchange's symbol"},
        {kHeader + good + "2,,1121300,TLV:SODA,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the short name must have 1 to 100 characters"},
        {kHeader + good + "2,סודה,1121300,TLV:SODA\n",
         "TelAvivSecurities.csv, line 3: expected 5 fields, found 4"},
        {kHeader + good + "x,סודה,1121300,TLV:SODA,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the identity \"x\" is not a positive whole number"},
        {kHeader + good + "1,סודה,1121300,TLV:SODA,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the identity 1 is given twice"},
        {kHeader + good + "2,סודה,373019,TLV:SODA,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the security number 373019 is given twice"},
        {kHeader + good + "2,סודה,1121300,tlv:aura,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the symbol \"tlv:aura\" must be \"TLV:\" and the exchange's symbol"},
        {kHeader + good + "2,סודה,1121300,TLV:AURA,סודהסטרים\n",
         "TelAvivSecurities.csv, line 3: the symbol TLV:AURA is given twice"},
        {kHeader, "TelAvivSecurities.csv, line 1: the file lists no security"},
        {kHeader + "1,\xF0\xE9,373019,TLV:AURA,x\n", "TelAvivSecurities.csv is not UTF-8 text"},
    };
    // Each case is loaded on its own. The reply must be the reason plus a fixed sentence, and the
    // table must again hold only the built-in rows.
    for (const auto &[text, why] : cases) {
        Write(text);
        const auto refused = LoadIsraelisMapTable(*table_, folder_.Path());
        ASSERT_TRUE(refused.has_value()) << text;
        EXPECT_EQ(*refused, why + ". The built-in list of Tel Aviv securities is used instead.");
        EXPECT_EQ(Symbols(), (std::vector<std::string>{"TLV:AURA", "TLV:SODA"}))
            << "nothing of the file is kept";
    }
}

} // namespace
} // namespace perennia
