/*
 * Tests how screener views are kept in the data folder's Settings.ini through GlobalSettings and
 * ScreenerViews. It also covers the helpers that turn criteria and captions into stored text and
 * parse typed expressions and condition drafts back into criteria. A view is a section named
 * "Filter" plus the view name, holding Hint and Code keys; Default stands for no filter and is
 * never stored. WriteRaw and ReadRaw reach the file's bytes directly, and Names opens a fresh
 * GlobalSettings so its list reflects what is on disk.
 */
#include "SavedViews.h"

#include "CriteriaParser.h"
#include "FilterExpression.h"
#include "Schema.h"
#include "Settings.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// Criteria with a single condition, ticker equal to the given text, all other parts left empty;
// its caption is "ticker = X", as the Hint checks show.
FilterCriteria Ticker(std::string aTicker)
{
    FilterCriteria criteria;
    criteria.conditions.push_back({"ticker", FilterOperator::Equal, Value(std::move(aTicker)), {}, {}, {}});
    return criteria;
}

class SavedViewsTest : public ::testing::Test
{
protected:
    // temp_ is declared before dataFolder_, so the temporary folder exists when the data folder
    // path is built from it. The folder is created so settings can be saved into it.
    SavedViewsTest()
        : dataFolder_(temp_.Path() / "PerenniaData")
    {
        fs::create_directories(dataFolder_);
    }

    // Each call builds a new GlobalSettings, which the tests use to see the file as it now stands
    // rather than as an earlier object holds it.
    GlobalSettings Global() const { return GlobalSettings(dataFolder_, temp_.Path()); }

    void WriteRaw(std::string_view aBytes) const
    {
        std::ofstream out(dataFolder_ / "Settings.ini", std::ios::binary);
        out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    }

