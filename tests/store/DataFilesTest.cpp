/*
 * Tests saving datasets to their binary packet files, loading them back, and the folders they live
 * in. SaveDataSet refuses values a reader could not take back and then keeps the old file.
 * LoadDataSetFile converts files written with an older field layout, and these tests expect it to
 * return true exactly when it converted. Further tests cover byte-exact round trips for every
 * schema with a file, damaged, empty and locked files, and the upgrade of portfolio files. The
 * rest cover where the data folder is put, how portfolio and file names match, and where Workspace
 * saves each dataset.
 */
#include <AtomicFile.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// Reads the file's raw bytes without going through the code under test, so saves can be compared
// byte for byte.
std::string ReadFileBytes(const fs::path &aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DataFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name make the folder unique per run and per test. It is wiped
        // first in case an earlier run left one behind.
        folder_ = fs::temp_directory_path()
                  / ("perennia-datafiles-" + std::to_string(::getpid()) + "-"
                     + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A holdings file as an older version wrote it: the current fields without the given ones.
    fs::path WriteOldHoldings(const std::string &aPortfolio, const std::vector<std::string> &aDropped,
                              const std::vector<FieldDef> &aExtra = {})
    {
        // Starts from the current holdings schema, removes the named fields and appends aExtra, so
        // the file's layout differs from what MakeDataset("cds") now expects.
        std::vector<FieldDef> fields;
        for (const auto &field : SchemaOf("cds").fields) {
            if (std::find(aDropped.begin(), aDropped.end(), field.name) == aDropped.end())
                fields.push_back(field);
        }
        fields.insert(fields.end(), aExtra.begin(), aExtra.end());
        Dataset old("cds", fields);
        // Three records, each with stocks set to 10 and every extra field to 1.5.
        for (const char *ticker : {"KO", "PG", "USD"}) {
            old.Append();
            old.Set("ticker", ticker);
            old.Set("stocks", 10.0);
            for (const auto &extra : aExtra)
                old.Set(extra.name, 1.5);
            old.Post();
        }
        const fs::path file = folder_ / aPortfolio / "Portfolio.bin";
        fs::create_directories(file.parent_path());
        SaveDataSet(old, file);
        return file;
    }

    fs::path folder_;
};

TEST_F(DataFilesTest, SaveOfAValueNoReaderTakesFailsAndKeepsTheOldFile)
{
    // Each case writes into the record at MoveTo(1), which the message reports as record 2, a
    // value the packet format cannot hold. The save must throw before it replaces the file.
    const fs::path file = WriteOldHoldings("Main", {});
    const std::string before = ReadFileBytes(file);
    const struct
    {
        const char *field;
        Value value;
        std::string message;
    } kCases[] = {
        {"price_bought", Value(-std::numeric_limits<double>::infinity()),
         "Cannot save record 2, field \"price_bought\": the number -inf is not finite."},
        {"last_price", Value(std::numeric_limits<double>::quiet_NaN()),
         "Cannot save record 2, field \"last_price\": the number nan is not finite."},
        {"next_div_date", Value(Date{3652060}),
         "Cannot save record 2, field \"next_div_date\": the day number 3652060 is not a date between "
         "0001-01-01 and 9999-12-31."},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.field);
        auto holdings = MakeDataset("cds");
        LoadDataSetFile(file, *holdings);
        holdings->MoveTo(1);
        holdings->Edit();
        holdings->Set(testCase.field, testCase.value);
        holdings->Post();
        try {
            SaveDataSet(*holdings, file);
            ADD_FAILURE() << "saved";
        } catch (const DataPacketError &error) {
            EXPECT_EQ(error.what(), testCase.message);
        }
        // The file's bytes are unchanged after every refused save.
        EXPECT_EQ(ReadFileBytes(file), before);
    }
}

