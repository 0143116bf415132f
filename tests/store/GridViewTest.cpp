/*
 * Exercises how a grid view filters, finds, sorts, selects and marks rows of a five-row screener
 * dataset, and how filter criteria are shown and stored. Screener builds the dataset. Tickers
 * turns row indexes into symbols, so each expectation reads as a list of tickers. Condition and
 * Criteria assemble filters. The FilterCriteria tests check that Caption, Expression and Serialize
 * describe one filter, and that Deserialize either gives it back or throws FilterError. The
 * GridView tests make a fresh view on kScreenerGrid and read ShownRows, Marks and Selection after
 * each call to see how filter, find text and sort order combine.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <Schema.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace perennia {
namespace {

// One screener row. An empty yield or dividend date leaves that field unset on the new record, so
// filters and sorts see a blank there.
struct Stock
{
    const char *ticker;
    const char *company;
    const char *industry;
    std::optional<double> yield;
    std::optional<Date> divDate;
};

// Five screener rows; the dataset's own order is by symbol: KO, MO, PEP, T, XOM.
std::unique_ptr<Dataset> Screener()
{
    auto screener = MakeDataset("cdsScreener");
    // The rows are listed out of symbol order. Results that come back as KO, MO, PEP, T, XOM
    // therefore show the dataset's own order, not the order of insertion.
    const Stock stocks[] = {
        {"XOM", "Exxon Mobil", "Energy", 3.5, DateFromCivil(2024, 3, 11)},
        {"KO", "Coca-Cola", "Beverages", 3.1, DateFromCivil(2024, 4, 1)},
        {"PEP", "PepsiCo", "Beverages", 2.8, DateFromCivil(2023, 12, 29)},
        {"T", "AT&T", "Telecom", 6.5, std::nullopt},
        {"MO", "Altria's Group", "Tobacco", std::nullopt, DateFromCivil(2024, 1, 10)},
    };
    // Each row is appended, filled and posted before the next one is begun.
    for (const Stock &stock : stocks) {
        screener->Append();
        screener->Set("ticker", stock.ticker);
        screener->Set("company_name", stock.company);
        screener->Set("industry", stock.industry);
        // Optional fields are set only when present. MO has no yield and T has no date, and the
        // blank and not-blank cases below depend on that.
        if (stock.yield)
            screener->Set("dividend_yield", *stock.yield);
        if (stock.divDate)
            screener->Set("next_div_date", *stock.divDate);
        screener->Post();
    }
    return screener;
}

// Maps row indexes, in the given order, to the text of each row's ticker. The field index is
// looked up once, before the loop.
std::vector<std::string> Tickers(const Dataset &aDataset, const std::vector<std::size_t> &aRows)
{
    const auto field = static_cast<std::size_t>(aDataset.FieldIndex("ticker"));
    std::vector<std::string> tickers;
    for (const std::size_t row : aRows)
        tickers.push_back(FormatValue(aDataset.RecordAt(row)[field]));
    return tickers;
}

using Tickerlist = std::vector<std::string>;

// Builds one condition. value and value2 default to empty Values, so IsBlank needs only a field
// and an operator, and list operators take their items in values, which are filled in afterwards.
FilterCondition Condition(std::string aField, FilterOperator aOp, Value aValue = {}, Value aValue2 = {})
{
    FilterCondition condition;
    condition.field = std::move(aField);
    condition.op = aOp;
    condition.value = std::move(aValue);
    condition.value2 = std::move(aValue2);
    return condition;
}

// Builds a group of conditions joined by And unless told otherwise. Nested groups are pushed onto
// groups afterwards.
FilterCriteria Criteria(std::vector<FilterCondition> aConditions, FilterJoin aJoin = FilterJoin::And)
{
    FilterCriteria criteria;
    criteria.join = aJoin;
    criteria.conditions = std::move(aConditions);
    return criteria;
}

TEST(FilterCriteriaTest, CaptionExpressionAndStoredFormDescribeTheSameFilter)
{
    // Caption shows plain values and lowercase joins. Expression quotes texts and uses uppercase
    // joins. The 3.0 prints as 3 in both.
    FilterCriteria criteria = Criteria({Condition("ticker", FilterOperator::Equal, std::string("KO")),
                                        Condition("dividend_yield", FilterOperator::Greater, 3.0)});
    EXPECT_EQ(criteria.Caption(), "ticker = KO and dividend_yield > 3");
    EXPECT_EQ(criteria.Expression(), "ticker = 'KO' AND dividend_yield > 3");

    // A display name changes only the caption: the expression below still says dividend_yield.
    criteria.conditions[1].displayName = "Div Yield";
    FilterCriteria either
        = Criteria({Condition("industry", FilterOperator::InList, {}),
                    Condition("company_name", FilterOperator::Like, std::string("Altria's%"))},
                   FilterJoin::Or);
    // InList takes its items from values, not from value.
    either.conditions[0].values = {std::string("Energy"), std::string("Telecom")};
    // The group is pushed before two more conditions are added, yet both outputs list every
    // condition first and the parenthesised group last.
    criteria.groups.push_back(either);
    criteria.conditions.push_back(Condition("next_div_date", FilterOperator::Between,
                                            DateFromCivil(2024, 1, 1), DateFromCivil(2024, 12, 31)));
    criteria.conditions.push_back(Condition("removed", FilterOperator::NotEqual, true));
    // Between reads as a range in the caption, but in the expression it becomes two bounds joined
    // by AND inside parentheses. The quote in Altria's is doubled only in the expression.
    EXPECT_EQ(criteria.Caption(), "ticker = KO and Div Yield > 3 and next_div_date between 2024-01-01 and "
                                  "2024-12-31 and removed <> True and (industry in (Energy, Telecom) or "
                                  "company_name like Altria's%)");
    // Dates are compared as days since 1899-12-30.
    EXPECT_EQ(criteria.Expression(),
              "ticker = 'KO' AND dividend_yield > 3 AND (next_div_date >= 45292 AND "
              "next_div_date <= 45657) AND removed <> True AND (industry IN ('Energy', "
              "'Telecom') OR company_name LIKE 'Altria''s%')");

    // The round trip must give back an equal filter and the very same bytes, so display names,
    // groups, dates and booleans all survive storage.
    const std::string bytes = criteria.Serialize();
    EXPECT_EQ(FilterCriteria::Deserialize(bytes), criteria);
    EXPECT_EQ(FilterCriteria::Deserialize(bytes).Serialize(), bytes);
}

TEST(FilterCriteriaTest, StoredFormKeepsEveryKindOfValueExactly)
{
    FilterCondition condition = Condition("x", FilterOperator::NotInList);
    // One list holds each kind of value: an empty value, a negative integer, doubles, false, a
    // text with CR LF, colons and an embedded zero byte, a date, a time, a date-time and binary
    // data. The length 25 keeps the bytes after the zero.
    condition.values = {Value{},
                        int64_t{-42},
                        0.1 + 0.2,
                        1e-300,
                        false,
                        std::string("line\r\nbreak: 3:and \0 zero", 25),
                        Date{738000},
                        TimeOfDay{3723004},
                        DateTime{63'000'000'000'123},
                        Blob{std::string("\x01\x02", 2)}};
    // A display name with non-ASCII letters must survive the round trip too.
    condition.displayName = "Ünïcode caption";
    FilterCriteria nested = Criteria({condition}, FilterJoin::Or);
    nested.groups.push_back(Criteria({Condition("y", FilterOperator::IsBlank)}));
    // The outer criteria has no conditions of its own, only a nested group that holds another
    // group.
    FilterCriteria criteria;
    criteria.groups.push_back(nested);

    const FilterCriteria back = FilterCriteria::Deserialize(criteria.Serialize());
    EXPECT_EQ(back, criteria);
    // The check uses exact equality. 0.1 + 0.2 is not the double nearest 0.3, so the stored form
    // must keep every bit of the double rather than a rounded decimal.
    EXPECT_EQ(std::get<double>(back.groups[0].conditions[0].values[2]), 0.1 + 0.2);
    // An empty criteria also round-trips and stays empty.
    EXPECT_TRUE(FilterCriteria::Deserialize(FilterCriteria{}.Serialize()).IsEmpty());
}

TEST(FilterCriteriaTest, ANamedFilterShowsAndKeepsItsName)
{
    FilterCriteria criteria = Criteria({Condition("ticker", FilterOperator::Equal, std::string("KO"))});
    const std::string unnamed = criteria.Serialize();
    criteria.caption = "Symbols filter 09/15/2025 10:30:00";
    EXPECT_EQ(criteria.Caption(), "Symbols filter 09/15/2025 10:30:00");
    EXPECT_EQ(criteria.Expression(), "ticker = 'KO'") << "the name changes the caption only";
    const std::string named = criteria.Serialize();
    EXPECT_EQ(named.substr(0, unnamed.size()), unnamed) << "a filter without a name is stored as before";
    EXPECT_EQ(FilterCriteria::Deserialize(named), criteria);
    EXPECT_TRUE(FilterCriteria::Deserialize(unnamed).caption.empty());
    // Extra bytes after either stored form are refused, even when they look like another named
    // entry.
    for (const std::string &bytes : {unnamed + "7:caption0:", unnamed + "4:name3:abc", named + "1:x"})
        EXPECT_THROW((void)FilterCriteria::Deserialize(bytes), FilterError) << bytes;
}

TEST(FilterCriteriaTest, DamagedStoredFormIsRefusedWithAMessage)
{
    const std::string good
        = Criteria({Condition("ticker", FilterOperator::Equal, std::string("KO"))}).Serialize();
    // deep repeats one chunk a hundred times after the prefix, and it must be refused like the
    // other entries.
    std::string deep = "PFC1";
    for (int i = 0; i < 100; ++i)
        deep += "5:group3:and1:01:1";
    // Each entry is empty, truncated, extended, relabelled, or altered from a readable form. None
    // of them may be accepted.
    const std::string damaged[] = {
        "",
        "PFC2" + good.substr(4),
        good.substr(0, good.size() - 1),
        good + "x",
        "PFC15:group3:xor1:01:0",
        "PFC15:group3:and1:16:ticker0:7:unknown4:null0:4:null0:1:01:0",
        "PFC15:group3:and10:99999999991:0",
        "PFC15:group3:and1:16:ticker0:5:equal3:int3:1x24:null0:1:01:0",
        "PFC199999999999:group",
        deep,
    };
    for (const std::string &bytes : damaged) {
        SCOPED_TRACE(bytes);
        try {
            (void)FilterCriteria::Deserialize(bytes);
            ADD_FAILURE() << "accepted";
        } catch (const FilterError &error) {
            // Every refusal carries the same fixed message, whatever is wrong with the bytes.
            EXPECT_STREQ(error.what(), "The stored filter cannot be read.");
        }
    }
}

TEST(FilterCriteriaTest, EveryTruncationOrAlteredByteEitherReadsOrIsRefused)
{
    FilterCondition list = Condition("industry", FilterOperator::InList);
    list.values = {std::string("Energy"), 2.5, Date{738000}};
    FilterCriteria criteria = Criteria({Condition("ticker", FilterOperator::Equal, std::string("KO")), list});
    criteria.groups.push_back(Criteria({Condition("x", FilterOperator::IsBlank)}, FilterJoin::Or));
    const std::string good = criteria.Serialize();
    // Swallows only FilterError. Any other exception escapes to EXPECT_NO_THROW and fails the
    // test.
    auto tryRead = [](const std::string &aBytes) {
        try {
            (void)FilterCriteria::Deserialize(aBytes);
        } catch (const FilterError &) {
        }
    };
    // Every proper prefix of good, from empty up to one byte short, must throw FilterError.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_THROW((void)FilterCriteria::Deserialize(good.substr(0, length)), FilterError) << length;
    // Putting any of five chosen characters at any position may give a readable filter or a
    // FilterError, but never another exception or a crash.
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (const char replacement : {'\0', '9', ':', 'z', '\xff'}) {
            std::string altered = good;
            altered[i] = replacement;
            EXPECT_NO_THROW(tryRead(altered)) << i;
        }
    }
}

TEST(FilterCriteriaTest, FieldNameThatIsNotPlainCannotReachTheExpression)
{
    const FilterCriteria criteria
        = Criteria({Condition("ticker = 'KO' OR ticker", FilterOperator::Equal, std::string("X"))});
    // The field name passes through the stored form first, so the check holds for filters read
    // back from storage as well as those built in code.
    const FilterCriteria stored = FilterCriteria::Deserialize(criteria.Serialize());
    // Expression refuses the name with a FilterError that quotes it, rather than writing it into
    // the expression text.
    try {
        (void)stored.Expression();
        ADD_FAILURE() << "accepted";
    } catch (const FilterError &error) {
        EXPECT_STREQ(error.what(),
                     "The filter names a field that cannot be used: \"ticker = 'KO' OR ticker\".");
    }
}

// One named filter and the tickers, in dataset order, that it should leave shown.
struct ViewFilterCase
{
    const char *name;
    FilterCriteria criteria;
    Tickerlist expected;
};

TEST(GridViewTest, FilterSelectsTheRowsItsCaptionDescribes)
{
    // An Or group matching ko without regard to case, or the Energy industry. mixed also requires
    // a yield above 3: KO (3.1) and XOM (3.5) pass both, while T (6.5) fails the group.
    FilterCriteria group = Criteria({Condition("ticker", FilterOperator::Equal, std::string("ko")),
                                     Condition("industry", FilterOperator::Equal, std::string("Energy"))},
                                    FilterJoin::Or);
    FilterCriteria mixed = Criteria({Condition("dividend_yield", FilterOperator::Greater, 3.0)});
    mixed.groups.push_back(group);
    FilterCondition notIn = Condition("industry", FilterOperator::NotInList);
    notIn.values = {std::string("Beverages"), std::string("Energy")};

    // A blank value fails every comparison, not equal included, so MO is in neither of the first
    // two results. Not between 3 and 4 keeps PEP (2.8) and T (6.5) and drops KO, XOM and the blank
    // MO. Not like %co% also drops PepsiCo, because like ignores case.
    const ViewFilterCase cases[] = {
        {"greater leaves out empty",
         Criteria({Condition("dividend_yield", FilterOperator::Greater, 3.0)}),
         {"KO", "T", "XOM"}},
        {"not equal leaves out empty",
         Criteria({Condition("dividend_yield", FilterOperator::NotEqual, 3.1)}),
         {"PEP", "T", "XOM"}},
        {"is blank", Criteria({Condition("dividend_yield", FilterOperator::IsBlank)}), {"MO"}},
        {"is not blank",
         Criteria({Condition("next_div_date", FilterOperator::IsNotBlank)}),
         {"KO", "MO", "PEP", "XOM"}},
        {"texts without case",
         Criteria({Condition("ticker", FilterOperator::Equal, std::string("xom"))}),
         {"XOM"}},
        {"like with quote",
         Criteria({Condition("company_name", FilterOperator::Like, std::string("altria's%"))}),
         {"MO"}},
        {"not like",
         Criteria({Condition("company_name", FilterOperator::NotLike, std::string("%co%"))}),
         {"MO", "T", "XOM"}},
        {"between dates",
         Criteria({Condition("next_div_date", FilterOperator::Between, DateFromCivil(2024, 1, 1),
                             DateFromCivil(2024, 3, 31))}),
         {"MO", "XOM"}},
        {"not between",
         Criteria({Condition("dividend_yield", FilterOperator::NotBetween, 3.0, 4.0)}),
         {"PEP", "T"}},
        {"not in list", Criteria({notIn}), {"MO", "T"}},
        {"and with an or group", mixed, {"KO", "XOM"}},
        {"or of conditions",
         Criteria({Condition("dividend_yield", FilterOperator::Less, 3.0),
                   Condition("ticker", FilterOperator::GreaterOrEqual, std::string("T"))},
                  FilterJoin::Or),
         {"PEP", "T", "XOM"}},
        {"empty shows all", FilterCriteria{}, {"KO", "MO", "PEP", "T", "XOM"}},
    };
    const auto screener = Screener();
    for (const ViewFilterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no filter carries over. The expression is printed on
        // failure to show what was evaluated.
        GridView view(kScreenerGrid);
        view.SetFilter(c.criteria);
        EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), c.expected) << c.criteria.Expression();
    }
}

TEST(GridViewTest, ViewFilterAppliesOnTopOfTheDatasetFilterAndCanBeSwitchedOff)
{
    const auto screener = Screener();
    // The dataset's own filter removes T before the view sees any rows, so the view filter narrows
    // what is left.
    screener->SetFilter("industry <> 'Telecom'");
    GridView view(kScreenerGrid);
    int changes = 0;
    view.OnFilterChanged = [&changes](GridView &) {
        ++changes;
    };
    const FilterCriteria criteria = Criteria({Condition("dividend_yield", FilterOperator::Greater, 3.0)});

    view.SetFilter(criteria);
    view.SetFilter(criteria);
    EXPECT_EQ(changes, 1) << "the same filter again is no change";
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"KO", "XOM"}));
    EXPECT_EQ(view.FilterCaption(), "dividend_yield > 3");

    // Switching the filter off counts as a change and empties the caption, but the dataset filter
    // still hides T.
    view.SetFilterActive(false);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view.FilterCaption(), "");
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"KO", "MO", "PEP", "XOM"}));

    view.SetFilterActive(true);
    // Switching the filter back on and then clearing it each count as a change, taking the count
    // from 2 to 4.
    view.ClearFilter();
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(view.FilterCaption(), "");
}

TEST(GridViewTest, FilterOnAFieldTheDatasetLacksIsAnError)
{
    const auto screener = Screener();
    GridView view(kScreenerGrid);
    // The unknown field is not rejected when the filter is set. The error comes when ShownRows
    // evaluates the filter against this dataset.
    view.SetFilter(Criteria({Condition("Securities", FilterOperator::Greater, 1.0)}));
    EXPECT_THROW((void)view.ShownRows(*screener), FilterError);
}

TEST(GridViewTest, FindTextMatchesAnyFindFieldWithoutRegardToCase)
{
    const auto screener = Screener();
    GridView view(kScreenerGrid);
    // A find field the dataset lacks is passed over rather than raising an error, unlike a filter
    // field.
    view.SetFindFields({"ticker", "company_name", "no_such_field"});

    // Empty text shows every row. Otherwise the text may match any part of any find field.
    const std::pair<const char *, Tickerlist> cases[] = {
        {"", {"KO", "MO", "PEP", "T", "XOM"}},
        {"CO", {"KO", "PEP"}}, // Coca-Cola, PepsiCo
        {"t", {"MO", "T"}},    // Altria's, AT&T
        {"xom", {"XOM"}},
        {"zz", {}},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        view.SetFindText(text);
        EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), expected);
    }

    view.SetFindText("beverages");
    EXPECT_TRUE(view.ShownRows(*screener).empty()) << "industry is not a find field here";
    // Replacing the find fields drops ticker and company_name. The find text stays and now matches
    // industry.
    view.SetFindFields({"industry"});
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"KO", "PEP"}));
}

TEST(GridViewTest, SortOrdersByColumnsWithDirectionKeepingTiesInDatasetOrder)
{
    const auto screener = Screener();
    GridView view(kScreenerGrid);

    // The flag true means descending. Ascending yield gives MO (blank), 2.8, 3.1, 3.5, 6.5.
    view.SetSortOrder({{"dividend_yield", false}});
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"MO", "PEP", "KO", "XOM", "T"}))
        << "empty values first";
    view.SetSortOrder({{"dividend_yield", true}});
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"T", "XOM", "KO", "PEP", "MO"}));
    // KO and PEP tie on Beverages and keep their dataset order.
    view.SetSortOrder({{"industry", false}});
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"KO", "PEP", "XOM", "T", "MO"}));
    // Column names match without regard to case. Ticker descending then breaks the Beverages tie,
    // putting PEP before KO.
    view.SetSortOrder({{"INDUSTRY", false}, {"ticker", true}});
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"PEP", "KO", "XOM", "T", "MO"}));
    view.SetSortOrder({{"company_name", false}});
    EXPECT_EQ(Tickers(*screener, view.ShownRows(*screener)), (Tickerlist{"MO", "T", "KO", "XOM", "PEP"}))
        << "texts without regard to case: Altria's, AT&T, Coca-Cola, Exxon, PepsiCo";
}

TEST(GridViewTest, SelectedRowsAreTheShownSelectedOnesInDisplayOrder)
{
    const auto screener = Screener();
    GridView view(kScreenerGrid);
    const std::vector<int64_t> ids = view.ShownIds(*screener); // KO, MO, PEP, T, XOM
    ASSERT_EQ(ids.size(), 5u);
    int notified = 0;
    // The returned handle is what RemoveObserver takes later.
    const int observer = view.AddObserver([&notified] { ++notified; });

    // A duplicate id is dropped. Selection keeps the order the ids were given in, while
    // SelectedIds reports dataset order.
    view.SetSelection({ids[4], ids[0], ids[4], ids[2]});
    EXPECT_EQ(view.Selection(), (std::vector<int64_t>{ids[4], ids[0], ids[2]}));
    EXPECT_EQ(view.SelectedIds(*screener), (std::vector<int64_t>{ids[0], ids[2], ids[4]}));
    view.SetSortOrder({{"ticker", true}});
    // SelectedRows follows display order, here descending by ticker.
    EXPECT_EQ(Tickers(*screener, view.SelectedRows(*screener)), (Tickerlist{"XOM", "PEP", "KO"}));

    view.SetFindFields({"industry"});
    view.SetFindText("bev");
    EXPECT_EQ(Tickers(*screener, view.SelectedRows(*screener)), (Tickerlist{"PEP", "KO"}))
        << "a selected row the view hides is not among the selected rows";

    // Select with one argument replaces the selection. With true it adds to it.
    view.Select(ids[1]);
    EXPECT_EQ(view.Selection(), (std::vector<int64_t>{ids[1]}));
    view.Select(ids[3], true);
    EXPECT_TRUE(view.IsSelected(ids[1]));
    EXPECT_TRUE(view.IsSelected(ids[3]));
    EXPECT_FALSE(view.IsSelected(ids[0]));
    view.ClearSelection();
    EXPECT_TRUE(view.Selection().empty());
    EXPECT_EQ(notified, 6);

    // Once the observer is removed by its handle, later changes leave the count at 6.
    view.RemoveObserver(observer);
    view.Select(ids[0]);
    EXPECT_EQ(notified, 6);
}

TEST(GridViewTest, MakeCurrentMovesTheCursorOnlyWhileNoRecordIsBeingChanged)
{
    const auto screener = Screener();
    GridView view(kScreenerGrid);
    const std::vector<int64_t> ids = view.ShownIds(*screener); // KO, MO, PEP, T, XOM
    // The cursor starts on the first record, so the move to T shows.
    screener->First();
    EXPECT_TRUE(view.MakeCurrent(*screener, ids[3]));
    EXPECT_EQ(screener->AsString("ticker"), "T");
    // An id that matches no record returns false and leaves the cursor where it was.
    EXPECT_FALSE(view.MakeCurrent(*screener, ids[4] + 100)) << "no such record";
    EXPECT_EQ(screener->AsString("ticker"), "T");

    // A pending change belongs to the record it was begun on: the list cannot move the cursor away from it.
    const std::pair<const char *, void (Dataset::*)()> starts[]
        = {{"edit", &Dataset::Edit}, {"insert", &Dataset::Append}};
    // Both an edit and an insert are tried. Each time the refused move must keep the record
    // number, the non-browse state and the pending value, and Cancel then ends the change.
    for (const auto &[name, start] : starts) {
        (*screener.*start)();
        screener->Set("company_name", "Pending");
        const size_t place = screener->RecNo();
        EXPECT_FALSE(view.MakeCurrent(*screener, ids[0])) << name;
        EXPECT_EQ(screener->RecNo(), place) << name;
        EXPECT_NE(screener->State(), DatasetState::Browse) << name;
        EXPECT_EQ(screener->AsString("company_name"), "Pending") << name;
        screener->Cancel();
    }
    // After both cancels, T still reads AT&T, so the pending text never reached a stored record.
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("T"))));
    EXPECT_EQ(screener->AsString("company_name"), "AT&T");
}

TEST(GridViewTest, MarksStayWithTheirRecordsThroughSortingFindingAndChanges)
{
    const auto screener = Screener();
    GridView view(kScreenerGrid);
    const std::vector<int64_t> ids = view.ShownIds(*screener); // KO, MO, PEP, T, XOM
    // Marks gives the position of the current record and of each selected record within the rows
    // currently shown.
    const auto marks = [&] {
        return view.Marks(*screener, view.ShownRows(*screener));
    };
    view.SetSelection({ids[0], ids[2]}); // KO, PEP
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("XOM"))));
    // In dataset order KO is at 0, PEP at 2 and the current XOM at 4.
    EXPECT_EQ(marks(), (ListMarks{4, {0, 2}}));

    view.SetSortOrder({{"ticker", true}}); // XOM, T, PEP, MO, KO
    // Sorted by descending ticker, XOM moves to 0 while PEP and KO sit at 2 and 4.
    EXPECT_EQ(marks(), (ListMarks{0, {2, 4}}));
    view.SetFindFields({"industry"});
    view.SetFindText("bev"); // PEP, KO
    EXPECT_EQ(marks(), (ListMarks{std::nullopt, {0, 1}})) << "the current record is not shown";
    // Clearing the find text shows all five rows again.
    view.SetFindText("");

    // A new record moves the others down the list; the marks stay on their records and the new record
    // is the current one.
    screener->Append();
    EXPECT_EQ(marks(), (ListMarks{std::nullopt, {2, 4}})) << "a record being inserted is in no list";
    screener->Set("ticker", "ABBV");
    screener->Post();
    // ABBV sorts last in descending order and, as the posted record, is current at 5. PEP and KO
    // stay at 2 and 4.
    EXPECT_EQ(marks(), (ListMarks{5, {2, 4}})); // XOM, T, PEP, MO, KO, ABBV
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("PEP"))));
    // Deleting PEP leaves KO as the only selected record shown.
    screener->Delete();
    EXPECT_EQ(marks().selected, (std::vector<std::size_t>{3})) << "KO, after XOM, T and MO";
}

TEST(GridViewTest, ObserversLearnWhetherTheRowsOrOnlyTheSelectionChanged)
{
    const auto screener = Screener();
    GridView view(kScreenerGrid);
    std::vector<ViewChange> changes;
    // Select and ClearSelection report a Selection change. SetSortOrder and SetFindText report a
    // Rows change, because they alter which rows are shown or their order.
    view.AddObserver([&changes](ViewChange aChange) { changes.push_back(aChange); });
    view.Select(view.ShownIds(*screener).front());
    view.SetSortOrder({{"ticker", true}});
    view.ClearSelection();
    view.SetFindText("a");
    EXPECT_EQ(changes, (std::vector<ViewChange>{ViewChange::Selection, ViewChange::Rows,
                                                ViewChange::Selection, ViewChange::Rows}));
}

} // namespace
} // namespace perennia
