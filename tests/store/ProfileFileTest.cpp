/*
 * Exercises ProfileFile, an INI-style settings store, against a real file in a fresh temporary
 * folder for each test. Each test either writes raw bytes with WriteRaw and checks what a
 * ProfileFile opened on the path reads, or writes through ProfileFile and compares the exact bytes
 * with ReadRaw. The cases fix how values are unquoted and cut on read, and how section and key
 * names match regardless of case and surrounding space. They also cover how unknown lines survive
 * a rewrite that ends every line in CRLF, and how integers, floats and dates are written and
 * parsed. CountingOps wraps the default file operations so a test can count renames or make a save
 * fail.
 */
#include "ProfileFile.h"

#include "AtomicFile.h"
#include "Calendar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// Gives every test its own folder under the system temp directory, named with a random number so
// leftover or parallel runs do not collide, and a path to Settings.ini inside it that starts out
// absent.
class ProfileFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("perennia-profile-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        path_ = folder_ / "Settings.ini";
    }

    void TearDown() override
    {
        // The error_code overload of remove_all does not throw, so a failed clean-up cannot turn a
        // passing test into a failure.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Replaces the whole file with exactly these bytes; binary mode stops newline translation, so
    // each test controls its line endings byte for byte.
    void WriteRaw(std::string_view aBytes) const
    {
        std::ofstream out(path_, std::ios::binary);
        out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    }

    // Returns the file's bytes unchanged; if the file cannot be opened the stream reads nothing
    // and the result is empty.
    std::string ReadRaw() const
    {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
    fs::path path_;
};

// Counts saves, and refuses the rename when asked to.
class CountingOps : public FileSystemOps
{
public:
    // When set, Rename fails with permission_denied and leaves the disk alone, as a save blocked
    // by the system would.
    bool refuseRename = false;
    // Counts every Rename call, refused ones included; one save shows as one rename in
    // WriteStringsSavesOnce.
    int renames = 0;

    // Every call except a refused Rename forwards to real_, so files are really created, written
    // and flushed.
    std::error_code CreateNew(const fs::path &aPath, int &aHandle) override
    {
        return real_.CreateNew(aPath, aHandle);
    }
    std::error_code Write(int aHandle, const char *aData, std::size_t aSize, std::size_t &aWritten) override
    {
        return real_.Write(aHandle, aData, aSize, aWritten);
    }
    std::error_code Flush(int aHandle) override { return real_.Flush(aHandle); }
    std::error_code Close(int aHandle) override { return real_.Close(aHandle); }
    std::error_code Rename(const fs::path &aFrom, const fs::path &aTo) override
    {
        ++renames;
        return refuseRename ? std::make_error_code(std::errc::permission_denied) : real_.Rename(aFrom, aTo);
    }
    std::error_code Remove(const fs::path &aPath) override { return real_.Remove(aPath); }
    std::error_code FlushFolder(const fs::path &aFolder) override { return real_.FlushFolder(aFolder); }

private:
    FileSystemOps &real_ = DefaultFileSystemOps();
};

// Each stored text is the only value in the file and is read by a fresh ProfileFile. One matching
// pair of quotes, double or single, is removed only when the quotes are the first and last
// characters of a value at least two long. A lone quote, mismatched quotes, or a quote after a
// leading space stay as they are, which also shows that values are not trimmed.
TEST_F(ProfileFileTest, StoredValuesReadWithTheEnclosingQuoteRule)
{
    struct Case
    {
        const char *stored;
        const char *expected;
    };
    const Case cases[] = {
        {"\"US Dollar\"", "US Dollar"},
        {"'US Dollar'", "US Dollar"},
        {"\"mismatched'", "\"mismatched'"},
        {"'mismatched\"", "'mismatched\""},
        {"\"", "\""},
        {"'", "'"},
        {"\"\"", ""},
        {"\"\"twice\"\"", "\"twice\""},
        {"\"inner\" and \"outer\"", "inner\" and \"outer"},
        {"\"opening only", "\"opening only"},
        {"closing only\"", "closing only\""},
        {" \"space before\"", " \"space before\""},
        {"a=b=c", "a=b=c"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        WriteRaw(std::string("[General]\r\nValue=") + c.stored + "\r\n");
        // The default differs from every expected result, so each row proves the key was found,
        // even the empty value in the last row.
        EXPECT_EQ(ProfileFile(path_).ReadString("General", "Value", "default"), c.expected);
    }
}

// Reads are cut at 2047 characters; the rows below show how that limit is counted and when it
// applies.
TEST_F(ProfileFileTest, LongValueReadsAsItsFirst2047Characters)
{
    const std::string ascii(3000, 'a');
    std::string accented;
    for (int i = 0; i < 3000; ++i)
        accented += "\xC3\xA9"; // é, two bytes each
    WriteRaw("[General]\r\nAscii=" + ascii + "\r\nQuoted=\"" + ascii + "\"\r\nAccented=" + accented + "\r\n");
    ProfileFile file(path_);
    EXPECT_EQ(file.ReadString("General", "Ascii", ""), ascii.substr(0, 2047));
    // Cutting first would leave an opening quote with no closing one, so the quotes must be
    // removed before the 2047-character limit applies.
    EXPECT_EQ(file.ReadString("General", "Quoted", ""), ascii.substr(0, 2047));
    // 2047 characters of two bytes each is 4094 bytes, so the limit counts UTF-8 characters, not
    // bytes.
    EXPECT_EQ(file.ReadString("General", "Accented", ""), accented.substr(0, 2 * 2047));

    // The limit is on reading only: the whole value stays in the file.
    file.WriteString("General", "Written", ascii);
    EXPECT_EQ(file.ReadString("General", "Written", ""), ascii.substr(0, 2047));
    EXPECT_NE(ReadRaw().find("Written=" + ascii + "\r\n"), std::string::npos);
}

// Names match after trimming and regardless of case. A rewrite keeps the header and key spelling
// already in the file but drops the key's surrounding spaces, as the expected bytes show.
TEST_F(ProfileFileTest, SectionAndKeyNamesIgnoreLetterCaseAndSurroundingSpace)
{
    WriteRaw("[GeNeRaL]\r\n  LastPortfolio  =Growth\r\n");
    ProfileFile file(path_);
    EXPECT_EQ(file.ReadString("general", "LASTPORTFOLIO", ""), "Growth");
    EXPECT_TRUE(file.SectionExists("GENERAL"));
    EXPECT_TRUE(file.ValueExists("general", "lastportfolio"));
    // A prefix of a key does not match; names are compared whole.
    EXPECT_FALSE(file.ValueExists("general", "Last"));

    file.WriteString("GENERAL", "lastportfolio", "Income");
    EXPECT_EQ(ReadRaw(), "[GeNeRaL]\r\nLastPortfolio=Income\r\n");
}

// Lines before the first section, comment lines and lines without '=' are skipped on read but kept
// on rewrite. The byte order mark stays in front and every line ends in CRLF after the save. The
// new key goes after the section's last non-blank line, which here is the stray line, and before
// the blank line.
TEST_F(ProfileFileTest, ToleratesByteOrderMarkLineFeedsAndStrayLinesAndKeepsThemOnWrite)
{
    WriteRaw("\xEF\xBB\xBF"
             "Orphan=before any section\n"
             "; a comment=with an equals sign\n"
             "\n"
             "[First]\n"
             "A=1\n"
             "a line without equals\n"
             "\n"
             "[Second]\r\n"
             "B=2\r\n");
    ProfileFile file(path_);
    // A key before any section cannot be reached, not even with an empty section name.
    EXPECT_FALSE(file.ValueExists("", "Orphan"));
    EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"First", "Second"}));
    // The stray line holds no '=' and the comment line starts with ';', so A is the only key
    // listed.
    EXPECT_EQ(file.ReadSection("First"), std::vector<std::string>{"A"});
    EXPECT_EQ(file.ReadInteger("Second", "B", 0), 2);

    file.WriteString("First", "C", "3");
    EXPECT_EQ(ReadRaw(), "\xEF\xBB\xBF"
                         "Orphan=before any section\r\n"
                         "; a comment=with an equals sign\r\n"
                         "\r\n"
                         "[First]\r\n"
                         "A=1\r\n"
                         "a line without equals\r\n"
                         "C=3\r\n"
                         "\r\n"
                         "[Second]\r\n"
                         "B=2\r\n");
}