TEST_F(DataFilesTest, OlderHoldingsFileLoadsByConversion)
{
    const fs::path file = WriteOldHoldings("Main", {"income", "Notes"});
    auto cds = MakeDataset("cds");
    int afterPost = 0;
    // Counts AfterPost calls, to show that converting posts records without firing the handler.
    cds->AfterPost = [&](Dataset &) {
        ++afterPost;
    };

    EXPECT_TRUE(LoadDataSetFile(file, *cds));
    EXPECT_EQ(afterPost, 0) << "the after-post handler is suspended while converting";
    ASSERT_EQ(cds->RecordCount(), 3u);
    for (cds->First(); !cds->Eof(); cds->Next()) {
        // Fields the old file lacks load as null, while the shared fields keep their values by
        // name.
        EXPECT_TRUE(cds->IsNullField("income"));
        EXPECT_TRUE(cds->IsNullField("Notes"));
        EXPECT_EQ(cds->AsFloat("stocks"), 10.0);
    }
}

TEST_F(DataFilesTest, FieldsTheLayoutNoLongerHasAreDropped)
{
    const fs::path file = WriteOldHoldings("Main", {}, {FloatField("old_ratio")});
    auto cds = MakeDataset("cds");
    EXPECT_TRUE(LoadDataSetFile(file, *cds));
    EXPECT_EQ(cds->RecordCount(), 3u);
    // A field only the old file has is dropped; the dataset keeps its own schema.
    EXPECT_EQ(cds->FieldIndex("old_ratio"), -1);
}

TEST_F(DataFilesTest, UpgradeRewritesOnlyOutdatedPortfolios)
{
    const fs::path old = WriteOldHoldings("Old", {"income", "Notes"});
    auto current = MakeDataset("cds");
    current->Append();
    current->Set("ticker", "T");
    current->Post();
    fs::create_directories(folder_ / "Current");
    const fs::path kept = folder_ / "Current" / "Portfolio.bin";
    SaveDataSet(*current, kept);
    const auto keptTime = fs::last_write_time(kept);
    fs::create_directories(folder_ / "Empty");
    // A zero-byte Portfolio.bin, which the upgrade must leave at size zero.
    std::ofstream(folder_ / "Empty" / "Portfolio.bin").close();

    std::vector<std::string> statuses;
    auto cds = MakeDataset("cds");
    UpgradePortfolioFiles(DataFolder(folder_), *cds, [&](const std::string &s) { statuses.push_back(s); });

    // Statuses arrive in folder-listing order, hence the sort. Current is reported even though its
    // file is not rewritten, and Empty is not reported.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Upgrading portfolio: Current", "Upgrading portfolio: Old"}));
    // The dataset used as the working buffer is left empty once the upgrade ends.
    EXPECT_TRUE(cds->IsEmpty());
    EXPECT_EQ(fs::last_write_time(kept), keptTime) << "a current file is not rewritten";
    EXPECT_EQ(fs::file_size(folder_ / "Empty" / "Portfolio.bin"), 0u);

    auto reloaded = MakeDataset("cds");
    // False here means the file needed no conversion, so the upgrade did write the current layout.
    EXPECT_FALSE(LoadDataSetFile(old, *reloaded)) << "the rewritten file has the current layout";
    EXPECT_EQ(reloaded->RecordCount(), 3u);
}

TEST_F(DataFilesTest, SavedDatasetReloadsWithTheSameData)
{
    auto screener = MakeDataset("cdsScreener");
    const std::vector<std::pair<std::string, double>> rows = {{"KO", 3.1}, {"TLV:SODA", 0.0}, {"MO", 4.75}};
    for (const auto &[ticker, yield] : rows) {
        screener->Append();
        screener->Set("ticker", ticker);
        screener->Set("dividend_yield", yield);
        screener->Set("removed", true);
        screener->Set("next_div_date", Date{736152});
        screener->Set("notes", std::string("סודהסטרים, \"quoted\""));
        screener->Post();
    }
    screener->First();
    // Deleting the first of three records leaves two to save.
    screener->Delete();
    const fs::path file = folder_ / "Screener.bin";
    SaveDataSet(*screener, file);

    auto loaded = MakeDataset("cdsScreener");
    EXPECT_FALSE(LoadDataSetFile(file, *loaded));
    ASSERT_EQ(loaded->RecordCount(), 2u);
    EXPECT_EQ(loaded->NextId(), 4) << "the next identity survives the file";
    // The ticker stored in capitals is found with a lowercase key.
    ASSERT_TRUE(loaded->FindKey({std::string("tlv:soda")}));
    EXPECT_EQ(loaded->AsFloat("dividend_yield"), 0.0);
    // A stored 0.0 comes back as a value, not as null. The never-set growth1y stays null, and the
    // never-set coloring reads -1.
    EXPECT_FALSE(loaded->IsNullField("dividend_yield"));
    EXPECT_EQ(loaded->AsString("notes"), "סודהסטרים, \"quoted\"");
    EXPECT_EQ(loaded->AsDate("next_div_date").day, 736152);
    EXPECT_TRUE(loaded->AsBoolean("removed"));
    EXPECT_TRUE(loaded->IsNullField("growth1y"));
    EXPECT_EQ(loaded->AsInteger("coloring"), -1);
}