    std::string ReadRaw() const
    {
        std::ifstream in(dataFolder_ / "Settings.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Lists view names in file order from a fresh GlobalSettings, so the result shows what was
    // saved.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        GlobalSettings settings = Global();
        for (const ViewEntry &view : ScreenerViews(settings).List())
            names.push_back(view.name);
        return names;
    }

    test::TempFolder temp_;
    fs::path dataFolder_;
};

// EncodeViewHint writes '=' as "!!!" and a CRLF pair as "|||". It backslash-escapes a backslash
// and any '!' or '|' already in the text, and writes a lone CR or LF as \r or \n. The stored form
// then holds no '=' or line break that would end the value. DecodeViewHint undoes each step.
TEST_F(SavedViewsTest, HintsComeBackAsTheyWere)
{
    const struct
    {
        std::string hint;
        std::string stored;
    } cases[] = {
        {"ticker = KO", "ticker !!! KO"},
        {"a=b and c <= 3", "a!!!b and c <!!! 3"},
        // What the stored form uses for "=" and line breaks is itself escaped.
        {"name like %!!!%", "name like %\\!\\!\\!%"},
        {"notes = a|||b", "notes !!! a\\|\\|\\|b"},
        {"x\\y", "x\\\\y"},
        {"one\r\ntwo", "one|||two"},
        {"lone\rcr\nlf", "lone\\rcr\\nlf"},
        {"", ""},
    };
    for (const auto &[hint, stored] : cases) {
        EXPECT_EQ(EncodeViewHint(hint), stored) << hint;
        EXPECT_EQ(DecodeViewHint(stored), hint) << stored;
    }
}

// EncodeViewCode gives base64 split into 76-character lines joined by "|||", so the first
// separator sits at offset 76; twenty conditions make the code long enough to need at least one.
// Decoding gives back equal criteria, and both other inputs throw FilterError.
TEST_F(SavedViewsTest, CodeIsBase64InLinesJoinedByBars)
{
    FilterCriteria criteria;
    for (int i = 0; i < 20; ++i)
        criteria.conditions.push_back(
            {"ticker", FilterOperator::NotEqual, Value("SYM" + std::to_string(i)), {}, {}, "Symbol"});
    const std::string code = EncodeViewCode(criteria);
    ASSERT_NE(code.find("|||"), std::string::npos);
    EXPECT_EQ(code.find("|||"), 76u);
    EXPECT_EQ(DecodeViewCode(code), criteria);
    EXPECT_THROW(DecodeViewCode("bm90IGEgZmlsdGVy"), FilterError);
    EXPECT_THROW(DecodeViewCode("***"), FilterError);
}

// SelectOrCreate returns the view whose hint matches the criteria's caption with created false.
// Otherwise it saves a new view named "Custom N" with the smallest free N. Empty criteria give
// Default and save nothing.
TEST_F(SavedViewsTest, FilterChangeSelectsTheViewWithTheSameCaptionOrMakesTheSmallestFreeNumber)
{
    GlobalSettings settings = Global();
    ScreenerViews views(settings);
    EXPECT_EQ(views.SelectOrCreate(Ticker("KO")), (ScreenerViews::Outcome{"Custom 1", true}));
    EXPECT_EQ(views.SelectOrCreate(Ticker("PG")), (ScreenerViews::Outcome{"Custom 2", true}));
    EXPECT_EQ(views.SelectOrCreate(Ticker("T")), (ScreenerViews::Outcome{"Custom 3", true}));
    // The same filter again: its view, and no new one.
    EXPECT_EQ(views.SelectOrCreate(Ticker("KO")), (ScreenerViews::Outcome{"Custom 1", false}));
    EXPECT_EQ(views.SelectOrCreate(FilterCriteria{}), (ScreenerViews::Outcome{"Default", false}));
    // Delete matches the name regardless of case and frees number 2, which NextCustomName then
    // offers before 4.
    views.Delete("custom 2");
    EXPECT_EQ(views.NextCustomName(), "Custom 2");
    EXPECT_EQ(views.SelectOrCreate(Ticker("MO")), (ScreenerViews::Outcome{"Custom 2", true}));
    // The new Custom 2 is a new section appended to the file, so it lists after Custom 3.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Custom 1", "Custom 3", "Custom 2"}));
    EXPECT_EQ(views.Criteria("Custom 2"), Ticker("MO"));
    EXPECT_EQ(views.Hint("Custom 2"), "ticker = MO");
    // "=" is kept as "!!!" in the file.
    EXPECT_NE(ReadRaw().find("Hint=ticker !!! MO"), std::string::npos);

    // A caption holding the stored form's own marks still matches its view afterwards.
    FilterCriteria marks = Ticker("A!!!B|||C");
    // The caption holds the stored form's own marks, so finding the view on the second call shows
    // that encoding and decoding keep the caption comparable.
    EXPECT_TRUE(views.SelectOrCreate(marks).created);
    EXPECT_FALSE(views.SelectOrCreate(marks).created);
}

// Once the grid's filter is inactive, its criteria count as empty and give Default, even though
// the grid still holds the KO condition.
TEST_F(SavedViewsTest, AnInactiveFilterCountsAsNone)
{
    GlobalSettings settings = Global();
    ScreenerViews views(settings);
    GridView grid("screener2");
    grid.SetFilter(Ticker("KO"));
    EXPECT_EQ(views.SelectOrCreate(grid).name, "Custom 1");
    grid.SetFilterActive(false);
    EXPECT_EQ(views.SelectOrCreate(grid), (ScreenerViews::Outcome{"Default", false}));
}

// Rename trims the new name and compares names regardless of case, so a change of letter case
// alone is allowed, and the section keeps its place in the file.
TEST_F(SavedViewsTest, RenameKeepsEveryViewWhateverTheLetterCase)
{
    WriteRaw("[General]\r\nLastPortfolio=A\r\n[FilterCustom 1]\r\nHint=h1\r\nCode=c1\r\n"
             "[FilterCustom 2]\r\nHint=h2\r\nCode=c2\r\n[Other]\r\nKey=1\r\n");
    GlobalSettings settings = Global();
    ScreenerViews views(settings);

    // A change of letter case alone renames the view in its place.
    EXPECT_EQ(views.Rename("Custom 1", " CUSTOM 1 "), "CUSTOM 1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"CUSTOM 1", "Custom 2"}));
    EXPECT_EQ(views.Hint("custom 1"), "h1");

    // Onto another view's name in any case, "Default", or a name a section cannot hold: refused, nothing
    // changes.
    const std::string before = ReadRaw();
    const struct
    {
        std::string name;
        std::string message;
    } refused[] = {
        {"custom 2", "There is already a view named \"Custom 2\"."},
        {"  ", "A view needs a name."},
        {"dEfAuLt", "\"Default\" is the view without a filter; choose another name."},
        {"a[b", "A view name cannot hold \"[\", \"]\", \"=\" or control characters."},
        {"a]b", "A view name cannot hold \"[\", \"]\", \"=\" or control characters."},
        {"a=b", "A view name cannot hold \"[\", \"]\", \"=\" or control characters."},
        {"a\tb", "A view name cannot hold \"[\", \"]\", \"=\" or control characters."},
        {std::string(31, 'x'), "A view name is at most 30 characters long."},
    };
    // Each refused name throws ViewError with its own message; the file is compared afterwards to
    // show that none of the attempts wrote anything.
    for (const auto &[name, message] : refused) {
        try {
            views.Rename("CUSTOM 1", name);
            ADD_FAILURE() << name;
        } catch (const ViewError &error) {
            EXPECT_EQ(error.what(), message) << name;
        }
    }
    EXPECT_THROW(views.Rename("Missing", "New"), ViewError);
    // Byte for byte unchanged: the refused renames and the rename of a missing view saved nothing.
    EXPECT_EQ(ReadRaw(), before);

    EXPECT_EQ(views.Rename("custom 2", "High yield"), "High yield");
    EXPECT_EQ(Names(), (std::vector<std::string>{"CUSTOM 1", "High yield"}));
    // The Hint and Code values move to the renamed section unchanged.
    EXPECT_EQ(settings.ReadSavedView("High yield"), (SavedView{"h2", "c2"}));
    // Default cannot be deleted in any letter case, and deleting a missing view is an error too.
    EXPECT_THROW(views.Delete("default"), ViewError);
    EXPECT_THROW(views.Delete("Missing"), ViewError);
}

// 150 tickers make the code longer than the limit at which a single value is cut on read. To come
// back whole it must be kept across more keys than Code, and writing it again shorter removes
// those extra keys.
TEST_F(SavedViewsTest, AViewOfManyTickersComesBackWhole)
{
    FilterCriteria many;
    FilterCondition in{"ticker", FilterOperator::InList, {}, {}, {}, "Symbol"};
    for (int i = 0; i < 150; ++i)
        in.values.push_back(Value("TICK" + std::to_string(1000 + i)));
    many.conditions.push_back(in);
    many.conditions.push_back({"company_name", FilterOperator::Like, Value("%a=b%"), {}, {}, "Company"});
    {
        GlobalSettings settings = Global();
        ScreenerViews views(settings);
        // Guards the premise: below this length the test would not reach the cut.
        ASSERT_GT(EncodeViewCode(many).size(), ProfileFile::kMaxValueLength);
        EXPECT_EQ(views.SelectOrCreate(many).name, "Custom 1");
    }
    // Read from the file afresh.
    GlobalSettings settings = Global();
    ScreenerViews views(settings);
    EXPECT_EQ(views.Criteria("Custom 1"), many);
    EXPECT_EQ(views.Hint("Custom 1"), many.Caption());
    EXPECT_EQ(views.SelectOrCreate(many), (ScreenerViews::Outcome{"Custom 1", false}));

    // Written again shorter, the view loses its earlier continuation keys.
    settings.WriteSavedView("Custom 1", {EncodeViewHint("short"), EncodeViewCode(Ticker("KO"))});
    EXPECT_EQ(Global().File().ReadSection("FilterCustom 1"), (std::vector<std::string>{"Hint", "Code"}));
    EXPECT_EQ(ScreenerViews(settings).Criteria("Custom 1"), Ticker("KO"));
}

// Asked for by a lowercase name, a view whose Code cannot be decoded throws ViewError naming it as
// asked. It stays listed, with its stored spelling.
TEST_F(SavedViewsTest, AViewThatCannotBeReadSaysSoAndStays)
{
    WriteRaw("[FilterBroken]\r\nHint=x\r\nCode=not a filter\r\n");
    GlobalSettings settings = Global();
    ScreenerViews views(settings);
    try {
        views.Criteria("broken");
        ADD_FAILURE();
    } catch (const ViewError &error) {
        EXPECT_STREQ(error.what(), "The view \"broken\" cannot be read: its stored filter is damaged.");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Broken"}));
}

// ParseCriteria accepts expressions over the screener's fields: names in any case, quoted text
// with doubled quotes, and/or with "and" binding tighter, parentheses, in, not in, like, is null
// and is not null. Captions put plain conditions before a parenthesised or-group, and the day
// number 45900 is shown as the date 2025-08-31.
TEST_F(SavedViewsTest, ExpressionsReadBackIntoCriteria)
{
    const std::vector<FieldDef> fields = SchemaOf("cdsScreener").fields;
    const struct
    {
        std::string expression;
        std::string caption;
    } cases[] = {
        {"ticker = 'KO'", "ticker = KO"},
        {"TICKER <> 'it''s'", "ticker <> it's"},
        {"dividend_yield >= 3.5 and payout_ratio < 60", "dividend_yield >= 3.5 and payout_ratio < 60"},
        {"ticker = 'A' or ticker = 'B' and removed = False",
         "ticker = A or (ticker = B and removed = False)"},
        {"(ticker = 'A' or ticker = 'B') and growth5y > 0", "growth5y > 0 and (ticker = A or ticker = B)"},
        {"ticker in ('KO', 'PG')", "ticker in (KO, PG)"},
        {"ticker not in ('KO')", "ticker not in (KO)"},
        {"company_name like '%bank%'", "company_name like %bank%"},
        {"notes is null", "notes is blank"},
        {"notes IS NOT NULL", "notes is not blank"},
        {"next_div_date > 45900", "next_div_date > 2025-08-31"},
    };
    for (const auto &[expression, caption] : cases) {
        const FilterCriteria criteria = ParseCriteria(expression, fields);
        EXPECT_EQ(criteria.Caption(), caption) << expression;
        // What the criteria select is what the expression selects.
        EXPECT_NO_THROW(FilterExpression::Parse(criteria.Expression(), fields)) << expression;
    }
    // A field alone, an unknown field, a value of the wrong type, an unclosed quote or
    // parenthesis, a function call and trailing words each throw FilterError.
    for (const char *bad : {"ticker", "nothing = 1", "ticker = 3", "payout_ratio = 'x'", "ticker = 'KO",
                            "year(next_div_date) = 2025", "(ticker = 'KO'", "ticker = 'KO' extra"})
        EXPECT_THROW(ParseCriteria(bad, fields), FilterError) << bad;
    // Blank text gives empty criteria, not an error.
    EXPECT_TRUE(ParseCriteria("  ", fields).IsEmpty());
}

// ConditionFromDraft turns typed texts into a condition whose caption uses the given label instead
// of the field name. Numbers are trimmed, list items split on commas and trimmed, and ISO dates
// accepted. A text value keeps its leading space (two spaces in the caption), and the value typed
// for IsBlank is ignored.
TEST_F(SavedViewsTest, TypedConditionsTurnIntoCriteriaAndBack)
{
    const std::vector<FieldDef> fields = SchemaOf("cdsScreener").fields;
    // Looks a field up by name in the schema; a name it lacks throws logic_error.
    const auto field = [&](std::string_view aName) {
        for (const FieldDef &def : fields)
            if (def.name == aName)
                return def;
        throw std::logic_error("no field");
    };
    const struct
    {
        ConditionDraft draft;
        std::string caption;
    } cases[] = {
        {{"dividend_yield", FilterOperator::Greater, " 3.5 ", ""}, "Yield > 3.5"},
        {{"payout_ratio", FilterOperator::Between, "10", "60"}, "Yield between 10 and 60"},
        {{"ticker", FilterOperator::InList, "KO, PG ,T", ""}, "Yield in (KO, PG, T)"},
        {{"ticker", FilterOperator::Equal, " KO", ""}, "Yield =  KO"},
        {{"next_div_date", FilterOperator::Less, "2025-09-15", ""}, "Yield < 2025-09-15"},
        {{"removed", FilterOperator::Equal, "true", ""}, "Yield = True"},
        {{"notes", FilterOperator::IsBlank, "ignored", ""}, "Yield is blank"},
    };
    for (const auto &[draft, caption] : cases) {
        // DraftOf must give back texts that rebuild an equal condition, so editing a condition
        // unchanged does not alter it.
        const FilterCondition condition = ConditionFromDraft(draft, field(draft.field), "Yield");
        FilterCriteria criteria;
        criteria.conditions.push_back(condition);
        EXPECT_EQ(criteria.Caption(), caption) << draft.field;
        // Edited again, the condition gives the same texts and the same condition.
        EXPECT_EQ(ConditionFromDraft(DraftOf(condition), field(draft.field), "Yield"), condition)
            << draft.field;
    }
    // A decimal comma, 2.5 for payout_ratio and a day-first date are refused as values of the
    // label; Between without a second value and a list with an empty item are refused as needing a
    // value.
    const struct
    {
        ConditionDraft draft;
        std::string message;
    } refused[] = {
        {{"dividend_yield", FilterOperator::Greater, "3,5", ""}, "\"3,5\" is not a value of \"Yield\"."},
        {{"payout_ratio", FilterOperator::Equal, "2.5", ""}, "\"2.5\" is not a value of \"Yield\"."},
        {{"next_div_date", FilterOperator::Equal, "15/09/2025", ""},
         "\"15/09/2025\" is not a value of \"Yield\"."},
        {{"payout_ratio", FilterOperator::Between, "10", ""}, "\"Yield\" needs a value."},
        {{"ticker", FilterOperator::InList, "KO,,PG", ""}, "\"Yield\" needs a value."},
    };
    for (const auto &[draft, message] : refused) {
        try {
            ConditionFromDraft(draft, field(draft.field), "Yield");
            ADD_FAILURE() << draft.value;
        } catch (const FilterError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

} // namespace
} // namespace perennia