TEST_F(ProfileFileTest, LinesEndWithCrLfOrCrAlike)
{
    // CRLF, LF and a lone CR each end a line. The trailing "C=" is still a key with an empty
    // value, and the blank line between sections is ignored.
    for (const char *end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(end));
        const std::string e = end;
        WriteRaw("[First]" + e + "A=1" + e + e + "[Second]" + e + "B=two" + e + "C=" + e);
        ProfileFile file(path_);
        EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"First", "Second"}));
        EXPECT_EQ(file.ReadInteger("First", "A", 0), 1);
        EXPECT_EQ(file.ReadString("Second", "B", ""), "two");
        EXPECT_EQ(file.ReadSection("Second"), (std::vector<std::string>{"B", "C"}));
    }
    // Mixed in one file, as a file edited on two systems is.
    WriteRaw("[S]\rA=1\nB=2\r\nC=3\r\r\nD=4");
    ProfileFile file(path_);
    EXPECT_EQ(file.ReadSection("S"), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(file.ReadString("S", "C", ""), "3");
}

TEST_F(ProfileFileTest, WritesKeepFileOrderAndAppendNewSections)
{
    WriteRaw("[B]\r\nx=1\r\ny=2\r\n\r\n[A]\r\nz=3\r\n");
    ProfileFile file(path_);
    file.WriteString("B", "Y", "20");  // replaced where it stands, its spelling kept
    file.WriteString("B", "w", "new"); // added at the end of its section, before the blank line
    file.WriteString("C", "k", "v");   // a new section goes last
    EXPECT_EQ(ReadRaw(), "[B]\r\nx=1\r\ny=20\r\nw=new\r\n\r\n[A]\r\nz=3\r\n[C]\r\nk=v\r\n");
    // ReadSections lists sections in file order, not sorted, with new sections last.
    EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"B", "A", "C"}));
    // The lowercase name finds [B], and its keys come back in file order.
    EXPECT_EQ(file.ReadSection("b"), (std::vector<std::string>{"x", "y", "w"}));
    EXPECT_TRUE(file.ReadSection("missing").empty());
}