// A value of every kind a field of the type can hold, empty ones and texts that fit inline or not among
// them, varied by record and column.
Value SampleValue(const FieldDef &aField, int aRow, int aColumn)
{
    // Computed fields are always empty. So is every cell where row plus column leaves 4 modulo 5,
    // except in Id fields.
    if (aField.kind == FieldKind::Computed || ((aRow + aColumn) % 5 == 4 && aField.type != FieldType::Id))
        return {};
    static const std::vector<std::string> kTexts = {
        "", "KO", "TLV:SODA", "Exactly15chars.", "A company name well beyond any inline text", "סודהסטרים €",
        "P"};
    switch (aField.type) {
    case FieldType::Id:
        return int64_t{aRow * 3 + 1};
    case FieldType::String: {
        // A text longer than a positive field size is cut to its first byte. A size of 0 or less
        // keeps the text whole.
        std::string text = kTexts[static_cast<size_t>(aRow + aColumn) % kTexts.size()];
        return aField.size > 0 && text.size() > static_cast<size_t>(aField.size) ? text.substr(0, 1) : text;
    }
    case FieldType::Integer:
        // Every third row gives a negative number.
        return int64_t{(aRow % 3 == 0 ? -1 : 1) * (aRow * 7919 + aColumn)};
    case FieldType::Float:
        // Zero and negative zero, a fraction with no exact binary form, and very small and very
        // large magnitudes.
        return std::vector<double>{
            0.0, -0.0, 0.1, -2.5, 1e-300, 123456789.125, 1e15}[static_cast<size_t>(aRow + aColumn) % 7];
    case FieldType::Date:
        return Date{730000 + aRow * 37 - aColumn * 400};
    case FieldType::DateTime:
        // Whole days in milliseconds from day 730000 plus the row, then one second per column and
        // 17 ms more, so millisecond parts must also survive.
        return DateTime{int64_t{730000 + aRow} * kMsecsPerDay + aColumn * 1000 + 17};
    case FieldType::Time:
        return TimeOfDay{aRow * 1000};
    case FieldType::Boolean:
        return (aRow + aColumn) % 2 == 0;
    case FieldType::Blob:
        return Blob{std::string("\0\x01\xFFrule", 7) + std::to_string(aRow)};
    case FieldType::Composite:
        return {};
    }
    return {};
}

