/*
 * Checks how grid column layouts are written to and read from an INI-style profile file, laid over
 * built-in defaults and saved for a workspace. WriteGridLayout and ReadGridLayout handle one
 * section. RestoreGridLayout merges a stored layout into the defaults. SaveGrid and LoadGridLayout
 * go through the workspace's layout file and honour its LoadingSettings flag.
 */
#include <AtomicFile.h>
#include <DataFolder.h>
#include <GridLayout.h>
#include <ProfileFile.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace perennia {
namespace {

GridLayout Layout(std::string aName, std::vector<ColumnLayout> aColumns, std::vector<int> aBands = {})
{
    return {std::move(aName), std::move(aColumns), std::move(aBands)};
}

// The defaults of a small list: A, B, C visible, D hidden, two bands.
GridLayout Defaults()
{
    return Layout("screener2",
                  {{"A", 0, true, -1, false},
                   {"B", 0, true, -1, false},
                   {"C", 50, true, -1, false},
                   {"D", 0, false, -1, false}},
                  {257, 0});
}

TEST(GridLayoutTest, LayoutIsWrittenInItsDocumentedFormAndReadBack)
{
    const test::TempFolder folder;
    ProfileFile file(folder.Path() / "structures.ini");
    const GridLayout layout = Layout("portfolio",
                                     {{"ticker", 80, true, 1, true},
                                      {"company_name", 150, true, -1, false},
                                      {"coloring", 40, false, 0, false}},
                                     {300, 900});
    WriteGridLayout(file, layout);
    // Each column is stored as name, width, visible, sort index and descending, with booleans as 0
    // or 1 and CRLF line ends.
    EXPECT_EQ(ReadWholeFile(file.Path()), "[portfolio]\r\n"
                                          "ColumnCount=3\r\n"
                                          "Column0=ticker,80,1,1,1\r\n"
                                          "Column1=company_name,150,1,-1,0\r\n"
                                          "Column2=coloring,40,0,0,0\r\n"
                                          "BandCount=2\r\n"
                                          "Band0=300\r\n"
                                          "Band1=900\r\n");
    // A fresh ProfileFile shows the data reached the disk, and the upper-case section name shows
    // that lookup ignores case.
    EXPECT_EQ(ReadGridLayout(ProfileFile(file.Path()), "PORTFOLIO").value_or(GridLayout{}).columns,
              layout.columns);
    EXPECT_EQ(ReadGridLayout(file, "portfolio"), layout);

    // A shorter layout written over a longer one leaves none of the old columns behind.
    WriteGridLayout(file, Layout("portfolio", {{"ticker", 60, true, -1, false}}));
    EXPECT_FALSE(ProfileFile(file.Path()).ValueExists("portfolio", "Column1"));
    EXPECT_EQ(ReadGridLayout(file, "portfolio")->columns.size(), 1u);
    EXPECT_FALSE(ReadGridLayout(file, "matrix3").has_value());
}

TEST(GridLayoutTest, DamagedEntriesArePassedOver)
{
    const test::TempFolder folder;
    const std::filesystem::path path = folder.Path() / "structures.ini";
    // ColumnCount is far beyond the entries present, and the read still succeeds from the entries
    // found.
    WriteFileAtomically(path, "[screener2]\r\n"
                              "ColumnCount=99999999\r\n"
                              "Column0=stocks,abc,1,-1,0\r\n"
                              "Column1=,5,1,-1,0\r\n"
                              "Column2=ticker,80,1,-1,0\r\n"
                              "Column3=TICKER,90,1,-1,0\r\n"
                              "Column4=industry,70,1\r\n"
                              "Column5= company_name , 120 ,0,-7,1\r\n"
                              "BandCount=2\r\n"
                              "Band0=300\r\n"
                              "Band1=wide\r\n"
                              "[portfolio]\r\n"
                              "ColumnCount=0\r\n"
                              "Column0=ticker,80,1,-1,0\r\n"
                              "[matrix3]\r\n"
                              "ColumnCount=1\r\n"
                              "Column0=nonsense\r\n");
    const ProfileFile file(path);
    const std::optional<GridLayout> screener = ReadGridLayout(file, "screener2");
    ASSERT_TRUE(screener.has_value());
    // Only two columns survive: the non-numeric width, the empty name, the case-insensitive
    // duplicate TICKER and the three-part entry are dropped. In the last entry spaces are trimmed
    // and sort index -7 becomes -1. The unreadable band reads as 0.
    EXPECT_EQ(screener->columns, (std::vector<ColumnLayout>{{"ticker", 80, true, -1, false},
                                                            {"company_name", 120, false, -1, true}}));
    EXPECT_EQ(screener->bandWidths, (std::vector<int>{300, 0}));
    // portfolio has a Column0 line but ColumnCount=0, and matrix3's only column is unreadable, so
    // neither yields a layout.
    EXPECT_FALSE(ReadGridLayout(file, "portfolio").has_value());
    EXPECT_FALSE(ReadGridLayout(file, "matrix3").has_value());
    EXPECT_FALSE(ReadGridLayout(file, "absent").has_value());
}

TEST(GridLayoutTest, StoredOrderAndWidthsWinAndUnknownColumnsFallBackToDefaults)
{
    EXPECT_EQ(RestoreGridLayout(Defaults(), std::nullopt), Defaults());

    const GridLayout stored = Layout("screener2",
                                     {{"D", 120, true, 3, true},
                                      {"gone", 99, true, 0, false},
                                      {"a", 0, false, 7, false},
                                      {"D", 500, false, -1, false}},
                                     {300, 500});
    // 'a' matches default A ignoring case, 'gone' is dropped with its sort index, and the second D
    // is ignored. The defaults' A and D slots take the stored D, A order, and sort indexes 3 and 7
    // become 0 and 1.
    const GridLayout restored = RestoreGridLayout(Defaults(), stored);
    EXPECT_EQ(restored.name, "screener2");
    // D and A in the stored order; B and C, which the store lacks, at their default places.
    EXPECT_EQ(restored.columns, (std::vector<ColumnLayout>{{"D", 120, true, 0, true},
                                                           {"B", 0, true, -1, false},
                                                           {"C", 50, true, -1, false},
                                                           {"A", 0, false, 1, false}}));
    EXPECT_EQ(restored.SortOrder(), (std::vector<SortColumn>{{"D", true}, {"A", false}}))
        << "the stored sort, renumbered without the dropped column";
    EXPECT_EQ(restored.bandWidths, (std::vector<int>{300, 500}));

    GridLayout oneBand = stored;
    oneBand.bandWidths = {300};
    // Band widths are taken only when the stored count matches. A stored 0 falls back to that
    // band's default, giving 257 then 500.
    EXPECT_EQ(RestoreGridLayout(Defaults(), oneBand).bandWidths, (std::vector<int>{257, 0}));
    GridLayout zeroBand = stored;
    zeroBand.bandWidths = {0, 500};
    EXPECT_EQ(RestoreGridLayout(Defaults(), zeroBand).bandWidths, (std::vector<int>{257, 500}));
}

TEST(GridLayoutTest, SortOrderGoesIntoAndOutOfTheColumns)
{
    GridLayout layout = Defaults();
    // Names match ignoring case and unknown names are skipped. The second C is ignored, so C keeps
    // index 0 and descending, A gets 1 and B stays at -1. SortOrder gives the columns' own
    // spelling.
    layout.SetSortOrder({{"c", true}, {"A", false}, {"missing", true}, {"C", false}});
    EXPECT_EQ(layout.columns[2].sortIndex, 0);
    EXPECT_TRUE(layout.columns[2].descending);
    EXPECT_EQ(layout.columns[0].sortIndex, 1);
    EXPECT_EQ(layout.columns[1].sortIndex, -1);
    EXPECT_EQ(layout.SortOrder(), (std::vector<SortColumn>{{"C", true}, {"A", false}}));
    layout.SetSortOrder({});
    EXPECT_TRUE(layout.SortOrder().empty());
}

TEST(GridLayoutTest, SaveGridRecreatesTheFileWithTheThreeListsUnlessSettingsAreLoading)
{
    const test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    const std::filesystem::path path = workspace.Folder().File(FileNames::kGridLayouts);
    // The Other section and the old portfolio entry show whether the file is left alone or
    // recreated.
    WriteFileAtomically(path, "[Other]\r\nKey=1\r\n[portfolio]\r\nColumnCount=1\r\nColumn0=old,1,1,-1,0\r\n");

    GridLayout screener = Defaults();
    screener.columns[0].width = 77;
    GridLayout portfolio = Layout("whatever", {{"ticker", 80, true, -1, false}}, {200, 0});
    GridLayout matrix = Layout("matrix3", {{"january", 60, true, 0, false}});

    workspace.LoadingSettings = true;
    EXPECT_FALSE(SaveGrid(workspace, screener, portfolio, matrix));
    EXPECT_TRUE(ProfileFile(path).SectionExists("Other")) << "nothing is written while settings load";

    workspace.LoadingSettings = false;
    EXPECT_TRUE(SaveGrid(workspace, screener, portfolio, matrix));
    // The file is rebuilt with exactly these three sections in this order, so Other is gone.
    EXPECT_EQ(ProfileFile(path).ReadSections(),
              (std::vector<std::string>{"screener2", "portfolio", "matrix3"}));

    // The next start: the stored widths win over the defaults.
    const GridLayout restored = RestoreGridLayout(Defaults(), LoadGridLayout(workspace, "screener2"));
    EXPECT_EQ(restored.columns[0].width, 77);
    // Passed as 'whatever', the portfolio layout reads back as 'portfolio', so the section follows
    // the argument slot, not the layout's name.
    portfolio.name = "portfolio";
    EXPECT_EQ(LoadGridLayout(workspace, "portfolio"), portfolio);
    EXPECT_EQ(LoadGridLayout(workspace, "matrix3"), matrix);

    std::filesystem::remove(path);
    // With the file removed there is no stored layout, and RestoreGridLayout would then return the
    // defaults unchanged.
    EXPECT_FALSE(LoadGridLayout(workspace, "screener2").has_value());
}

} // namespace
} // namespace perennia