// Later copies of a key, and a later section of the same name in any case, do not hide the first.
// Yet "other", found only in the repeated [s], still reads as 4, and ReadSection and ReadSections
// merge the copies without duplicates.
TEST_F(ProfileFileTest, FirstOccurrenceOfRepeatedSectionOrKeyCounts)
{
    WriteRaw("[S]\r\nk=first\r\nk=second\r\n[T]\r\n[s]\r\nk=third\r\nother=4\r\n");
    ProfileFile file(path_);
    EXPECT_EQ(file.ReadString("S", "k", ""), "first");
    EXPECT_EQ(file.ReadInteger("S", "other", 0), 4);
    EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"S", "T"}));
    EXPECT_EQ(file.ReadSection("S"), (std::vector<std::string>{"k", "other"}));

    // DeleteKey removes that key from every copy of the section, so no later copy can surface once
    // the first is gone.
    file.DeleteKey("S", "K");
    EXPECT_FALSE(file.ValueExists("S", "k"));
    EXPECT_EQ(ReadRaw(), "[S]\r\n[T]\r\n[s]\r\nother=4\r\n");
}

// EraseSection matches the name regardless of case. It removes the header, the section's keys and
// its trailing blank line, as the expected bytes show.
TEST_F(ProfileFileTest, DeleteKeyAndEraseSection)
{
    WriteRaw("[Keep]\r\na=1\r\n[FilterHigh yield]\r\nHint=h\r\nCode=c\r\n\r\n[Keep2]\r\nb=2\r\nc=3\r\n");
    ProfileFile file(path_);
    file.EraseSection("filterhigh YIELD");
    EXPECT_FALSE(file.SectionExists("FilterHigh yield"));
    EXPECT_FALSE(file.ValueExists("FilterHigh yield", "Hint"));
    file.DeleteKey("Keep2", "b");
    EXPECT_EQ(ReadRaw(), "[Keep]\r\na=1\r\n[Keep2]\r\nc=3\r\n");
    EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"Keep", "Keep2"}));
}

// A removal that finds nothing saves nothing, so a missing file stays missing.
TEST_F(ProfileFileTest, RemovingWhatIsAbsentDoesNotCreateTheFile)
{
    ProfileFile file(path_);
    file.DeleteKey("General", "Nothing");
    file.EraseSection("Nothing");
    EXPECT_FALSE(fs::exists(path_));
}

