/*
 * Tests the Dataset store, an in-memory record set with a cursor, Browse/Edit/Insert states,
 * active indexes, filters, bookmarks, identities and a packet form for saving. Each test builds a
 * fresh dataset by schema name with MakeDataset, fills it with Append, Set and Post, and checks
 * where the cursor lands, which records a walk shows and what the packet holds. The helpers
 * AddHolding, Walk, WholeOrder and Contents read and write only through the public API, so one
 * test's state never reaches another. The order of calls these tests rely on is Append or Edit,
 * then Set, then Post or Cancel. A cursor move made while a record is open posts it first.
 */
#include <DataPacket.h>
#include <Dataset.h>
#include <Schema.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace perennia {
namespace {

// Appends and posts one holding. Stocks defaults to 1, so a caller passing 0 makes a record that
// the filter "stocks <> 0" hides. On a unique-key clash Post throws and leaves the insert open for
// the caller to Cancel.
void AddHolding(Dataset &aDataset, const std::string &aTicker, const std::string &aName, double aStocks = 1)
{
    aDataset.Append();
    aDataset.Set("ticker", aTicker);
    aDataset.Set("company_name", aName);
    aDataset.Set("stocks", aStocks);
    aDataset.Post();
}

// Lists what a walk from First to Eof shows: only the records the filter lets through, in the
// active index's order. The cursor is left at Eof.
std::vector<std::string> Walk(Dataset &aDataset, const std::string &aField)
{
    std::vector<std::string> seen;
    for (aDataset.First(); !aDataset.Eof(); aDataset.Next())
        seen.push_back(aDataset.GetText(aField));
    return seen;
}

// Every record in the active index's order, whatever the filter hides.
std::vector<std::string> WholeOrder(const Dataset &aDataset, const std::string &aField)
{
    // The field must exist, because the index is cast straight to size_t and used as a subscript.
    const auto field = static_cast<size_t>(aDataset.FieldIndex(aField));
    std::vector<std::string> seen;
    // TotalRecordCount counts the records the filter hides as well, unlike RecordCount.
    for (size_t i = 0; i < aDataset.TotalRecordCount(); ++i)
        seen.push_back(FormatValue(aDataset.RecordInOrder(i)[field]));
    return seen;
}

// The cds ticker index ignores case and is not unique, so two "USD" cash records can live side by
// side.
TEST(Dataset, CashBalancesInOneCurrencyLiveSideBySide)
{
    auto cds = MakeDataset("cds");
    AddHolding(*cds, "USD", "Savings");
    AddHolding(*cds, "KO", "Coca-Cola", 10);
    AddHolding(*cds, "USD", "US Dollar");

    // FindKey takes one value per field of the active index; the lowercase "usd" still finds
    // "USD".
    ASSERT_TRUE(cds->FindKey({std::string("usd")}));
    EXPECT_EQ(cds->AsString("ticker"), "USD");

    // Locate matches every listed field while ignoring case, so it picks the second USD record by
    // its name.
    ASSERT_TRUE(cds->Locate({"ticker", "company_name"}, {std::string("usd"), std::string("us dollar")}));
    EXPECT_EQ(cds->AsString("company_name"), "US Dollar");
    ASSERT_TRUE(cds->Locate({"ticker", "company_name"}, {std::string("USD"), std::string("Savings")}));
    EXPECT_EQ(cds->AsString("company_name"), "Savings");
    // No record is named "Euro", so the cursor stays on Savings from the previous Locate.
    EXPECT_FALSE(cds->Locate({"ticker", "company_name"}, {std::string("USD"), std::string("Euro")}));
    EXPECT_EQ(cds->AsString("company_name"), "Savings") << "a failed search leaves the cursor";
}

// The screener's ticker index is unique and ignores case, so "ko" clashes with "KO".
TEST(Dataset, UniqueIndexRefusesASymbolThatDiffersOnlyInCase)
{
    auto screener = MakeDataset("cdsScreener");
    AddHolding(*screener, "KO", "Coca-Cola");
    screener->Append();
    screener->Set("ticker", "ko");
    // Post throws but keeps the state Insert with the typed values; Cancel then drops the record,
    // so the count stays at 1.
    EXPECT_THROW(screener->Post(), DatasetError);
    EXPECT_EQ(screener->State(), DatasetState::Insert) << "the failed record stays open for correction";
    screener->Cancel();
    EXPECT_EQ(screener->RecordCount(), 1u);

    // Editing a record into a clash is refused too, and editing a record onto its own key is fine.
    AddHolding(*screener, "PG", "Procter & Gamble");
    // Editing PG to "Ko" clashes with KO. Editing it to "pg" matches only the record itself, so
    // the uniqueness check leaves out the record being edited.
    ASSERT_TRUE(screener->FindKey({std::string("PG")}));
    screener->Edit();
    screener->Set("ticker", "Ko");
    EXPECT_THROW(screener->Post(), DatasetError);
    screener->Cancel();
    screener->Edit();
    screener->Set("ticker", "pg");
    EXPECT_NO_THROW(screener->Post());
}

TEST(Dataset, NewRecordsTakeTheFieldDefaults)
{
    struct Case
    {
        const char *dataset;
        const char *field;
        std::string expected;
    };
    // Each case posts an empty new record and reads one field as text. The last case, a field with
    // no default, reads as empty text.
    const Case cases[] = {
        {"cds", "coloring", "-1"},
        {"cds", "stock_type", "-1"},
        {"cdsScreener", "coloring", "-1"},
        {"cdsScreener", "stock_type", "-1"},
        {"cdsScreener", "total_pl", "0"},
        {"cdsConditionalFormatting", "target", "P"},
        {"cdsMatrixColoring", "event_type", "0"},
        {"cdsMatrixColoring", "all_day", "1"},
        {"cds", "portion", ""},
    };
    for (const auto &c : cases) {
        auto dataset = MakeDataset(c.dataset);
        dataset->Append();
        // An explicit Post keeps the record even though nothing was Set, unlike a cursor move; see
        // AMoveDropsAnInsertNothingWasWrittenInto.
        dataset->Post();
        EXPECT_EQ(dataset->GetText(c.field), c.expected) << c.dataset << "." << c.field;
    }
}

TEST(Dataset, IdentitiesAreAssignedInOrderAndReadOnly)
{
    auto history = MakeDataset("cdsPurchaseHistory");
    for (int i = 0; i < 3; ++i) {
        history->Append();
        history->Set("symbol", "KO");
        history->Post();
    }
    // Three posts took identities 1 to 3. NextId reports 4 without using it up, since the next
    // posted record gets exactly 4.
    EXPECT_EQ(history->NextId(), 4);
    history->Edit();
    // An identity can't be written, even while the record is in Edit.
    EXPECT_THROW(history->Set("ID", int64_t{9}), DatasetError);
    history->Cancel();
    // The last record in the active order is deleted. The new record still gets 4, so deleting
    // never lowers the counter.
    history->Last();
    history->Delete();
    history->Append();
    history->Post();
    EXPECT_EQ(history->AsInteger("ID"), 4) << "identities are never reused";
}

TEST(Dataset, ANewRecordAfterTheLargestIdentityIsRefusedNotWrapped)
{
    auto history = MakeDataset("cdsPurchaseHistory");
    // A record sized to the schema with every value empty except field 0, the identity.
    Dataset::Record last(history->Fields().size());
    last[0] = int64_t{2147483647};
    // AppendRecord takes the given identity as is, and NextId moves one past it, beyond the 32-bit
    // range that the error text calls the largest.
    history->AppendRecord(last);
    EXPECT_EQ(history->NextId(), int64_t{2147483648});

    // Also after the file form, which cannot carry the next identity, has been through.
    auto reloaded = MakeDataset("cdsPurchaseHistory");
    // The record goes through the packet and is loaded into a second dataset, and both are then
    // checked the same way.
    reloaded->TakePacketData(history->ToPacket());
    for (Dataset *dataset : {history.get(), reloaded.get()}) {
        dataset->Append();
        dataset->Set("symbol", "KO");
        // Post must refuse with this exact message rather than wrap the identity. ADD_FAILURE only
        // runs if Post returns.
        try {
            dataset->Post();
            ADD_FAILURE() << "a record past the largest identity was posted";
        } catch (const DatasetError &error) {
            EXPECT_STREQ(error.what(), "cdsPurchaseHistory: no identity is left for a new record: the next "
                                       "one would be 2147483648, beyond the largest, 2147483647");
        }
        // After the refused insert is cancelled, the only record is still the stored one with the
        // largest identity.
        dataset->Cancel();
        EXPECT_EQ(dataset->TotalRecordCount(), 1u);
        dataset->First();
        EXPECT_EQ(dataset->AsInteger("ID"), 2147483647);
    }
    // The packet's autoIncValue stays at the last identity that can be given, 2147483647, not the
    // next one.
    EXPECT_EQ(history->ToPacket().autoIncValue, 2147483647);
}

TEST(Dataset, ActiveIndexOrdersRecordsAndTheCursorFollowsAPostedRecord)
{
    auto dividends = MakeDataset("cdsDividendHistory");
    // The days arrive as 738000, 738200, 738100. The dividend index sorts ex_day newest first, and
    // after each Post the cursor follows the posted record to its sorted place.
    for (int day : {738000, 738200, 738100}) {
        dividends->Append();
        dividends->Set("ex_day", Date{day});
        dividends->Set("ticker", "KO");
        dividends->Post();
        EXPECT_EQ(dividends->AsDate("ex_day").day, day) << "the posted record stays current";
    }
    EXPECT_EQ(Walk(*dividends, "ex_day"),
              (std::vector<std::string>{FormatValue(Date{738200}), FormatValue(Date{738100}),
                                        FormatValue(Date{738000})}))
        << "newest ex-day first";

    // Last is the oldest day, 738000. Editing it to 738300 makes it the newest, so after Post the
    // cursor follows it to place 0.
    dividends->Last();
    dividends->Edit();
    dividends->Set("ex_day", Date{738300});
    dividends->Post();
    EXPECT_EQ(dividends->RecNo(), 0u);
    EXPECT_EQ(dividends->AsDate("ex_day").day, 738300);

    // An empty index name falls back to insertion order, where the edited record was first.
    dividends->SetActiveIndex("");
    EXPECT_EQ(Walk(*dividends, "ex_day").front(), FormatValue(Date{738300})) << "insertion order";
}

TEST(Dataset, EofAndBofFollowTheWalk)
{
    auto cds = MakeDataset("cds");
    // On an empty dataset First sets Eof. Edit and Get throw because there is no current record.
    cds->First();
    EXPECT_TRUE(cds->Eof());
    EXPECT_TRUE(cds->IsEmpty());
    EXPECT_THROW(cds->Edit(), DatasetError);
    EXPECT_THROW((void)cds->Get("ticker"), DatasetError);

    // B is added before A, but the ticker index puts A first.
    AddHolding(*cds, "B", "b");
    AddHolding(*cds, "A", "a");
    cds->First();
    EXPECT_FALSE(cds->Eof());
    EXPECT_EQ(cds->AsString("ticker"), "A");
    cds->Next();
    EXPECT_FALSE(cds->Eof());
    // The second Next runs past B, so Eof is set and B stays current. Prior then steps to A, and
    // the next Prior sets Bof.
    cds->Next();
    EXPECT_TRUE(cds->Eof());
    EXPECT_EQ(cds->AsString("ticker"), "B") << "Eof keeps the last record current";
    cds->Prior();
    EXPECT_EQ(cds->AsString("ticker"), "A");
    cds->Prior();
    EXPECT_TRUE(cds->Bof());
}

TEST(Dataset, BookmarksSurviveReorderingButNotDeletion)
{
    auto cds = MakeDataset("cds");
    for (const char *ticker : {"B", "C", "A"})
        AddHolding(*cds, ticker, ticker);
    ASSERT_TRUE(cds->FindKey({std::string("C")}));
    // A bookmark names a record, not a place, so it still finds C after the order changes to
    // insertion order.
    const Dataset::Bookmark c = cds->GetBookmark();
    ASSERT_TRUE(cds->FindKey({std::string("B")}));
    const Dataset::Bookmark b = cds->GetBookmark();

    cds->SetActiveIndex("");
    ASSERT_TRUE(cds->GotoBookmark(c));
    EXPECT_EQ(cds->AsString("ticker"), "C");

    ASSERT_TRUE(cds->GotoBookmark(b));
    // Generation counts changes to the data. It rises even while observers are held back by
    // DisableControls.
    const uint64_t before = cds->Generation();
    cds->DisableControls();
    cds->Delete();
    cds->EnableControls();
    EXPECT_GT(cds->Generation(), before) << "a change counts while controls are disabled";
    // In insertion order B, C, A, deleting B moves the cursor to C. The jump to B's bookmark then
    // fails and the cursor stays on C.
    EXPECT_FALSE(cds->GotoBookmark(b));
    EXPECT_EQ(cds->AsString("ticker"), "C") << "a failed jump leaves the cursor";
    // The empty bookmark value never matches a record.
    EXPECT_FALSE(cds->GotoBookmark(Dataset::kNoBookmark));
}

TEST(Dataset, DeleteKeepsTheCursorOnTheNextRecord)
{
    auto cds = MakeDataset("cds");
    for (const char *ticker : {"A", "B", "C"})
        AddHolding(*cds, ticker, ticker);
    // The order is A, B, C. Deleting B lands on the next record, C. Deleting C, now the last,
    // lands on A. Deleting A empties the dataset and sets Eof.
    ASSERT_TRUE(cds->FindKey({std::string("B")}));
    cds->Delete();
    EXPECT_EQ(cds->AsString("ticker"), "C");
    cds->Delete();
    EXPECT_EQ(cds->AsString("ticker"), "A") << "deleting the last record moves to the one before";
    cds->Delete();
    EXPECT_TRUE(cds->IsEmpty());
    EXPECT_TRUE(cds->Eof());
}

TEST(Dataset, FilterSelectsRecordsAndABadExpressionChangesNothing)
{
    auto cds = MakeDataset("cds");
    AddHolding(*cds, "KO", "Coca-Cola", 10);
    AddHolding(*cds, "USD", "US Dollar", 1);
    AddHolding(*cds, "PG", "Procter", 0);
    // First is KO in ticker order; its edit only checks that a posted edit works before a filter
    // exists.
    cds->First();
    cds->Edit();
    cds->Set("industry", "Cash");
    cds->Post();

    // The filter hides PG, the record with stocks 0. TotalRecordCount still counts all three.
    cds->SetFilter("stocks <> 0");
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"KO", "USD"}));
    EXPECT_EQ(cds->TotalRecordCount(), 3u);

    // A bad expression throws FilterError and keeps the old filter text and its selection of two
    // records.
    EXPECT_THROW(cds->SetFilter("stocks <> "), FilterError);
    EXPECT_EQ(cds->FilterText(), "stocks <> 0");
    EXPECT_EQ(cds->RecordCount(), 2u);

    // A record edited out of the filter leaves the walk; one appended into it joins.
    ASSERT_TRUE(cds->FindKey({std::string("KO")}));
    cds->Edit();
    cds->Set("stocks", 0.0);
    cds->Post();
    AddHolding(*cds, "MO", "Altria", 5);
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"MO", "USD"}));

    // With the filter cleared, all four records count again.
    cds->ClearFilter();
    EXPECT_EQ(cds->RecordCount(), 4u);
}