// Loading one of the program's files and saving it again gives the file's own bytes, whatever the records
// hold and in whatever order they were recorded (here against the order of the active index).
TEST_F(DataFilesTest, LoadingAndSavingKeepsEveryByte)
{
    // Schemas with no file location have nothing on disk and are skipped.
    for (const DatasetSchema &schema : AllSchemas()) {
        if (schema.location == FileLocation::None)
            continue;
        SCOPED_TRACE(schema.name);
        auto written = MakeDataset(schema);
        // The packet is built and written directly. Rows keep the order they were added, not the
        // order of the active index.
        Packet packet = written->ToPacket();
        for (int row = 1; row <= 40; ++row) {
            std::vector<Value> values;
            for (size_t column = 0; column < schema.fields.size(); ++column)
                values.push_back(SampleValue(schema.fields[column], row, static_cast<int>(column)));
            packet.rows.push_back(std::move(values));
        }
        // Above the highest Id in the rows, which is 40 * 3 + 1 = 121. The counter must also come
        // back unchanged.
        packet.autoIncValue = 500;
        const std::string original = EncodePacket(packet);
        const fs::path file = folder_ / (schema.name + ".bin");
        std::ofstream(file, std::ios::binary) << original;

        auto loaded = MakeDataset(schema);
        LoadDataSetFile(file, *loaded);
        ASSERT_EQ(loaded->TotalRecordCount(), 40u);
        const fs::path again = folder_ / (schema.name + "-again.bin");
        SaveDataSet(*loaded, again);
        EXPECT_TRUE(ReadWholeFile(again) == original) << "the saved file differs from the loaded one";
        // The dataset's own encoding must match the original bytes too, not just the saved file.
        EXPECT_TRUE(loaded->EncodeToPacket() == original);
    }
}

TEST_F(DataFilesTest, MissingOrEmptyFilesLeaveTheDatasetEmpty)
{
    const fs::path empty = folder_ / "Screener.bin";
    std::ofstream(empty).close();
    // validBinFile refuses a zero-byte file, a missing path and a folder.
    EXPECT_FALSE(validBinFile(empty));
    EXPECT_FALSE(validBinFile(folder_ / "missing.bin"));
    EXPECT_FALSE(validBinFile(folder_)) << "a folder is not a dataset file";

    auto screener = MakeDataset("cdsScreener");
    screener->Append();
    screener->Set("ticker", "KO");
    screener->Post();
    // A file that fails its test clears the dataset and gives false, so records from before do not
    // remain.
    EXPECT_FALSE(LoadPersistentDataset(empty, *screener, FileTest::ValidBinFile));
    EXPECT_TRUE(screener->IsEmpty());
    EXPECT_FALSE(LoadPersistentDataset(folder_ / "missing.bin", *screener, FileTest::Exists));
    EXPECT_TRUE(screener->IsEmpty());
    // A zero-byte file that is only tested for existence is read, and refused as damaged.
    EXPECT_THROW(LoadPersistentDataset(empty, *screener, FileTest::Exists), DataPacketError);
}

TEST_F(DataFilesTest, DamagedFileIsRefusedAndNothingIsLost)
{
    auto history = MakeDataset("cdsDividendHistory");
    for (int i = 0; i < 50; ++i) {
        history->Append();
        history->Set("ticker", "KO");
        history->Set("ex_day", Date{736000 + i});
        history->Set("amount", 0.33);
        history->Post();
    }
    const fs::path file = folder_ / "dividendshistory.bin";
    SaveDataSet(*history, file);
    std::string bytes = ReadWholeFile(file);

    struct Damage
    {
        const char *what;
        std::string bytes;
    };
    // Four kinds of damage: data cut short, a changed first byte, bytes overwritten at the offset
    // this test takes for the record count, and a plain text file.
    std::string badMagic = bytes;
    badMagic[0] = 'X';
    std::string hugeCount = bytes;
    hugeCount[14] = '\xFF';
    hugeCount[15] = '\xFF';
    hugeCount[16] = '\xFF';
    const Damage damages[] = {{"truncated", bytes.substr(0, bytes.size() - 7)},
                              {"wrong magic", badMagic},
                              {"impossible record count", hugeCount},
                              {"text", "ticker,amount\nKO,1\n"}};
    for (const auto &damage : damages) {
        const fs::path damaged = folder_ / "damaged.bin";
        // Each damaged version replaces the last under the same name.
        WriteFileAtomically(damaged, damage.bytes);
        auto target = MakeDataset("cdsDividendHistory");
        // The target starts with the 50 saved records, so the test can see that a refused load
        // keeps them.
        target->CopyDataFrom(*history);
        try {
            LoadDataSetFile(damaged, *target);
            ADD_FAILURE() << damage.what << " was accepted";
        } catch (const DataPacketError &error) {
            // rfind from position 0 checks for a prefix. The message must begin with the file's
            // name, not its full path.
            EXPECT_EQ(std::string(error.what()).rfind("Cannot read \"damaged.bin\": ", 0), 0u)
                << error.what();
        }
        EXPECT_EQ(target->RecordCount(), 50u) << damage.what << ": the loaded data stays";
        EXPECT_EQ(ReadWholeFile(damaged), damage.bytes) << damage.what << ": the file is not touched";
    }
}