// A missing file is not an error: every read gives its default, and the first write creates the
// file with a single section. Booleans are written as 0 or 1.
TEST_F(ProfileFileTest, MissingFileReadsAsEmptyAndIsCreatedByFirstWrite)
{
    ProfileFile file(path_);
    EXPECT_TRUE(file.ReadSections().empty());
    EXPECT_EQ(file.ReadString("General", "Email", "none"), "none");
    EXPECT_EQ(file.ReadInteger("General", "StartWith", 7), 7);
    EXPECT_TRUE(file.ReadBool("General", "CheckVersion", true));
    EXPECT_EQ(file.ReadFloat("General", "TaxDeduction", 25.0), 25.0);
    EXPECT_FALSE(fs::exists(path_));

    file.WriteBool("General", "CheckVersion", false);
    EXPECT_EQ(ReadRaw(), "[General]\r\nCheckVersion=0\r\n");
}

// Each write and removal is saved before it returns: a second ProfileFile opened right after sees
// it.
TEST_F(ProfileFileTest, EveryWriteIsOnDiskAtOnce)
{
    ProfileFile writer(path_);
    writer.WriteString("General", "LastPortfolio", "Growth");
    EXPECT_EQ(ProfileFile(path_).ReadString("General", "LastPortfolio", ""), "Growth");
    writer.WriteInteger("General", "StartWith", 3);
    EXPECT_EQ(ProfileFile(path_).ReadInteger("General", "StartWith", 0), 3);
    writer.DeleteKey("General", "LastPortfolio");
    EXPECT_FALSE(ProfileFile(path_).ValueExists("General", "LastPortfolio"));
    writer.EraseSection("General");
    EXPECT_FALSE(ProfileFile(path_).SectionExists("General"));
}

// A ProfileFile reads the file when constructed and answers from memory afterwards, so a change
// made by another writer shows only after Reload.
TEST_F(ProfileFileTest, ChangesByAnotherWriterAreSeenAfterReload)
{
    ProfileFile reader(path_);
    ProfileFile(path_).WriteString("General", "Email", "a@b.c");
    EXPECT_FALSE(reader.ValueExists("General", "Email"));
    reader.Reload();
    EXPECT_EQ(reader.ReadString("General", "Email", ""), "a@b.c");
}