// Places of the records a filter selects, found by the caller, are taken while the data is as it was when
// they were found; after any change of it the expression is evaluated instead. Either way the filter then
// follows edits as one set by its text does.
TEST(Dataset, AFilterTakesTheRecordsItsCallerFoundOnlyForTheDataTheyWereFoundIn)
{
    // In ticker order KO, MO, PG, T, only MO and PG have stocks 1, so places 1 and 2 are the
    // filter's selection.
    auto cds = MakeDataset("cds"); // ordered by ticker
    for (const char *ticker : {"PG", "KO", "MO", "T"})
        AddHolding(*cds, ticker, ticker, ticker[0] == 'K' || ticker[0] == 'T' ? 0 : 1);
    // MO and PG, at places 1 and 2 of the ticker order, are the records "stocks <> 0" selects.
    ASSERT_EQ(FormatValue(cds->RecordInOrder(1)[static_cast<size_t>(cds->FieldIndex("ticker"))]), "MO");
    // The generation captured here marks the data state for which the places 1 and 2 are valid.
    const uint64_t found = cds->Generation();

    cds->SetFilter("stocks <> 0", {1, 2}, found);
    EXPECT_EQ(cds->AsString("ticker"), "MO") << "the cursor is on the first record selected";
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"MO", "PG"}));
    EXPECT_EQ(cds->FilterText(), "stocks <> 0");
    EXPECT_EQ(cds->Generation(), found) << "a filter is no change of the data";

    // "AA" goes in first and moves every place on by one: the places found before are stale.
    cds->ClearFilter();
    AddHolding(*cds, "AA", "AA", 0);
    cds->SetFilter("stocks <> 0", {1, 2}, found);
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"MO", "PG"}));

    // XOM, with stocks 3, joins the walk in its sorted place, just as it would under a filter set
    // by text.
    AddHolding(*cds, "XOM", "Exxon", 3);
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"MO", "PG", "XOM"}));
}