TEST_F(DataFilesTest, FileInUseIsGivenOneSecond)
{
    auto rates = MakeDataset("cdsERHistory");
    const fs::path file = folder_ / "ERHistory.bin";
    SaveDataSet(*rates, file);
    EXPECT_FALSE(IsFileInUse(file));
    EXPECT_FALSE(IsFileInUse(folder_ / "missing.bin"));

    // An exclusive flock held on a separate descriptor makes the file count as in use.
    const int holder = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(IsFileInUse(file));
    std::vector<std::chrono::milliseconds> waits;
    // The callback stands in for sleeping. The load asks for one wait of one second, then returns
    // false with the file still locked.
    EXPECT_FALSE(LoadDataSetFile(file, *rates, [&](std::chrono::milliseconds ms) { waits.push_back(ms); }));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)}));
    ::close(holder);
}

TEST(DataFolder, LocationAndPortfolioNames)
{
    const test::TempFolder temp;
    const fs::path program = temp.Path();
    const DataFolder::UserDataHome user{"/home/ann/.data", "/home/ann"};
    // The first argument wins when given, then the second when non-empty. Otherwise, with a usable
    // program folder, PerenniaData inside it is used.
    EXPECT_EQ(DataFolder::Locate(std::nullopt, nullptr, program, user), program / "PerenniaData");
    EXPECT_EQ(DataFolder::Locate(std::nullopt, "", program, user), program / "PerenniaData");
    EXPECT_EQ(DataFolder::Locate(std::nullopt, "/srv/env", program, user), fs::path("/srv/env"));
    EXPECT_EQ(DataFolder::Locate(std::string("/srv/opt"), "/srv/env", program, user), fs::path("/srv/opt"));

    // A program folder that cannot take the data folder (here: one that is not there; an installed program's
    // /usr/bin for a person) sends it to the user's data home.
    struct Case
    {
        DataFolder::UserDataHome user;
        fs::path expected;
    };
    // A program folder that does not exist, so the fallbacks to the user's folders apply.
    const fs::path installed = "/nonexistent/usr/bin";
    // The data home is used only when absolute and non-empty; otherwise .local/share under home is
    // used. With neither, the program folder is kept.
    for (const Case &c : std::vector<Case>{
             {{"/home/ann/.data", "/home/ann"}, "/home/ann/.data/Perennia"},
             {{nullptr, "/home/ann"}, "/home/ann/.local/share/Perennia"},
             {{"relative/data", "/home/ann"}, "/home/ann/.local/share/Perennia"}, // not absolute: ignored
             {{"", "/home/ann"}, "/home/ann/.local/share/Perennia"},
             {{nullptr, nullptr}, installed / "PerenniaData"}, // nowhere better to go
         }) {
        const fs::path located = DataFolder::Locate(std::nullopt, nullptr, installed, c.user);
        EXPECT_EQ(located, c.expected);
        // True only for locations taken from the user's folders, not for the fallback beside the
        // program.
        EXPECT_EQ(DataFolder::IsUserDataFolder(located, c.user), c.expected != installed / "PerenniaData");
    }
    // An existing PerenniaData beside the program is used even where nothing new could be made.
    EXPECT_FALSE(DataFolder::IsUserDataFolder(program / "PerenniaData", user));

    const DataFolder folder("/data");
    EXPECT_EQ(folder.PortfolioFolder("My Income"), fs::path("/data/My Income"));
    // Refused: empty names, dot entries, and any name holding either kind of path separator.
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_THROW(folder.PortfolioFolder(bad), std::invalid_argument) << bad;
    // Reserved names match ignoring case and surrounding spaces, but only as whole names.
    for (const char *reserved : {"All Portfolios", " all portfolios ", "GENERAL"})
        EXPECT_TRUE(IsReservedPortfolioName(reserved)) << reserved;
    EXPECT_FALSE(IsReservedPortfolioName("General Electric"));
}