// ReadInteger accepts surrounding spaces, an optional minus sign and decimal digits that fit an
// int. A plus sign, hex, a fraction, trailing letters, empty text or an overflow give the default.
// In these rows ReadBool gives false for 0 and true for any other valid integer. The quoted "0" is
// unquoted before it is parsed.
TEST_F(ProfileFileTest, IntegerAndBooleanTexts)
{
    struct Case
    {
        const char *stored;
        int integer; // read with default -1
        bool flag;   // read with default true
    };
    const Case cases[] = {
        {"42", 42, true},
        {"-7", -7, true},
        {"0", 0, false},
        {" 12 ", 12, true},
        {"2147483647", 2147483647, true},
        {"99999999999", -1, true},
        {"12abc", -1, true},
        {"+5", -1, true},
        {"0x10", -1, true},
        {"", -1, true},
        {"yes", -1, true},
        {"1.5", -1, true},
        {"\"0\"", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        WriteRaw(std::string("[S]\r\nk=") + c.stored + "\r\n");
        const ProfileFile file(path_);
        EXPECT_EQ(file.ReadInteger("S", "k", -1), c.integer);
        EXPECT_EQ(file.ReadBool("S", "k", true), c.flag);
    }
    // A bad text gives the default, whichever it is.
    WriteRaw("[S]\r\nk=yes\r\n");
    EXPECT_FALSE(ProfileFile(path_).ReadBool("S", "k", false));

    ProfileFile file(path_);
    file.WriteBool("S", "on", true);
    file.WriteBool("S", "off", false);
    file.WriteInteger("S", "negative", -120);
    // New keys are appended in call order after the existing k, and booleans are written as 1 and
    // 0.
    EXPECT_EQ(ReadRaw(), "[S]\r\nk=yes\r\non=1\r\noff=0\r\nnegative=-120\r\n");
}

// The rows show at most 15 significant digits and no trailing zeros. E notation, without a plus
// sign or leading exponent zeros, is used for 1E-5 and for numbers needing more than 15 integer
// digits. The 16-digit value rounds to 1.23456789012346E15 and so reads back as 1234567890123460.
TEST_F(ProfileFileTest, FloatsAreWrittenInGeneralFormatAndReadBack)
{
    struct Case
    {
        double value;
        const char *text;
        double readBack; // beyond 15 significant digits the rest is lost
    };
    const Case cases[] = {
        {0.1, "0.1", 0.1},
        {45123.75, "45123.75", 45123.75},
        {45123.5, "45123.5", 45123.5},
        {25.0, "25", 25.0},
        {-2.5, "-2.5", -2.5},
        {0.0001, "0.0001", 0.0001},
        {1e-5, "1E-5", 1e-5},
        {1.5e20, "1.5E20", 1.5e20},
        {123456789012345.0, "123456789012345", 123456789012345.0},
        {1.0 / 3.0, "0.333333333333333", 0.333333333333333},
        {1234567890123456.0, "1.23456789012346E15", 1234567890123460.0},
    };
    ProfileFile file(path_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        file.WriteFloat("S", "f", c.value);
        EXPECT_EQ(ProfileFile(path_).ReadString("S", "f", ""), c.text);
        // Fresh ProfileFile objects read from disk, so the value checked is the written text, not
        // what file holds in memory.
        EXPECT_EQ(ProfileFile(path_).ReadFloat("S", "f", -1), c.readBack);
    }
    // Infinity is refused when written; the reader also rejects "inf", as
    // BadFloatTextGivesTheDefault shows.
    EXPECT_THROW(file.WriteFloat("S", "f", std::numeric_limits<double>::infinity()), std::invalid_argument);
}

// ReadFloat needs a whole decimal number with '.' as separator. A comma, a second point, nan, inf,
// empty text or trailing characters give the default.
TEST_F(ProfileFileTest, BadFloatTextGivesTheDefault)
{
    for (const char *stored : {"", "abc", "1,5", "1.5.2", "nan", "inf", "12%"}) {
        SCOPED_TRACE(stored);
        WriteRaw(std::string("[S]\r\nf=") + stored + "\r\n");
        EXPECT_EQ(ProfileFile(path_).ReadFloat("S", "f", 7.5), 7.5);
    }
}

// A Date is written as a day count in which 0 is 1899-12-30, so 2024-02-29 is stored as "45351". A
// DateTime keeps the time of day as a fraction of a day.
TEST_F(ProfileFileTest, DatesAreStoredAsDaysSince1899)
{
    ProfileFile file(path_);
    const Date leapDay = DateFromCivil(2024, 2, 29);
    file.WriteDate("General", "LastERDate", leapDay);
    EXPECT_EQ(file.ReadString("General", "LastERDate", ""), "45351");
    EXPECT_EQ(ProfileFile(path_).ReadDate("General", "LastERDate", Date{}), leapDay);

    // The round trip must return exactly the DateTime written, including its smallest part past
    // noon.
    const DateTime noonAndABit = MakeDateTime(DateFromCivil(2023, 7, 14), 12, 0, 0, 1);
    file.WriteDateTime("General", "LastDivCalc", noonAndABit);
    EXPECT_EQ(ProfileFile(path_).ReadDateTime("General", "LastDivCalc", DateTime{}), noonAndABit);

    struct Case
    {
        const char *stored;
        Date date;
    };
    const Date fallback = DateFromCivil(2000, 1, 1);
    // ReadDate drops any fraction, counts negative numbers back before 1899-12-30, and gives the
    // default for numbers out of range and for text that is not a number.
    const Case cases[] = {
        {"0", DateFromCivil(1899, 12, 30)},
        {"45121.75", DateFromCivil(2023, 7, 14)},
        {"-1", DateFromCivil(1899, 12, 29)},
        {"1E300", fallback},
        {"-1E300", fallback},
        {"soon", fallback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        WriteRaw(std::string("[General]\r\nd=") + c.stored + "\r\n");
        EXPECT_EQ(ProfileFile(path_).ReadDate("General", "d", fallback), c.date);
    }
    // 0.75 of a day is 18 hours, so ReadDateTime gives 18:00 on the day that ReadDate gave alone.
    WriteRaw("[General]\r\nd=45121.75\r\n");
    EXPECT_EQ(ProfileFile(path_).ReadDateTime("General", "d", DateTime{}),
              MakeDateTime(DateFromCivil(2023, 7, 14), 18));
}

// Whatever form WriteString stores, it must read back unchanged despite the quote removal on read:
// "\"quoted\"" or "''" stored bare would lose their quotes, and " padded " keeps its spaces.
TEST_F(ProfileFileTest, WrittenStringsReadBackExactly)
{
    const char *values[] = {
        "plain",    "\"quoted\"", "'single'",        "\"",          "\"\"", "''", "\"mixed'", "a=b; c",
        " padded ", "",           "[not a section]", "\"A\",\"B\"",
    };
    ProfileFile file(path_);
    for (const char *value : values) {
        SCOPED_TRACE(value);
        file.WriteString("S", "v", value);
        EXPECT_EQ(ProfileFile(path_).ReadString("S", "v", "default"), value);
    }
}

// Texts that would break the line structure are refused with invalid_argument before anything is
// saved: line breaks in values, '=' or '[' in keys, blank keys, and ']' in or an empty section
// name. WriteStrings rejects the whole batch, so its valid first pair is not written and the file
// never appears.
TEST_F(ProfileFileTest, NamesAndValuesALineCannotHoldAreRefused)
{
    ProfileFile file(path_);
    EXPECT_THROW(file.WriteString("S", "k", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(file.WriteString("S", "k", "cr\r"), std::invalid_argument);
    EXPECT_THROW(file.WriteString("S", "a=b", "v"), std::invalid_argument);
    EXPECT_THROW(file.WriteString("S", " ", "v"), std::invalid_argument);
    EXPECT_THROW(file.WriteString("S", "[k", "v"), std::invalid_argument);
    EXPECT_THROW(file.WriteString("S]", "k", "v"), std::invalid_argument);
    EXPECT_THROW(file.WriteString("", "k", "v"), std::invalid_argument);
    EXPECT_THROW(file.WriteStrings("S", {{"good", "v"}, {"bad", "x\ny"}}), std::invalid_argument);
    EXPECT_FALSE(fs::exists(path_));
}

// Several keys written by WriteStrings go in the given order through a single save, seen as one
// rename.
TEST_F(ProfileFileTest, WriteStringsSavesOnce)
{
    CountingOps ops;
    ProfileFile file(path_, &ops);
    file.WriteStrings("screener2", {{"Count", "2"}, {"Column0", "Symbol,80"}, {"Column1", "Price,60"}});
    EXPECT_EQ(ops.renames, 1);
    EXPECT_EQ(ReadRaw(), "[screener2]\r\nCount=2\r\nColumn0=Symbol,80\r\nColumn1=Price,60\r\n");
}

// A refused rename throws FileWriteError naming the file and the system message.
TEST_F(ProfileFileTest, FailedSaveLeavesFileAndMemoryAsTheyWere)
{
    WriteRaw("[General]\r\nLastPortfolio=Growth\r\n");
    CountingOps ops;
    ProfileFile file(path_, &ops);
    ops.refuseRename = true;
    try {
        file.WriteString("General", "LastPortfolio", "Income");
        FAIL() << "the save did not fail";
    } catch (const FileWriteError &error) {
        EXPECT_STREQ(error.what(), "Cannot save \"Settings.ini\": Permission denied");
    }
    // The failed write did not change memory, so the section still exists, and erasing it needs a
    // save, which fails the same way.
    EXPECT_THROW(file.EraseSection("General"), FileWriteError);
    EXPECT_EQ(file.ReadString("General", "LastPortfolio", ""), "Growth");
    EXPECT_EQ(ReadRaw(), "[General]\r\nLastPortfolio=Growth\r\n");
    // Only Settings.ini remains, so the failed saves left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Recreate empties or creates the file at once, before any write, and the returned ProfileFile has
// no sections.
TEST_F(ProfileFileTest, RecreateStartsTheFileAfresh)
{
    WriteRaw("[screener2]\r\nold=1\r\n[matrix3]\r\nold=2\r\n");
    ProfileFile file = ProfileFile::Recreate(path_);
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_EQ(ReadRaw(), "");
    EXPECT_TRUE(file.ReadSections().empty());
    file.WriteString("screener2", "new", "1");
    EXPECT_EQ(ReadRaw(), "[screener2]\r\nnew=1\r\n");

    // For a file that did not exist it still creates one, with size zero.
    ProfileFile::Recreate(folder_ / "structures.ini");
    EXPECT_EQ(fs::file_size(folder_ / "structures.ini"), 0u);
}

// A path that exists but cannot be read as a file makes the constructor throw FileReadError,
// unlike a missing file, which reads as empty.
TEST_F(ProfileFileTest, UnreadableFileIsAnError)
{
    fs::create_directory(path_);
    try {
        ProfileFile file(path_);
        FAIL() << "the file was read";
    } catch (const FileReadError &error) {
        EXPECT_STREQ(error.what(), "Cannot read \"Settings.ini\": Is a directory");
    }
}

} // namespace
} // namespace perennia