// Every record as "ticker=company_name" in insertion order, whatever the filter, index and cursor.
std::vector<std::string> Contents(Dataset &aDataset)
{
    // The packet's rows are in file order, so this shows where records are stored rather than how
    // they are walked.
    Packet packet = aDataset.ToPacket();
    const auto ticker = static_cast<size_t>(aDataset.FieldIndex("ticker"));
    const auto name = static_cast<size_t>(aDataset.FieldIndex("company_name"));
    std::vector<std::string> seen;
    for (const auto &row : packet.rows)
        seen.push_back(FormatValue(row[ticker]) + "=" + FormatValue(row[name]));
    return seen;
}

TEST(Dataset, DeletesAndAppendsWithAndWithoutAFilterKeepTheWalkAndTheFileOrderInStep)
{
    auto cds = MakeDataset("cds");
    // B and D get stocks 0 and the others 1. The records are posted in file order E, B, D, A, C.
    for (const char *ticker : {"E", "B", "D", "A", "C"})
        AddHolding(*cds, ticker, ticker, ticker[0] == 'B' || ticker[0] == 'D' ? 0 : 1);
    ASSERT_TRUE(cds->FindKey({std::string("D")}));
    const Dataset::Bookmark d = cds->GetBookmark();

    // Deleted without a filter; the new records take the deleted ones' places in memory, never their
    // bookmarks, and go after the stored ones in the file.
    cds->Delete();
    ASSERT_TRUE(cds->FindKey({std::string("A")}));
    // With D gone the ticker order is A, B, C, E. Deleting A leaves the cursor on the same place,
    // which B now holds.
    cds->Delete();
    EXPECT_EQ(cds->AsString("ticker"), "B") << "the cursor stays on the place of the deleted record";
    // F and AA are appended after the stored records in file order, even if they reuse freed
    // memory. D's bookmark stays dead.
    AddHolding(*cds, "F", "F", 0);
    AddHolding(*cds, "AA", "AA", 1);
    EXPECT_FALSE(cds->GotoBookmark(d));
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"AA", "B", "C", "E", "F"}));
    EXPECT_EQ(Contents(*cds), (std::vector<std::string>{"E=E", "B=B", "C=C", "F=F", "AA=AA"}));

    // Under a filter the walk and the whole order change together.
    cds->SetFilter("stocks <> 0");
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"AA", "C", "E"}));
    ASSERT_TRUE(cds->FindKey({std::string("C")}));
    // Deleting C moves the cursor to the next visible record, E. BB (2) joins the walk and G (0)
    // is hidden, so three records are visible: AA, BB, E.
    cds->Delete();
    EXPECT_EQ(cds->AsString("ticker"), "E");
    AddHolding(*cds, "BB", "BB", 2);
    AddHolding(*cds, "G", "G", 0);
    EXPECT_EQ(cds->RecordCount(), 3u);
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"AA", "BB", "E"}));
    ASSERT_TRUE(cds->FindKey({std::string("E")}));
    // E, edited to stocks 0, leaves the walk, but WholeOrder still lists all six records in ticker
    // order.
    cds->Edit();
    cds->Set("stocks", 0.0);
    cds->Post();
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"AA", "BB"}));
    EXPECT_EQ(WholeOrder(*cds, "ticker"), (std::vector<std::string>{"AA", "B", "BB", "E", "F", "G"}))
        << "the records the filter hides keep their places in the whole order";
    // There are six records, at places 0 to 5, so place 6 is out of range and throws.
    EXPECT_THROW(cds->RecordInOrder(6), DatasetError);

    cds->ClearFilter();
    EXPECT_EQ(Walk(*cds, "ticker"), (std::vector<std::string>{"AA", "B", "BB", "E", "F", "G"}));
    // The file order is E, B, F, AA, BB, G, with the deleted C gone.
    EXPECT_EQ(Contents(*cds), (std::vector<std::string>{"E=E", "B=B", "F=F", "AA=AA", "BB=BB", "G=G"}));
    // Deleting G, the last record, leaves the cursor on F, which is now the last.
    cds->Last();
    EXPECT_EQ(cds->AsString("ticker"), "G");
    cds->Delete();
    EXPECT_EQ(cds->AsString("ticker"), "F") << "deleting the last record leaves the cursor on the new last";
}

