/*
 * Tests how a pasted or file-loaded list of ticker symbols becomes a filter on the screener grid,
 * and how the listed symbols are copied back out. The fixture fills a screener with five tickers
 * and limits the grid's search to the ticker field. A scripted interaction supplies the clipboard
 * and file choices and collects messages. After each call, Shown() reads the grid's rows back as
 * tickers.
 */
#include <Schema.h>
#include <SymbolFilters.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>

namespace perennia {
namespace {

using test::Add;

class SymbolFilters : public ::testing::Test
{
protected:
    SymbolFilters()
    {
        // Rows are added in this order, and Shown() reports them in this order whenever no sort is
        // set.
        for (const char *ticker : {"PEP", "KO", "BRK.B", "MMM", "T"})
            Add(*screener_, {{"ticker", std::string(ticker)}});
        view_.SetFindFields({"ticker"});
    }

    std::vector<std::string> Shown() const
    {
        std::vector<std::string> tickers;
        // Column 2 holds the ticker, as the first test asserts, so std::get reads it as text.
        for (const std::size_t row : view_.ShownRows(*screener_))
            tickers.push_back(std::get<TextValue>(screener_->RecordAt(row)[2]));
        return tickers;
    }

    std::unique_ptr<Dataset> screener_ = MakeDataset("cdsScreener");
    GridView view_{kScreenerGrid};
    test::ScriptedInteraction interaction_;
    // 2025-09-15 14:05:09
    const DateTime now_{MakeDateTime(test::D(2025, 9, 15)).msecs + ((14 * 60 + 5) * 60 + 9) * 1000};
};

TEST_F(SymbolFilters, ListsTheSymbolsOfATextWithEitherSeparator)
{
    ASSERT_EQ(screener_->FieldIndex("ticker"), 2);
    struct Case
    {
        const char *text;
        bool csv;
        std::vector<std::string> listed;
    };
    // Entries are upper-cased, and a hyphen matches the stored dot. Quotes and blank entries are
    // dropped, and an entry repeated in any case is listed once. Symbols the screener lacks are
    // left out. CSV mode splits on commas and spaces, while line mode splits only on CR, LF or
    // CRLF.
    const Case cases[] = {
        {"ko, pep xyz", true, {"KO", "PEP"}},
        {"\"brk-b\",\"t\"\r\n,, mmm,KO,ko", true, {"BRK.B", "T", "MMM", "KO"}},
        {"ko\r\n pep \r\n\r\nxyz\nbrk-b\rMMM", false, {"KO", "PEP", "BRK.B", "MMM"}},
        {"ko,pep", false, {}}, // one line: the entry "KO,PEP", which the screener does not hold
        {"", true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ListedScreenerSymbols(c.text, c.csv, *screener_), c.listed) << c.text;
}

TEST_F(SymbolFilters, TheClipboardFilterShowsExactlyTheListedSymbolsUnderItsName)
{
    view_.SetFindText("zzz");
    interaction_.clipboard = "ko, pep ,xyz";
    FilterSymbolsFromClipboard(true, *screener_, view_, interaction_, now_, 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"KO", "PEP"}));
    // The caption's time comes from now_, whose milliseconds past midnight are ((14 * 60 + 5) * 60
    // + 9) * 1000 = 50709000.
    EXPECT_EQ(view_.FilterCaption(), "Symbols filter 15/09/2025 14:05:09");
    EXPECT_TRUE(view_.FindText().empty()) << "every filter of the list is cleared first";

    // Nothing the screener holds: no row at all, never every row.
    interaction_.clipboard = "xyz";
    FilterSymbolsFromClipboard(false, *screener_, view_, interaction_, now_, 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(SymbolFilters, TheFileFilterReadsTheChosenFileAndCancelChangesNothing)
{
    const test::TempFolder folder;
    const auto file = folder.Path() / "list.txt";
    std::ofstream(file, std::ios::binary) << "mmm\r\nbrk-b\r\n";
    // Each call uses one choice. The first call gets no file, as a cancelled dialog would, and the
    // second call gets the written list.
    interaction_.fileChoices = {std::nullopt, file.string()};
    EXPECT_FALSE(FilterSymbolsFromFile(false, *screener_, view_, interaction_, now_, 0));
    EXPECT_EQ(Shown().size(), 5u);
    EXPECT_TRUE(FilterSymbolsFromFile(false, *screener_, view_, interaction_, now_, 0));
    // The file lists MMM first, yet the rows come back in screener order.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"BRK.B", "MMM"}));
}

TEST_F(SymbolFilters, CopiesTheListedSymbolsInTheListsOrder)
{
    interaction_.clipboard = "t,pep,mmm";
    FilterSymbolsFromClipboard(true, *screener_, view_, interaction_, now_, 0);
    view_.SetSortOrder({{"ticker", true}});
    // The copy follows the pasted list's order, not the ascending sort just set, and false joins
    // the symbols with CRLF.
    CopyListedSymbols(false, *screener_, view_, interaction_);
    EXPECT_EQ(interaction_.clipboard, "T\r\nPEP\r\nMMM");
    EXPECT_EQ(interaction_.messages, (std::vector<std::string>{std::string(kListedSymbolsCopied)}));
    CopyListedSymbols(true, *screener_, view_, interaction_);
    EXPECT_EQ(interaction_.clipboard, "T,PEP,MMM");

    view_.ClearFilter();
    view_.SetSortOrder({});
    // With no list filter left, the text comes out in ascending ticker order, not in the order the
    // rows were added.
    EXPECT_EQ(ListedSymbolsText(*screener_, view_, true), "BRK.B,KO,MMM,PEP,T");
}

} // namespace
} // namespace perennia