TEST(DataFolder, NamesMatchWithoutRegardToCaseAndTheExactSpellingComesFirst)
{
    test::TempFolder temp;
    const fs::path root = temp.Path();
    fs::create_directories(root / "Income");
    fs::create_directories(root / "growth");
    fs::create_directories(root / "Growth");
    std::ofstream(root / "settings.INI") << "[General]\n";
    std::ofstream(root / "Income" / "PORTFOLIO.bin") << "x";
    const DataFolder folder(root);

    // Names match ignoring case. When both growth and Growth exist, the exact spelling wins.
    EXPECT_EQ(folder.FindPortfolio("income"), std::optional<std::string>("Income"));
    EXPECT_EQ(folder.FindPortfolio("Growth"), std::optional<std::string>("Growth"));
    EXPECT_EQ(folder.FindPortfolio("growth"), std::optional<std::string>("growth"));
    EXPECT_EQ(folder.FindPortfolio("Savings"), std::nullopt);
    // Only folders count as portfolios, and ".." is never matched.
    EXPECT_EQ(folder.FindPortfolio("settings.ini"), std::nullopt) << "a file is no portfolio";
    EXPECT_EQ(folder.FindPortfolio(".."), std::nullopt);
    EXPECT_EQ(folder.PortfolioFolder("INCOME"), root / "Income");
    // A name with no folder yet maps to a new folder spelled as given.
    EXPECT_EQ(folder.PortfolioFolder("Savings"), root / "Savings") << "a new folder as spelled";
    // Files are also found ignoring case, so the existing settings.INI is returned. A missing file
    // gets its standard spelling.
    EXPECT_EQ(folder.File(FileNames::kSettings), root / "settings.INI");
    EXPECT_EQ(folder.File(FileNames::kScreener), root / "Screener.bin");

    Workspace workspace(root, root);
    // The portfolio is opened under its folder's spelling, and files inside it are matched
    // ignoring case as well.
    workspace.OpenPortfolio("iNCOME");
    EXPECT_EQ(workspace.CurrentPortfolio(), "Income");
    EXPECT_EQ(workspace.FileOf(workspace.cds), root / "Income" / "PORTFOLIO.bin");
    EXPECT_EQ(workspace.FileOf(workspace.cdsPurchaseHistory), root / "Income" / "purchasehistory.xml");
}

TEST(Workspace, SavesEachPersistentDatasetWhereItLives)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    fs::create_directories(folder.Path() / "Income");
    workspace.OpenPortfolio("Income");

    struct Case
    {
        Dataset &dataset;
        fs::path file;
    };
    // Portfolio datasets go to the opened portfolio's folder and the others to the root. Every
    // file, .xml names included, is checked with validBinFile.
    const Case cases[] = {
        {workspace.cds, folder.Path() / "Income" / "Portfolio.bin"},
        {workspace.cdsPurchaseHistory, folder.Path() / "Income" / "purchasehistory.xml"},
        {workspace.cdsScreener, folder.Path() / "Screener.bin"},
        {workspace.cdsDividendHistory, folder.Path() / "dividendshistory.bin"},
        {workspace.cdsERHistory, folder.Path() / "ERHistory.bin"},
        {workspace.cdsConditionalFormatting, folder.Path() / "conditionalformatting2.xml"},
    };
    for (const auto &c : cases) {
        workspace.Save(c.dataset);
        EXPECT_TRUE(validBinFile(c.file)) << c.file;
    }
    EXPECT_THROW(workspace.Save(workspace.cdsMatrix), DatasetError);
    // Get finds a dataset by name ignoring case and returns the member itself, not a copy.
    EXPECT_EQ(&workspace.Get("CDSSCREENER"), &workspace.cdsScreener);
}

} // namespace
} // namespace perennia