TEST(Dataset, EveryMoveWhileEditingPostsThePendingChangeOntoItsOwnRecord)
{
    struct Move
    {
        const char *name;
        std::function<void(Dataset &, Dataset::Bookmark aFirstRecord)> run;
        const char *landsOn; // the ticker current after the move
    };
    // Every move runs while a record is open. A null landsOn means that case does not check where
    // the cursor ends.
    const Move moves[] = {
        {"First", [](Dataset &d, Dataset::Bookmark) { d.First(); }, "AAA"},
        {"Next", [](Dataset &d, Dataset::Bookmark) { d.Next(); }, nullptr},
        {"MoveTo", [](Dataset &d, Dataset::Bookmark) { d.MoveTo(0); }, "AAA"},
        {"Locate", [](Dataset &d, Dataset::Bookmark) { ASSERT_TRUE(d.Locate("ticker", std::string("ccc"))); },
         "CCC"},
        {"FindKey", [](Dataset &d, Dataset::Bookmark) { ASSERT_TRUE(d.FindKey({std::string("AAA")})); },
         "AAA"},
        {"GotoBookmark", [](Dataset &d, Dataset::Bookmark aFirst) { ASSERT_TRUE(d.GotoBookmark(aFirst)); },
         "AAA"},
        {"SetFilter", [](Dataset &d, Dataset::Bookmark) { d.SetFilter("stocks > 0"); }, "AAA"},
        {"ClearFilter", [](Dataset &d, Dataset::Bookmark) { d.ClearFilter(); }, nullptr},
        {"SetActiveIndex", [](Dataset &d, Dataset::Bookmark) { d.SetActiveIndex(""); }, nullptr},
    };
    // Each move is tried once with an edit of BBB and once with an insert of DDD.
    for (const bool inserting : {false, true}) {
        for (const Move &move : moves) {
            SCOPED_TRACE(std::string(inserting ? "insert, " : "edit, ") + move.name);
            // A fresh dataset per case keeps one case's posted change out of the next.
            auto cds = MakeDataset("cds");
            // Posted in this order, CCC, AAA and BBB get identities 1, 2 and 3.
            for (const char *ticker : {"CCC", "AAA", "BBB"})
                AddHolding(*cds, ticker, ticker);
            ASSERT_TRUE(cds->FindKey({std::string("AAA")}));
            const Dataset::Bookmark first = cds->GetBookmark();
            // The ClearFilter case needs a filter to clear. "stocks >= 0" hides none of the three.
            if (std::string(move.name) == "ClearFilter")
                cds->SetFilter("stocks >= 0");
            ASSERT_TRUE(cds->FindKey({std::string("BBB")}));
            if (inserting) {
                cds->Append();
                cds->Set("ticker", "DDD");
                cds->Set("company_name", "inserted");
                cds->Set("stocks", 1.0);
            } else {
                cds->Edit();
                cds->Set("company_name", "edited");
            }

            move.run(*cds, first);

            // Every move must post the open record and return to Browse. The edit lands on BBB
            // only, and the insert is added as identity 4.
            EXPECT_EQ(cds->State(), DatasetState::Browse);
            std::vector<std::string> expected{"CCC=CCC", "AAA=AAA", inserting ? "BBB=BBB" : "BBB=edited"};
            if (inserting)
                expected.push_back("DDD=inserted");
            EXPECT_EQ(Contents(*cds), expected);
            if (move.landsOn != nullptr) {
                EXPECT_EQ(cds->AsString("ticker"), move.landsOn);
            }
            std::vector<int64_t> ids;
            // Field 0 holds the identity; std::get throws if it is not an int64_t.
            for (const auto &row : cds->ToPacket().rows)
                ids.push_back(std::get<int64_t>(row[0]));
            EXPECT_EQ(ids, (inserting ? std::vector<int64_t>{1, 2, 3, 4} : std::vector<int64_t>{1, 2, 3}));
        }
    }
}

TEST(Dataset, AMoveDropsAnInsertNothingWasWrittenInto)
{
    auto cds = MakeDataset("cds");
    AddHolding(*cds, "KO", "Coca-Cola");
    // The insert has nothing written into it, so First drops it instead of posting it, and the
    // count stays 1.
    cds->Append();
    cds->First();
    EXPECT_EQ(cds->State(), DatasetState::Browse);
    EXPECT_EQ(cds->TotalRecordCount(), 1u);
}

TEST(Dataset, AMoveThatCannotPostLeavesTheEditOpen)
{
    auto screener = MakeDataset("cdsScreener");
    AddHolding(*screener, "KO", "Coca-Cola");
    AddHolding(*screener, "PG", "Procter & Gamble");
    screener->Edit();
    // The edit to "ko" clashes with KO, so First's implied Post throws and the move does not
    // happen. The edit stays open with its value, and Cancel restores PG.
    screener->Set("ticker", "ko");
    EXPECT_THROW(screener->First(), DatasetError);
    EXPECT_EQ(screener->State(), DatasetState::Edit) << "the clashing change stays open for correction";
    EXPECT_EQ(screener->AsString("ticker"), "ko");
    screener->Cancel();
    EXPECT_EQ(Walk(*screener, "ticker"), (std::vector<std::string>{"KO", "PG"}));
}

TEST(Dataset, FieldsConvertOnlyWhatLosesNothing)
{
    auto cds = MakeDataset("cds");
    cds->Append();
    // An integer goes into a float field as 3.0, and 12.0 goes into an integer field as 12. 12.5
    // would lose its fraction and throws, as does a number in a text field or a field name that
    // does not exist.
    cds->Set("stocks", int64_t{3});
    EXPECT_EQ(cds->Get("stocks"), Value(3.0));
    cds->Set("recorded_years", 12.0);
    EXPECT_EQ(cds->Get("recorded_years"), Value(int64_t{12}));
    EXPECT_THROW(cds->Set("recorded_years", 12.5), DatasetError);
    EXPECT_THROW(cds->Set("ticker", 1.0), DatasetError);
    EXPECT_THROW(cds->Set("no_such_field", 1.0), DatasetError);
    // SetText parses the year-month-day form and rejects day/month/year.
    cds->SetText("next_div_date", "2016-03-31");
    EXPECT_EQ(cds->GetText("next_div_date"), "2016-03-31");
    EXPECT_THROW(cds->SetText("next_div_date", "31/03/2016"), DatasetError);

    // The tag field holds 25 characters, so 40 x's are cut to 25.
    cds->Set("tag", std::string(40, 'x'));
    EXPECT_EQ(cds->AsString("tag").size(), 25u) << "text is cut to the field's size";
    // The 27 Hebrew letters take two bytes each in UTF-8. The cut keeps 25 letters, not 25 bytes.
    cds->Set("tag", std::string("אבגדהוזחטיכלמנסעפצקרשתאבגדה"));
    EXPECT_EQ(cds->AsString("tag"), "אבגדהוזחטיכלמנסעפצקרשתאבג") << "cut by characters, not bytes";

    // An empty float field reads as 0, and an empty text field reads as "".
    EXPECT_EQ(cds->AsFloat("price_bought"), 0.0) << "an empty field reads as 0";
    EXPECT_EQ(cds->AsString("industry"), "");
}

TEST(Dataset, TextIsCutToTheUtf16UnitsItsColumnHoldsAndAlwaysSaves)
{
    // Each emoji is four bytes in UTF-8 and a surrogate pair of two UTF-16 units.
    std::string emoji;
    for (int i = 0; i < 20; ++i)
        emoji += "\U0001F600";
    const struct
    {
        const char *label;
        std::string text;
        // The ticker holds 20 units. Twenty emoji need 40 units, so 10 are kept, which is 40
        // bytes. 19 a's plus a pair would need 21 units, so the pair is dropped. 18 a's plus a
        // pair fit exactly. 20 x's fill the column, so the trailing one-unit character is cut.
        std::string kept; // in ticker, a string(20) field
    } cases[] = {
        {"a pair takes two units", emoji, emoji.substr(0, 10 * 4)},
        {"a pair at the limit is dropped whole", std::string(19, 'a') + "\U0001F600", std::string(19, 'a')},
        {"a pair that ends on the limit stays", std::string(18, 'a') + "\U0001F600",
         std::string(18, 'a') + "\U0001F600"},
        {"characters of the plane take one unit each", std::string(20, 'x') + "\xE2\x82\xAC",
         std::string(20, 'x')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto cds = MakeDataset("cds");
        cds->Append();
        cds->Set("ticker", c.text);
        cds->Post();
        EXPECT_EQ(cds->AsString("ticker"), c.kept);
        std::string bytes;
        // The value is cut on Set, so encoding never meets text too long for its column, and
        // decoding gives back the kept text.
        ASSERT_NO_THROW(bytes = EncodePacket(cds->ToPacket())) << "the value always fits its column";
        const Packet back = DecodePacket(bytes);
        EXPECT_EQ(back.rows.at(0).at(static_cast<size_t>(cds->FieldIndex("ticker"))), Value(c.kept));
    }
}

// A merge of many records at once ends as a load of the merged packet would, and saves the same bytes.
TEST(Dataset, MergeRecordsEndsAsTakingTheMergedPacketWould)
{
    const auto fill = [](Dataset &aDividends) {
        for (const auto &[day, ticker] :
             {std::pair{738000, "KO"}, std::pair{738200, "PG"}, std::pair{738100, "T"}}) {
            aDividends.Append();
            aDividends.Set("ex_day", Date{day});
            aDividends.Set("ticker", ticker);
            aDividends.Set("amount", 0.5);
            aDividends.Post();
        }
    };
    // Both datasets start the same. loaded reaches the expected result by editing its packet and
    // reloading it, while merged gets there through MergeRecords.
    auto merged = MakeDataset("cdsDividendHistory");
    auto loaded = MakeDataset("cdsDividendHistory");
    fill(*merged);
    fill(*loaded);
    ASSERT_TRUE(merged->Locate("ticker", Value(std::string("T"))));
    const Dataset::Bookmark onT = merged->GetBookmark();
    int notified = 0;
    merged->AddObserver([&notified] { ++notified; });
    std::vector<Dataset::Record> fresh;
    // The values follow the schema's field order, identity first. The identities 7 and 4 are given
    // out of order on purpose.
    for (const auto &[id, day] : {std::pair{int64_t{7}, 738150}, std::pair{int64_t{4}, 737900}})
        fresh.push_back({Value(id), Date{day}, Date{day + 20}, Value(0.6), Value(std::string("KO")),
                         Value(false), Value(), Value()});

    Packet packet = loaded->ToPacket();
    const auto increase = static_cast<size_t>(loaded->FieldIndex("increase"));
    // Rows are in file order KO, PG, T, so rows[1] is PG with identity 2, the record the merge
    // changes by its identity 2.
    packet.rows[1][increase] = Value(12.5);
    for (const Dataset::Record &record : fresh)
        packet.rows.push_back(record);
    // Both datasets are handed 5, yet each ends with NextId 8, one past the largest identity
    // given, 7.
    packet.autoIncValue = 5;
    loaded->TakePacketData(std::move(packet));
    merged->MergeRecords("increase", {{2, Value(12.5)}}, fresh, 5);

    EXPECT_EQ(Walk(*merged, "ex_day"), Walk(*loaded, "ex_day"))
        << "newest ex-day first, the new ones in place";
    EXPECT_EQ(Walk(*merged, "increase"), Walk(*loaded, "increase"));
    EXPECT_EQ(merged->NextId(), 8) << "after the largest identity given";
    EXPECT_EQ(merged->NextId(), loaded->NextId());
    // The merged dataset must encode to the same bytes as the reloaded one, and its cached
    // encoding must agree with a fresh encoding.
    EXPECT_EQ(merged->EncodeToPacket(), EncodePacket(loaded->ToPacket()));
    EXPECT_EQ(merged->EncodeToPacket(), EncodePacket(merged->ToPacket()));
    // The whole merge notifies the observer once, and T's bookmark survives because the stored
    // records are not replaced.
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(merged->GotoBookmark(onT)) << "the stored records are the same records";

    // Identity 99 is not stored, so the change is refused. A fresh record holding only one value
    // is refused as well.
    EXPECT_THROW(merged->MergeRecords("increase", {{99, Value(1.0)}}, {}, 8), DatasetError);
    EXPECT_THROW(merged->MergeRecords("increase", {}, {{Value(int64_t{9})}}, 8), DatasetError);
}

TEST(Dataset, EventsRunOnPostAndDeleteUnlessSuspended)
{
    auto cds = MakeDataset("cds");
    int afterPost = 0;
    int afterDelete = 0;
    cds->OnCalcFields = [](Dataset &d) {
        // The calculation runs on every Post: 10 × 40 gives 400 here, and 20 × 40 gives 800 under
        // suspension.
        d.Set("total_invested", d.AsFloat("stocks") * d.AsFloat("price_bought"));
    };
    cds->AfterPost = [&](Dataset &) {
        ++afterPost;
    };
    cds->AfterDelete = [&](Dataset &) {
        ++afterDelete;
    };

    cds->Append();
    cds->Set("ticker", "KO");
    cds->Set("stocks", 10.0);
    cds->Set("price_bought", 40.0);
    cds->Post();
    EXPECT_EQ(cds->AsFloat("total_invested"), 400.0);
    EXPECT_EQ(afterPost, 1);

    {
        // The returned guard suspends AfterPost and AfterDelete until it is destroyed at the end
        // of the block.
        auto suspended = cds->SuspendEvents();
        cds->Edit();
        cds->Set("stocks", 20.0);
        cds->Post();
        EXPECT_EQ(cds->AsFloat("total_invested"), 800.0) << "calculation still runs while suspended";
        AddHolding(*cds, "PG", "Procter");
        cds->Delete();
    }
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(afterDelete, 0);
    // With the guard gone, the next Delete fires AfterDelete once.
    cds->Delete();
    EXPECT_EQ(afterDelete, 1);
}

TEST(Dataset, ObserversHearOfChangesOnceWhileControlsAreDisabled)
{
    auto cds = MakeDataset("cds");
    int notified = 0;
    const int id = cds->AddObserver([&] { ++notified; });
    // Each posted holding notifies once.
    AddHolding(*cds, "KO", "Coca-Cola");
    EXPECT_EQ(notified, 1);

    // Two posts and a filter change while controls are disabled add up to a single notification,
    // given by EnableControls.
    cds->DisableControls();
    AddHolding(*cds, "PG", "Procter");
    AddHolding(*cds, "MO", "Altria");
    cds->SetFilter("ticker <> 'PG'");
    EXPECT_EQ(notified, 1);
    cds->EnableControls();
    EXPECT_EQ(notified, 2);

    // The id returned by AddObserver removes that observer, so later changes are not heard.
    cds->RemoveObserver(id);
    AddHolding(*cds, "T", "AT&T");
    EXPECT_EQ(notified, 2);
}

TEST(Dataset, WholeDataMovesBetweenDatasetsByFieldName)
{
    auto screener = MakeDataset("cdsScreener");
    AddHolding(*screener, "KO", "Coca-Cola", 5);
    AddHolding(*screener, "PG", "Procter", 0);
    screener->First();
    screener->Edit();
    screener->Set("payout_ratio", int64_t{60});
    screener->Post();

    auto work = MakeDataset("cds4Process");
    // The copy matches fields by name, so payout_ratio carries over and the identities are kept.
    // price_bought, which the source lacks, stays empty.
    work->CopyDataFrom(*screener);
    EXPECT_EQ(work->RecordCount(), 2u);
    ASSERT_TRUE(work->FindKey({std::string("KO")}));
    EXPECT_EQ(work->AsInteger("payout_ratio"), 60);
    EXPECT_EQ(work->AsInteger("ID"), 1) << "a copy keeps the identities";
    EXPECT_TRUE(work->IsNullField("price_bought")) << "a field the source lacks stays empty";

    auto cds = MakeDataset("cds");
    AddHolding(*cds, "T", "AT&T");
    // T already holds identity 1, so the appended KO and PG get 2 and 3. In ticker order KO, PG, T
    // this walks as 2, 3, 1.
    cds->AppendDataFrom(*work);
    EXPECT_EQ(Walk(*cds, "ID"), (std::vector<std::string>{"2", "3", "1"}))
        << "appended records get new identities";
}

TEST(Dataset, RecalculateAllRefreshesEveryRecord)
{
    auto cds = MakeDataset("cds");
    AddHolding(*cds, "A", "a", 1);
    AddHolding(*cds, "B", "b", 2);
    // The handler is set after the records were posted, so only RecalculateAll applies it: 1 × 100
    // and 2 × 100.
    cds->OnCalcFields = [](Dataset &d) {
        d.Set("pl", d.AsFloat("stocks") * 100);
    };
    cds->RecalculateAll();
    cds->First();
    EXPECT_EQ(cds->AsFloat("pl"), 100.0);
    cds->Next();
    EXPECT_EQ(cds->AsFloat("pl"), 200.0);
}

} // namespace
} // namespace perennia

namespace perennia {
namespace {

// Loading sorts whole-number keys on a fast path; its order must be the one posting keeps, or later
// searches and insertions would land in the wrong place.
TEST(Dataset, LoadedOrderAgreesWithTheOrderPostingKeeps)
{
    // 0 stands for an empty day, which the history may hold and the unique rate index may not. Days a few
    // apart are ordered by counting them, days far apart by comparing them; repeated days (history only)
    // keep the order they were read in, as posting them one by one would.
    const std::vector<std::vector<int>> historyDays = {{738005, 0, 738001, 738009, 0, 738003},
                                                       {738005, 738001, 738005, 0, 738001, 738005, 0},
                                                       {738005, 0, 1, 3000000, 738001, 1, 0, 3000000}};
    // The unique rate index gets no empty days and no repeated days.
    const std::vector<std::vector<int>> rateDays
        = {{738005, 738001, 738009, 738003}, {738005, 1, 3000000, 738003}};
    for (const char *name : {"cdsDividendHistory", "cdsERHistory"}) {
        auto probe = MakeDataset(name);
        // The index direction picks the day sets: the descending history gets the sets with
        // empties and repeats.
        const bool descending = probe->Indexes().front().descending;
        for (const std::vector<int> &days : descending ? historyDays : rateDays) {
            auto dataset = MakeDataset(name);
            const std::string field = dataset->Indexes().front().fields.front();
            Packet packet = dataset->ToPacket();
            const int column = dataset->FieldIndex(field);
            for (size_t i = 0; i < days.size(); ++i) {
                // Each row is sized to the schema, with identities 1, 2, 3 in read order. A 0
                // leaves the day field empty.
                packet.rows.emplace_back(dataset->Fields().size());
                packet.rows.back()[0] = static_cast<int64_t>(i + 1);
                if (days[i] != 0)
                    packet.rows.back()[static_cast<size_t>(column)] = Date{days[i]};
            }
            // Loading sorts the rows. The Post that follows must then find 738004's place in that
            // same order.
            dataset->TakePacketData(std::move(packet));

            dataset->Append();
            dataset->Set(field, Date{738004});
            dataset->Post();
            std::vector<std::pair<Value, int64_t>> walked;
            for (dataset->First(); !dataset->Eof(); dataset->Next())
                walked.emplace_back(dataset->Get(field), dataset->AsInteger(dataset->Fields().front().name));
            // Keys compare through CompareValues, reversed when descending. Equal keys must be in
            // ascending identity order, which is the order they were read in.
            const bool ordered
                = std::is_sorted(walked.begin(), walked.end(), [&](const auto &l, const auto &r) {
                      const int result = CompareValues(l.first, r.first, false);
                      if (result != 0)
                          return descending ? result > 0 : result < 0;
                      return l.second < r.second;
                  });
            EXPECT_TRUE(ordered) << name << " with " << days.size() << " days starting " << days.front();
            // Every loaded row plus the posted one is walked, and both 738005, present in every
            // set, and the posted 738004 are found by key.
            EXPECT_EQ(walked.size(), days.size() + 1) << name;
            EXPECT_TRUE(dataset->FindKey({Date{738005}})) << name;
            EXPECT_TRUE(dataset->FindKey({Date{738004}})) << name;
        }
    }
}

} // namespace
} // namespace perennia
