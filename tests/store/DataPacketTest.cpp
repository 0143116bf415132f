/*
 * Checks DecodePacket and EncodePacket against a set of sample .cds files, against a packet built
 * here with every field type, and against bytes damaged on purpose. Small helpers read a fixture
 * whole, find a column by name, compare field definitions, and turn a decode into the text of its
 * DataPacketError, with an empty string meaning the bytes were accepted. The sample-file suite
 * runs each fixture through decoding, re-encoding, every truncation and random damage. The other
 * tests pin known cell values, the exact bytes the encoder lays out, its limits and refusals, and
 * the wording of the decoder's messages.
 */
#include "DataPacket.h"

#include "Calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>

namespace perennia {
namespace {

// Opens the file in binary mode so that line endings and zero bytes arrive as stored, and throws
// std::runtime_error when it cannot be opened, which fails the calling test with the path in the
// message.
std::string ReadFixture(std::string_view aName)
{
    const std::string path = std::string(PERENNIA_TEST_FIXTURES) + "/cds/" + std::string(aName);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    // The pair of istreambuf_iterators copies every byte up to end of file into the returned
    // string, whitespace included.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the index of the first field whose name matches exactly. It throws instead of returning
// a sentinel, so a missing or renamed column stops the test rather than reading some other
// column's cells.
size_t FieldIndex(const Packet &aPacket, std::string_view aName)
{
    for (size_t i = 0; i < aPacket.fields.size(); ++i) {
        if (aPacket.fields[i].name == aName)
            return i;
    }
    throw std::runtime_error("no field " + std::string(aName));
}

// The ASSERT on the sizes returns only from this helper, so the calling test goes on; the
// per-field loop runs only when both lists are the same length.
void ExpectSameFields(const std::vector<FieldDef> &aActual, const std::vector<FieldDef> &aExpected)
{
    ASSERT_EQ(aActual.size(), aExpected.size());
    for (size_t i = 0; i < aActual.size(); ++i) {
        // Labels any failure inside this iteration with the expected field's name, because the
        // five checks below would otherwise look alike.
        SCOPED_TRACE(aExpected[i].name);
        EXPECT_EQ(aActual[i].name, aExpected[i].name);
        EXPECT_EQ(aActual[i].type, aExpected[i].type);
        EXPECT_EQ(aActual[i].size, aExpected[i].size);
        EXPECT_EQ(aActual[i].kind, aExpected[i].kind);
        EXPECT_EQ(aActual[i].storage, aExpected[i].storage);
    }
}

// The value a decoded cell may hold for its field type.
bool FitsType(const Value &aValue, FieldType aType)
{
    // A null cell fits every field type, Composite included, so the switch below is reached only
    // for non-null values.
    if (IsNull(aValue))
        return true;
    switch (aType) {
    // Id and Integer fields share the int64_t alternative; nothing separates them at the value
    // level.
    case FieldType::Id:
    case FieldType::Integer:
        return std::holds_alternative<int64_t>(aValue);
    case FieldType::Float:
        return std::holds_alternative<double>(aValue);
    case FieldType::Boolean:
        return std::holds_alternative<bool>(aValue);
    case FieldType::String:
        return std::holds_alternative<TextValue>(aValue);
    case FieldType::Date:
        return std::holds_alternative<Date>(aValue);
    case FieldType::Time:
        return std::holds_alternative<TimeOfDay>(aValue);
    case FieldType::DateTime:
        return std::holds_alternative<DateTime>(aValue);
    case FieldType::Blob:
        return std::holds_alternative<Blob>(aValue);
    // No non-null value is accepted for a composite column, so such a column passes only when all
    // of its cells are null.
    case FieldType::Composite:
        return false;
    }
    // Reached only for a FieldType value outside the enumerators listed above.
    return false;
}

// Any exception other than DataPacketError passes through and fails the caller. Callers read an
// empty result as "the decoder accepted these bytes".
std::string DataPacketErrorOf(std::string_view aBytes)
{
    try {
        DecodePacket(aBytes);
    } catch (const DataPacketError &error) {
        return error.what();
    }
    return {};
}

// ---- every sample file ----

struct FixtureCase
{
    const char *file;
    // Number of fields the decoder reports for the file.
    size_t fieldCount;
    // Number of rows after decoding; for files with a change log this counts current versions
    // only, not every logged version.
    size_t currentRows;
    bool storedAsCurrent; // no change log: writing back must give the file's own bytes
};

// Lets gtest print a failing parameter as its file name instead of a dump of the struct's bytes.
std::ostream &operator<<(std::ostream &aStream, const FixtureCase &aCase)
{
    return aStream << aCase.file;
}

// Each entry must match the fixture exactly: a wrong field or row count fails the first ASSERT of
// the decoding test for that file.
const FixtureCase kFixtures[] = {
    {"Products.cds", 4, 8, false},           {"Workers.cds", 6, 10, false},
    {"adtdemo_data.cds", 4, 5, false},       {"country.cds", 5, 18, true},
    {"country_changelog.cds", 5, 18, false}, {"custoly.cds", 14, 30, true},
    {"customer.cds", 13, 55, true},          {"employee.cds", 6, 42, true},
    {"iconData.cds", 5, 8, false},           {"industry.cds", 3, 7, true},
    {"orders.cds", 21, 205, true},           {"parts.cds", 7, 59, true},
    {"reservat.cds", 11, 100, true},         {"vendors.cds", 11, 23, true},
};

class CdsFixtureTest : public ::testing::TestWithParam<FixtureCase>
{};

// Besides the counts, every column must come back Stored with a non-zero stored type word, and
// every cell must hold the alternative FitsType allows for its column.
TEST_P(CdsFixtureTest, DecodesCurrentRowsWithValuesOfTheFieldTypes)
{
    const Packet packet = DecodePacket(ReadFixture(GetParam().file));
    ASSERT_EQ(packet.fields.size(), GetParam().fieldCount);
    ASSERT_EQ(packet.rows.size(), GetParam().currentRows);
    for (const FieldDef &field : packet.fields) {
        EXPECT_EQ(field.kind, FieldKind::Stored);
        EXPECT_NE(field.storage.typeWord, 0) << field.name;
    }
    for (size_t r = 0; r < packet.rows.size(); ++r) {
        // Asserted per row before the inner loop indexes the row by column, so a short row cannot
        // be read past its end.
        ASSERT_EQ(packet.rows[r].size(), packet.fields.size());
        for (size_t c = 0; c < packet.fields.size(); ++c) {
            EXPECT_TRUE(FitsType(packet.rows[r][c], packet.fields[c].type))
                << "row " << r << " field " << packet.fields[c].name;
        }
    }
}

// The second decode is compared with the first, not with the file, because files that carry a
// change log are written back in a different form. Only files marked storedAsCurrent must come
// back byte for byte.
TEST_P(CdsFixtureTest, RoundTripsThroughEncode)
{
    const std::string original = ReadFixture(GetParam().file);
    const Packet packet = DecodePacket(original);
    const std::string encoded = EncodePacket(packet);
    const Packet again = DecodePacket(encoded);

    ExpectSameFields(again.fields, packet.fields);
    EXPECT_EQ(again.rows, packet.rows);
    EXPECT_EQ(again.autoIncValue, packet.autoIncValue);
    EXPECT_EQ(again.properties, packet.properties);
    // Encoding must be stable: encoding the packet decoded from the encoder's own output gives the
    // same bytes again.
    EXPECT_EQ(EncodePacket(again), encoded);
    if (GetParam().storedAsCurrent) {
        // A plain boolean check reports only the short message, where EXPECT_EQ would print both
        // whole binary files.
        EXPECT_TRUE(encoded == original) << "written form differs from the file";
    }
}

// Every length of the file, except that the middle of files over 5 KB is sampled: cuts there meet the same
// kinds of values as the lengths checked in full, and checking them all costs the square of the size.
TEST_P(CdsFixtureTest, EveryTruncationThrows)
{
    const std::string bytes = ReadFixture(GetParam().file);
    // With a 10000-byte file, lengths 0 to 4095 are all checked, and so are 8976 to 9999 (8976 +
    // 1024 is no longer below 10000); in between only multiples of 61 run, the first being 4148.
    constexpr size_t kEveryLengthHead = 4096;
    constexpr size_t kEveryLengthTail = 1024;
    // The loop stops below bytes.size(), so the full file is never tried here, and length 0 checks
    // the empty input.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const bool sampled = length >= kEveryLengthHead && length + kEveryLengthTail < bytes.size();
        if (sampled && length % 61 != 0)
            continue;
        const std::string message = DataPacketErrorOf(std::string_view(bytes).substr(0, length));
        // ASSERT stops at the first accepted prefix, giving its length rather than a flood of
        // failures for all longer ones.
        ASSERT_FALSE(message.empty()) << "prefix of " << length << " bytes was accepted";
    }
}

// Bytes changed at random must give either a packet or a DataPacketError; anything else (another exception,
// a sanitizer report, a crash) fails the test.
TEST_P(CdsFixtureTest, RandomCorruptionIsRejectedOrDecoded)
{
    const std::string bytes = ReadFixture(GetParam().file);
    // Seeding with the file's size gives each fixture the same sequence of damage on every run, so
    // a failure reproduces.
    std::mt19937 random(static_cast<uint32_t>(bytes.size()));
    std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> byteValue(0, 255);
    std::uniform_int_distribution<int> changeCount(1, 6);
    // Half of the changes land in the column definitions, where a single byte moves everything after it.
    const size_t metadataEnd = std::min<size_t>(bytes.size(), 24 + 64 * GetParam().fieldCount);
    // Starting at 4 leaves the first four bytes alone; the damaged-file test shows that changing
    // them gives "not a dataset file", so these rounds get past that check to the column
    // definitions.
    std::uniform_int_distribution<size_t> metadataPosition(4, metadataEnd - 1);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        const int changes = changeCount(random);
        for (int i = 0; i < changes; ++i) {
            // Even rounds damage any byte of the file; odd rounds stay within the estimated column
            // definitions.
            const size_t at = round % 2 == 0 ? position(random) : metadataPosition(random);
            damaged[at] = static_cast<char>(byteValue(random));
        }
        try {
            const Packet packet = DecodePacket(damaged);
            // A damaged file that does decode must also encode, or be refused with
            // DataPacketError, so values the decoder lets through cannot trip up the writer.
            EncodePacket(packet);
        } catch (const DataPacketError &) {
        }
    }
}

// gtest parameter names may hold only letters, digits and underscores, so the extension is cut at
// the first dot; "country_changelog.cds" becomes "country_changelog".
INSTANTIATE_TEST_SUITE_P(SampleFiles, CdsFixtureTest, ::testing::ValuesIn(kFixtures), [](const auto &aInfo) {
    std::string name = aInfo.param.file;
    name = name.substr(0, name.find('.'));
    return name;
});

// ---- facts of particular sample files ----

TEST(CdsRowFacts, ProductsResolvesTheChangeLogToCodesTenToSeventeen)
{
    // The change log must resolve to exactly the eight current rows, and the next auto-increment
    // value, 18, is one past the highest Code.
    const Packet packet = DecodePacket(ReadFixture("Products.cds"));
    const size_t code = FieldIndex(packet, "Code");
    EXPECT_EQ(packet.fields[code].type, FieldType::Id);
    EXPECT_EQ(packet.autoIncValue, 18);
    EXPECT_TRUE(packet.properties.empty());
    ASSERT_EQ(packet.rows.size(), 8u);
    for (size_t r = 0; r < packet.rows.size(); ++r)
        EXPECT_EQ(packet.rows[r][code], Value{static_cast<int64_t>(10 + r)});
    // Codes 10 and 13 were modified: the current versions carry the last edit.
    EXPECT_EQ(packet.rows[0][FieldIndex(packet, "MinimalStock")], Value{int64_t{1000}});
    EXPECT_EQ(packet.rows[3][FieldIndex(packet, "MinimalStock")], Value{int64_t{600}});
}

// Each pair sums to the file's row count in kFixtures (6 + 4 = 10, 16 + 7 = 23), so neither column
// holds a null.
TEST(CdsRowFacts, BooleanCounts)
{
    const struct
    {
        const char *file;
        const char *field;
        int trueCount;
        int falseCount;
    } kCases[] = {
        {"Workers.cds", "Senior", 6, 4},
        {"vendors.cds", "Preferred", 16, 7},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.file);
        const Packet packet = DecodePacket(ReadFixture(testCase.file));
        const size_t field = FieldIndex(packet, testCase.field);
        EXPECT_EQ(packet.fields[field].type, FieldType::Boolean);
        // A null cell compares equal to neither Value{true} nor Value{false}, so it would count
        // for neither side.
        const auto count = [&](bool aFlag) {
            return std::count_if(packet.rows.begin(), packet.rows.end(),
                                 [&](const auto &aRow) { return aRow[field] == Value{aFlag}; });
        };
        EXPECT_EQ(count(true), testCase.trueCount);
        EXPECT_EQ(count(false), testCase.falseCount);
    }
}

// Pairs of cases read the same cell as a raw number and through Calendar: 62734953600000 ms is
// 726099 × 86400000, and 726099 is the day number of 1988-12-28; Date{728993} is 1996-11-30. Day 1
// is 0001-01-01, and a date-time counts milliseconds on the same day scale.
TEST(CdsRowFacts, DatesAndDateTimesOfFirstRows)
{
    const struct
    {
        const char *file;
        const char *field;
        Value expected;
    } kCases[] = {
        {"employee.cds", "HireDate", DateTime{62734953600000}},
        {"employee.cds", "HireDate", MakeDateTime(DateFromCivil(1988, 12, 28))},
        {"customer.cds", "LastInvoiceDate", MakeDateTime(DateFromCivil(1995, 2, 2), 1, 5, 3)},
        {"reservat.cds", "Card_Exp", Date{728993}},
        {"reservat.cds", "Card_Exp", DateFromCivil(1996, 11, 30)},
        {"orders.cds", "SaleDate", MakeDateTime(DateFromCivil(1988, 4, 12))},
        {"orders.cds", "ShipDate", MakeDateTime(DateFromCivil(1988, 5, 3), 12)},
        {"Workers.cds", "HireDate", DateFromCivil(2000, 5, 24)},
    };
    // Each case decodes its file again, so one case failing to decode does not hide the others.
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(std::string(testCase.file) + " " + testCase.field);
        const Packet packet = DecodePacket(ReadFixture(testCase.file));
        ASSERT_FALSE(packet.rows.empty());
        EXPECT_EQ(packet.rows[0][FieldIndex(packet, testCase.field)], testCase.expected);
    }
}

// Of reservat's 100 rows, 18 have a null Paid; orders has 205 rows of 21 fields, 4305 cells, of
// which 1832 are null.
TEST(CdsRowFacts, NullCells)
{
    const Packet reservat = DecodePacket(ReadFixture("reservat.cds"));
    const size_t paid = FieldIndex(reservat, "Paid");
    EXPECT_EQ(std::count_if(reservat.rows.begin(), reservat.rows.end(),
                            [&](const auto &aRow) { return IsNull(aRow[paid]); }),
              18);
    // ResNo must decode as an Id field, not as a plain integer.
    EXPECT_EQ(reservat.fields[FieldIndex(reservat, "ResNo")].type, FieldType::Id);

    const Packet orders = DecodePacket(ReadFixture("orders.cds"));
    size_t nulls = 0;
    for (const auto &row : orders.rows)
        nulls += static_cast<size_t>(std::count_if(row.begin(), row.end(), IsNull));
    EXPECT_EQ(nulls, 1832u);
}

TEST(CdsRowFacts, PartsFirstRow)
{
    const Packet packet = DecodePacket(ReadFixture("parts.cds"));
    ASSERT_FALSE(packet.rows.empty());
    const auto &row = packet.rows[0];
    // PartNo comes back as the double 900.0, so this column is a float field even though it holds
    // whole numbers.
    EXPECT_EQ(row[FieldIndex(packet, "PartNo")], Value{900.0});
    EXPECT_EQ(row[FieldIndex(packet, "Description")], Value{std::string("Dive kayak")});
    EXPECT_EQ(row[FieldIndex(packet, "Cost")], Value{1356.75});
    // The declared size of a text field is kept as read from the file.
    EXPECT_EQ(packet.fields[FieldIndex(packet, "Description")].size, 30);
}

// The Icon and SearchTerms blobs of the current rows must be filled from earlier versions in the
// change log, not left null.
TEST(CdsRowFacts, IconDataResolvesUnchangedBlobsThroughTheChangeLog)
{
    const Packet packet = DecodePacket(ReadFixture("iconData.cds"));
    const size_t id = FieldIndex(packet, "ID");
    const size_t description = FieldIndex(packet, "Description");
    const size_t terms = FieldIndex(packet, "SearchTerms");
    const size_t icon = FieldIndex(packet, "Icon");
    ASSERT_EQ(packet.rows.size(), 8u);
    for (const auto &row : packet.rows) {
        // FormatValue of the description labels each row's failures with readable text.
        SCOPED_TRACE(FormatValue(row[description]));
        EXPECT_TRUE(IsNull(row[id])); // never assigned in any version
        ASSERT_TRUE(std::holds_alternative<Blob>(row[terms]));
        ASSERT_TRUE(std::holds_alternative<Blob>(row[icon]));
        // Every icon begins with the four-byte PNG signature, so the blob is read from its true
        // start, with no length bytes left in front.
        EXPECT_EQ(std::get<Blob>(row[icon]).bytes.View().substr(0, 4), "\x89PNG");
    }
    // Both rows were edited several times without touching the search terms: the text comes from the first
    // version, three and seven edits back.
    const auto termsOf = [&](std::string_view aDescription) {
        for (const auto &row : packet.rows) {
            if (row[description] == Value{std::string(aDescription)})
                return std::get<Blob>(row[terms]).bytes.Str();
        }
        return std::string("(missing)");
    };
    // The CR LF pairs inside the blob survive decoding byte for byte.
    EXPECT_EQ(termsOf("Date & Time").substr(0, 16), "Clock\r\nDate\r\nTim");
    EXPECT_EQ(termsOf("Printers").substr(0, 18), "Printers\r\nPrinting");
}

// Both files hold the same table; the one with a change log differs only in one edit to
// Nicaragua's Area.
TEST(CdsRowFacts, CountryChangeLogKeepsOnlyTheNicaraguaEdit)
{
    const Packet plain = DecodePacket(ReadFixture("country.cds"));
    const Packet logged = DecodePacket(ReadFixture("country_changelog.cds"));
    ExpectSameFields(logged.fields, plain.fields);
    EXPECT_EQ(logged.properties, plain.properties);

    // The plain rows are copied so that the expected table can be edited in place, leaving plain
    // untouched.
    auto expected = plain.rows;
    const size_t name = FieldIndex(plain, "Name");
    const auto nicaragua = std::find_if(expected.begin(), expected.end(), [&](const auto &aRow) {
        return aRow[name] == Value{std::string("Nicaragua")};
    });
    ASSERT_NE(nicaragua, expected.end());
    // Checked before the edit, so the test fails if the plain file does not hold 139000.0, rather
    // than passing by overwriting an unexpected value.
    EXPECT_EQ((*nicaragua)[FieldIndex(plain, "Area")], Value{139000.0});
    (*nicaragua)[FieldIndex(plain, "Area")] = 139001.0;
    // Edited rows keep their place, so even the order matches.
    EXPECT_EQ(logged.rows, expected);
}

// A composite column keeps its stored type and size words but decodes to null in every row.
TEST(CdsRowFacts, CompositeColumnCarriesNoValue)
{
    const std::string bytes = ReadFixture("adtdemo_data.cds");
    const Packet packet = DecodePacket(bytes);
    const size_t name = FieldIndex(packet, "Name");
    EXPECT_EQ(packet.fields[name].type, FieldType::Composite);
    EXPECT_EQ(packet.fields[name].storage.typeWord, 0x010C);
    EXPECT_EQ(packet.fields[name].storage.sizeWord, 2);
    for (const auto &row : packet.rows)
        EXPECT_TRUE(IsNull(row[name]));
    ASSERT_EQ(packet.rows.size(), 5u);
    // Windows-1252 0xF9 in the file.
    EXPECT_EQ(packet.rows[0][FieldIndex(packet, "LastName")], Value{std::string("Cant\xC3\xB9")});
    EXPECT_EQ(packet.rows[0][FieldIndex(packet, "FirstName")], Value{std::string("Marco")});

    const std::string encoded = EncodePacket(packet);
    ASSERT_GE(encoded.size(), 8u);
    // Bytes 4 to 7 hold the number the damaged-file test reports as the version: the layout test
    // below gets 1 there, while this packet, with a composite column, is written with 2.
    EXPECT_EQ(encoded.substr(4, 4), std::string("\x02\x00\x00\x00", 4));
}

// ---- our own layout ----

FieldDef TimeField(std::string aName)
{
    FieldDef field;
    field.name = std::move(aName);
    field.type = FieldType::Time;
    return field;
}

// Pairs a packet to be written with what decoding it must give back.
struct OwnPacket
{
    Packet packet;
    // The rows as decoded: one value fewer per row, because the computed value is never written.
    std::vector<FieldDef> storedFields; // what a decoder gives back: the computed field is gone
    std::vector<std::vector<Value>> storedRows;
};

const std::string kHebrew
    = "\xD7\xA1\xD7\x95\xD7\x93\xD7\x94\xD7\xA1\xD7\x98\xD7\xA8\xD7\x99\xD7\x9D"; // סודהסטרים

// Eleven fields, the last one computed. The first row leaves Name, Price and Notes null; the
// second has only Total null and holds edge values: the largest 32-bit integer, day 1, the first
// instant of day 1, midnight, an empty blob, and Notes filling all 200 characters.
OwnPacket MakeAllTypesPacket()
{
    OwnPacket own;
    own.packet.fields = {IdField(),
                         StringField("Name", 100),
                         IntegerField("Count"),
                         FloatField("Price"),
                         DateField("Day"),
                         DateTimeField("Stamp"),
                         TimeField("At"),
                         BooleanField("Active"),
                         BlobField("Data"),
                         StringField("Notes", 200),
                         FloatField("Total", {}, FieldKind::Computed)};
    own.packet.rows = {
        {int64_t{1},
         {},
         int64_t{-7},
         {},
         Date{728993},
         DateTime{62734953600000},
         TimeOfDay{45296789},
         false,
         Blob{std::string("\x00\x01\xFFraw", 6)},
         {},
         3.5},
        {int64_t{2},
         kHebrew,
         int64_t{2147483647},
         -0.25,
         Date{1},
         DateTime{86400000},
         TimeOfDay{0},
         true,
         Blob{},
         std::string(200, 'n'),
         {}},
    };
    // One past the highest ID in the rows, which is 2.
    own.packet.autoIncValue = 3;

    // Every field except the computed one is kept, in the same order.
    for (FieldDef field : own.packet.fields) {
        if (field.kind != FieldKind::Computed)
            own.storedFields.push_back(std::move(field));
    }
    for (auto row : own.packet.rows) {
        // Dropping the last value works only because the computed field is the last column.
        row.pop_back();
        own.storedRows.push_back(std::move(row));
    }
    return own;
}

TEST(OwnLayout, AllFieldTypesRoundTrip)
{
    // The decoded packet is compared with the stored copies, not with own.packet, because the
    // computed column does not survive encoding.
    const OwnPacket own = MakeAllTypesPacket();
    const Packet decoded = DecodePacket(EncodePacket(own.packet));

    ASSERT_EQ(decoded.fields.size(), own.storedFields.size());
    for (size_t i = 0; i < decoded.fields.size(); ++i) {
        SCOPED_TRACE(own.storedFields[i].name);
        EXPECT_EQ(decoded.fields[i].name, own.storedFields[i].name);
        EXPECT_EQ(decoded.fields[i].type, own.storedFields[i].type);
        EXPECT_EQ(decoded.fields[i].size, own.storedFields[i].size);
        // The decoder records a stored layout even for fields written without one, since the
        // encoder chose one for them.
        EXPECT_NE(decoded.fields[i].storage.typeWord, 0);
    }
    EXPECT_EQ(decoded.rows, own.storedRows);
    EXPECT_EQ(decoded.autoIncValue, 3);
    EXPECT_TRUE(decoded.properties.empty());
    // Written again from the layout now stored in the fields, the bytes do not change.
    EXPECT_EQ(EncodePacket(decoded), EncodePacket(own.packet));
}

// Each int becomes one char, so values 0 to 255 give single bytes, and zero bytes can be placed
// where a string literal would end.
std::string Bytes(std::initializer_list<int> aBytes)
{
    std::string bytes;
    for (int byte : aBytes)
        bytes += static_cast<char>(byte);
    return bytes;
}

TEST(OwnLayout, BytesFollowTheLayout)
{
    const std::string encoded = EncodePacket(MakeAllTypesPacket().packet);
    ASSERT_GE(encoded.size(), 24u);
    // The offset of the first record is a little-endian 16-bit value at bytes 22 and 23; for
    // instance 0x2C, 0x01 gives 0x012C = 300.
    const size_t firstRecord
        = static_cast<unsigned char>(encoded[22]) | static_cast<unsigned char>(encoded[23]) << 8;

    // The header must match byte for byte; per the damaged-file test, bytes 12 and 13 hold the
    // column count 10, the eleven fields less the computed one, and bytes 14 to 17 the record
    // count 2.
    EXPECT_EQ(encoded.substr(0, 22),
              Bytes({0x96, 0x19, 0xE0, 0xBD, 1, 0, 0, 0, 24, 0, 0, 0, 10, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

    // Each column: name, size word, type word, attributes, property count, properties; then the dataset
    // properties.
    const std::string sub = Bytes({7}) + "SUBTYPE" + Bytes({2, 0, 0x49, 0});
    const std::string width = Bytes({5}) + "WIDTH" + Bytes({2, 0, 1, 0});
    // Name, declared 100 characters, gets WIDTH 200; Notes, declared 200, gets 0x90, 0x01, that is
    // 400: twice the declared size each time.
    const std::string kMetadata[] = {
        Bytes({2}) + "ID" + Bytes({4, 0, 1, 0, 0x12, 0, 1, 0}) + sub + Bytes({8, 0})
            + std::string("Autoinc\0", 8),
        Bytes({4}) + "Name" + Bytes({1, 0, 0x4A, 0, 0x10, 0, 1, 0}) + width + Bytes({200, 0}),
        Bytes({5}) + "Count" + Bytes({4, 0, 1, 0, 0x10, 0, 0, 0}),
        Bytes({5}) + "Price" + Bytes({8, 0, 4, 0, 0x10, 0, 0, 0}),
        Bytes({3}) + "Day" + Bytes({4, 0, 6, 0, 0x10, 0, 0, 0}),
        Bytes({5}) + "Stamp" + Bytes({8, 0, 8, 0, 0x10, 0, 0, 0}),
        Bytes({2}) + "At" + Bytes({4, 0, 7, 0, 0x10, 0, 0, 0}),
        Bytes({6}) + "Active" + Bytes({2, 0, 3, 0, 0x10, 0, 0, 0}),
        Bytes({4}) + "Data" + Bytes({4, 0, 0x4B, 0, 0x10, 0, 1, 0}) + sub + Bytes({7, 0})
            + std::string("Binary\0", 7),
        Bytes({5}) + "Notes" + Bytes({2, 0, 0x4A, 0, 0x10, 0, 1, 0}) + width + Bytes({0x90, 1}),
        Bytes({1, 0, 12}) + "AUTOINCVALUE" + Bytes({4, 0, 1, 0, 3, 0, 0, 0}), // the dataset properties
    };
    // Column definitions start at 24, the header size the file itself records.
    size_t at = 24;
    for (const std::string &expected : kMetadata) {
        EXPECT_EQ(encoded.substr(at, expected.size()), expected) << "at offset " << at;
        at += expected.size();
    }
    // The records must start exactly where the dataset properties end, with no gap or padding.
    ASSERT_EQ(firstRecord, at);

    // First record: status 0; Name (column 1), Price (3) and Notes (9) null; then the present values.
    const std::string stamp = [] {
        std::string bytes(8, '\0');
        const double msecs = 62734953600000.0;
        std::memcpy(bytes.data(), &msecs, 8);
        return bytes;
    }();
    // Null values take no bytes, so this record lists only the present values, in column order.
    const std::string kRecord[] = {
        Bytes({0, 0x44, 0x00, 0x04}),    // status, null map
        Bytes({1, 0, 0, 0}),             // ID
        Bytes({0xF9, 0xFF, 0xFF, 0xFF}), // Count -7
        Bytes({0xA1, 0x1F, 0x0B, 0x00}), // Day 728993
        stamp,
        Bytes({0x95, 0x2C, 0xB3, 0x02}), // At 12:34:56.789
        Bytes({0, 0}),                   // Active false
        Bytes({6, 0, 0, 0}) + std::string("\x00\x01\xFFraw", 6),
    };
    // Each piece is compared at a running offset, so a failure gives the offset where the bytes
    // first differ.
    for (const std::string &expected : kRecord) {
        EXPECT_EQ(encoded.substr(at, expected.size()), expected) << "at offset " << at;
        at += expected.size();
    }
    // Second record: nothing null but the computed field, which has no column at all.
    EXPECT_EQ(encoded.substr(at, 4), Bytes({0, 0, 0, 0}));
}

// Each text is stored as one length byte giving the UTF-16 byte count, then its little-endian
// UTF-16 units: five characters of "accents and euro" take 10 bytes, and the one character outside
// the basic plane takes two units, 4 bytes.
TEST(OwnLayout, UnicodeTextRoundTripsAsUtf16)
{
    const struct
    {
        const char *label;
        std::string text;
        std::string utf16;
    } kCases[] = {
        {"Hebrew", kHebrew,
         Bytes({0xE1, 5, 0xD5, 5, 0xD3, 5, 0xD4, 5, 0xE1, 5, 0xD8, 5, 0xE8, 5, 0xD9, 5, 0xDD, 5})},
        {"accents and euro", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
         Bytes({0xE9, 0, 't', 0, 0xE9, 0, ' ', 0, 0xAC, 0x20})},
        {"outside the basic plane", "\xF0\x9F\x98\x80", Bytes({0x3D, 0xD8, 0x00, 0xDE})},
        {"empty", "", ""},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        Packet packet;
        packet.fields = {StringField("Name", 100)};
        packet.rows = {{testCase.text}};
        const std::string encoded = EncodePacket(packet);
        // The static_cast is enough because every case is shorter than 128 bytes and fits one
        // length byte.
        const std::string stored = Bytes({static_cast<int>(testCase.utf16.size())}) + testCase.utf16;
        // The single record's text is the last thing written, so only the tail of the file is
        // checked.
        EXPECT_EQ(encoded.substr(encoded.size() - stored.size()), stored);
        EXPECT_EQ(DecodePacket(encoded).rows, packet.rows);
    }
}

TEST(OwnLayout, StoredAnsiColumnIsWrittenInWindows1252)
{
    FieldDef ansi = StringField("Name", 20);
    // A stored ANSI layout with WIDTH 20 replaces the layout the encoder would choose, so the text
    // is written as single bytes.
    ansi.storage = {0x49, 1, 0, {{"WIDTH", 2, 2, Bytes({20, 0})}}};
    Packet packet;
    packet.fields = {ansi};
    packet.rows = {{std::string("Cant\xC3\xB9 \xE2\x82\xAC")}, {std::string()}};
    const std::string encoded = EncodePacket(packet);
    // "Cantù €", then the empty text as the single zero byte the old facility writes.
    const std::string records = Bytes({0, 0, 7, 'C', 'a', 'n', 't', 0xF9, ' ', 0x80}) + Bytes({0, 0, 1, 0});
    ASSERT_GE(encoded.size(), records.size());
    EXPECT_EQ(encoded.substr(encoded.size() - records.size()), records);
    const Packet decoded = DecodePacket(encoded);
    // The stored layout must survive the round trip unchanged, as must both the accented text and
    // the empty text.
    EXPECT_EQ(decoded.rows, packet.rows);
    EXPECT_EQ(decoded.fields[0].storage, ansi.storage);
}

TEST(OwnLayout, TextLongerThanItsLengthPrefixIsRejected)
{
    // Declared with 300 characters, but its stored size word is 1; the 255- and 256-byte cases
    // show the stored layout sets the limit.
    FieldDef ansi = StringField("Code", 300);
    ansi.storage = {0x49, 1, 0x10, {}};
    const struct
    {
        const char *label;
        FieldDef field;
        std::string text;
        bool fits;
    } kCases[] = {
        {"127 characters in a one-byte prefix", StringField("Code", 127), std::string(127, 'x'), true},
        {"128 characters in a one-byte prefix", StringField("Code", 127), std::string(128, 'x'), false},
        {"the limit counts UTF-16 bytes, not UTF-8 bytes", StringField("Code", 127),
         [] {
             std::string text;
             for (int i = 0; i < 127; ++i)
                 text += "\xE2\x82\xAC";
             return text;
         }(),
         true},
        {"400 characters in a two-byte prefix", StringField("Code", 128), std::string(400, 'x'), true},
        {"255 bytes of ANSI text", ansi, std::string(255, 'x'), true},
        {"256 bytes of ANSI text", ansi, std::string(256, 'x'), false},
    };
    // With a size of 127, 127 'x' take 254 UTF-16 bytes and fit, 128 take 256 and are refused; 127
    // euro signs are 381 UTF-8 bytes but 254 UTF-16 bytes and fit. A size of 128 gives a two-byte
    // prefix, so 800 bytes fit.
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        Packet packet;
        packet.fields = {testCase.field};
        packet.rows = {{testCase.text}};
        if (testCase.fits) {
            EXPECT_EQ(DecodePacket(EncodePacket(packet)).rows, packet.rows);
        } else {
            // Refused when encoding, so a text that does not fit is never cut short in the file.
            EXPECT_THROW(EncodePacket(packet), DataPacketError);
        }
    }
}

TEST(OwnLayout, ValuesThatCannotBeWrittenAreRejected)
{
    FieldDef shortInteger = IntegerField("Department");
    // Per its case label, a 16-bit integer column: 40000 is beyond its largest value, 32767.
    shortInteger.storage = {0x01, 2, 0, {}};
    const struct
    {
        const char *label;
        std::vector<FieldDef> fields;
        std::vector<Value> row;
        std::string fragment;
    } kCases[] = {
        {"integer beyond 32 bits", {IntegerField("Count")}, {int64_t{1} << 40}, "does not fit"},
        {"integer beyond a 16-bit column", {shortInteger}, {int64_t{40000}}, "does not fit"},
        {"text in an integer field", {IntegerField("Count")}, {std::string("12")}, "integer"},
        {"record with a missing value", {IntegerField("A"), IntegerField("B")}, {int64_t{1}}, "1 values"},
        // Each of these would give a file that no reader takes back.
        {"infinite price",
         {FloatField("price")},
         {std::numeric_limits<double>::infinity()},
         "record 1, field \"price\": the number inf is not finite"},
        {"negative infinity",
         {FloatField("price")},
         {-std::numeric_limits<double>::infinity()},
         "not finite"},
        {"not a number", {FloatField("price")}, {std::numeric_limits<double>::quiet_NaN()}, "not finite"},
        {"day after 9999-12-31",
         {DateField("ex_day")},
         {Date{3652060}},
         "field \"ex_day\": the day number 3652060"},
        {"day before 0001-01-01", {DateField("ex_day")}, {Date{0}}, "between 0001-01-01 and 9999-12-31"},
        {"date-time after 9999-12-31",
         {DateTimeField("buy_date")},
         {DateTime{int64_t{3652060} * 86'400'000}},
         "field \"buy_date\": the date-time"},
    };
    // Each case must throw DataPacketError containing the fragment; ADD_FAILURE reports an encode
    // that succeeds. Records are numbered from 1 in the messages.
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        Packet packet;
        packet.fields = testCase.fields;
        packet.rows = {testCase.row};
        try {
            EncodePacket(packet);
            ADD_FAILURE() << "accepted";
        } catch (const DataPacketError &error) {
            EXPECT_NE(std::string(error.what()).find(testCase.fragment), std::string::npos) << error.what();
        }
    }
    shortInteger.storage.sizeWord = 2;
    Packet fits;
    fits.fields = {shortInteger};
    // The two ends of the 16-bit range must survive.
    fits.rows = {{int64_t{-32768}}, {int64_t{32767}}};
    EXPECT_EQ(DecodePacket(EncodePacket(fits)).rows, fits.rows);

    Packet edges;
    edges.fields = {DateField("day"), FloatField("amount")};
    // Day 1 and day 3652059, which is 9999-12-31, are the first and last days the encoder accepts;
    // 3652060 is refused above.
    edges.rows = {{Date{1}, std::numeric_limits<double>::max()}, {Date{3652059}, -0.0}};
    EXPECT_EQ(DecodePacket(EncodePacket(edges)).rows, edges.rows);
}

TEST(OwnLayout, EveryTruncationThrows)
{
    // The encoder's own output is small enough to try every prefix without sampling.
    const std::string bytes = EncodePacket(MakeAllTypesPacket().packet);
    for (size_t length = 0; length < bytes.size(); ++length)
        ASSERT_FALSE(DataPacketErrorOf(std::string_view(bytes).substr(0, length)).empty()) << length;
}

// ---- damaged files ----

size_t Find(const std::string &aBytes, std::string_view aWhat)
{
    // Throws rather than returning npos, so a damage case cannot write at a wrong offset when its
    // marker is missing.
    const size_t at = aBytes.find(aWhat);
    if (at == std::string::npos)
        throw std::runtime_error("marker not found");
    return at;
}

// Writes aValue little-endian over four existing bytes; aAt + 4 must not exceed the string's size.
void PutU32(std::string &aBytes, size_t aAt, uint32_t aValue)
{
    for (size_t i = 0; i < 4; ++i)
        aBytes[aAt + i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

TEST(DamagedFile, IsRejectedWithAClearMessage)
{
    const std::string own = EncodePacket(MakeAllTypesPacket().packet);
    const std::string workers = ReadFixture("Workers.cds");
    // Skips the ten letters of "CHANGE_LOG" and two four-byte words. The word just before the
    // returned offset is the one that "runs past the end" damages; the entries start at the
    // offset.
    const auto changeLogEntries = [&] {
        return Find(workers, "CHANGE_LOG") + 10 + 4 + 4;
    };
    const struct
    {
        const char *label;
        // A reference into own or workers, which outlive the table.
        const std::string &base;
        std::function<void(std::string &)> damage;
        const char *fragment;
    } kCases[] = {
        {"empty file", own, [](std::string &aBytes) { aBytes.clear(); }, "not a dataset file"},
        {"wrong magic", own, [](std::string &aBytes) { aBytes[3] = 'x'; }, "not a dataset file"},
        {"unknown version", own, [](std::string &aBytes) { aBytes[4] = 3; }, "version 3"},
        {"header size", own, [](std::string &aBytes) { aBytes[8] = 25; }, "header size is 25"},
        {"no columns", own, [](std::string &aBytes) { aBytes[12] = 0; }, "0 columns"},
        {"too many columns", own,
         [](std::string &aBytes) {
             // 1 + 4 × 256 = 1025 columns.
             aBytes[12] = 1;
             aBytes[13] = 4;
         },
         "1025 columns"},
        {"record count", own, [](std::string &aBytes) { PutU32(aBytes, 14, 0xFFFFFFFF); }, "records"},
        {"first record past the end", own, [](std::string &aBytes) { aBytes[22] = aBytes[23] = '\xFF'; },
         "beyond the end"},
        {"first record inside the columns", own,
         [](std::string &aBytes) {
             // Offset 30 lies between 24, where the column definitions begin, and their end.
             aBytes[22] = 30;
             aBytes[23] = 0;
         },
         "inside the column definitions"},
        {"unknown column type", own, [](std::string &aBytes) { aBytes[29] = 5; }, "\"ID\" (type 0x0005"},
        {"blob length past the end", own,
         [](std::string &aBytes) {
             // The four bytes before the blob's contents hold its length; 0x7FFFFFFF reaches far
             // past the end of the file.
             PutU32(aBytes, Find(aBytes, std::string("\x00\x01\xFFraw", 6)) - 4, 0x7FFFFFFF);
         },
         "ends in the middle of the records"},
        {"bytes after the last record", own, [](std::string &aBytes) { aBytes += '\0'; }, "unexpected bytes"},
        {"change log entry outside the rows", workers,
         [&](std::string &aBytes) { PutU32(aBytes, changeLogEntries(), 11); }, "points outside the records"},
        {"change log previous row outside the rows", workers,
         [&](std::string &aBytes) { PutU32(aBytes, changeLogEntries() + 4, 0x80000000); },
         "points outside the records"},
        {"change log longer than the file", workers,
         [&](std::string &aBytes) { PutU32(aBytes, changeLogEntries() - 4, 0x7FFFFFFF); },
         "runs past the end"},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        std::string bytes = testCase.base;
        testCase.damage(bytes);
        const std::string message = DataPacketErrorOf(bytes);
        EXPECT_NE(message.find(testCase.fragment), std::string::npos) << message;
    }
}

TEST(DamagedFile, ImpossibleValuesAreRefusedNamingRecordAndColumn)
{
    // The first record leaves the tested column null, so the value under test always sits in
    // record 2, as the messages below say.
    const auto packetOf = [](FieldDef aField, Value aValue) {
        Packet packet;
        packet.fields = {IntegerField("n"), std::move(aField)};
        packet.rows = {{int64_t{1}, Value{}}, {int64_t{2}, std::move(aValue)}};
        return EncodePacket(packet);
    };
    // The writer refuses days and instants the files cannot hold, so such a file is made by writing a valid
    // value and then changing its bytes, as damage would.
    const auto littleEndian = [](uint64_t aBits, size_t aWidth) {
        std::string bytes;
        for (size_t i = 0; i < aWidth; ++i)
            bytes += static_cast<char>((aBits >> (8 * i)) & 0xFF);
        return bytes;
    };
    const auto damaged
        = [&](FieldDef aField, Value aWritten, uint64_t aWrittenBits, uint64_t aBits, size_t aWidth) {
              std::string bytes = packetOf(std::move(aField), std::move(aWritten));
              // rfind finds the last copy of the written bytes, which is in the last record, so a
              // match inside the metadata is not changed.
              const size_t at = bytes.rfind(littleEndian(aWrittenBits, aWidth));
              EXPECT_NE(at, std::string::npos);
              return bytes.replace(at, aWidth, littleEndian(aBits, aWidth));
          };
    const auto damagedDay = [&](int32_t aDay) {
        // A day the writer accepts is written, then its four bytes are replaced by the damaged
        // day.
        return damaged(DateField("ex_day"), Date{1193046}, 1193046, static_cast<uint32_t>(aDay), 4);
    };
    const auto damagedInstant = [&](double aMsecs) {
        // The bit patterns of the written and the damaged double are searched for and replaced as
        // eight raw bytes.
        const int64_t written = int64_t{700000} * kMsecsPerDay;
        return damaged(DateTimeField("calc_date"), DateTime{written},
                       std::bit_cast<uint64_t>(static_cast<double>(written)), std::bit_cast<uint64_t>(aMsecs),
                       8);
    };
    FieldDef unsigned64 = IntegerField("shares");
    // An unsigned eight-byte column: -1 is written as all ones and read back as 2^64 - 1 =
    // 18446744073709551615, beyond int64_t.
    unsigned64.storage = {2, 8, 0x10, {}};
    const std::string prefix = "The dataset file is damaged: record 2, column ";
    const struct
    {
        const char *label;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a day beyond 9999-12-31", damagedDay(2147483647),
         prefix + "\"ex_day\": the day number 2147483647 is not a date between 0001-01-01 and 9999-12-31."},
        {"day 0", damagedDay(0),
         prefix + "\"ex_day\": the day number 0 is not a date between 0001-01-01 and 9999-12-31."},
        {"a date-time past the 32-bit days", damagedInstant(9007199254740992.0),
         prefix
             + "\"calc_date\": the date-time 9007199254740992 ms is not between 0001-01-01 and 9999-12-31."},
        {"a date-time before year 1", damagedInstant(-1),
         prefix + "\"calc_date\": the date-time -1 ms is not between 0001-01-01 and 9999-12-31."},
        {"a time of 596 hours", packetOf(TimeField("at"), TimeOfDay{2147483647}),
         prefix + "\"at\": the time 2147483647 ms is not within one day (0 to 86399999 ms)."},
        {"a time before midnight", packetOf(TimeField("at"), TimeOfDay{-1}),
         prefix + "\"at\": the time -1 ms is not within one day (0 to 86399999 ms)."},
        {"an unsigned 8-byte value past the signed range", packetOf(unsigned64, int64_t{-1}),
         prefix
             + "\"shares\": the unsigned value 18446744073709551615 is beyond the largest this program "
               "can hold."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataPacketErrorOf(c.bytes), c.message) << c.label;

    // The last valid instants still read.
    Packet edges;
    edges.fields = {DateField("d"), DateTimeField("dt"), TimeField("t")};
    // The last millisecond of 9999-12-31 and the first of 0001-01-01, both with day-boundary
    // times, must still round-trip.
    edges.rows = {{Date{3652059}, DateTime{3652060 * kMsecsPerDay - 1}, TimeOfDay{86399999}},
                  {Date{1}, DateTime{kMsecsPerDay}, TimeOfDay{0}}};
    EXPECT_EQ(DecodePacket(EncodePacket(edges)).rows, edges.rows);
}

TEST(DamagedFile, UnknownFlagsAndDamagedNamesAreRefusedAndShownEscaped)
{
    Packet packet;
    packet.fields = {StringField("name", 10), BlobField("data")};
    packet.rows = {{std::string("KO"), Blob{"\x01\x02"}}};
    packet.properties = {{std::string("X\x01\xFF", 3), 1, 0x49, "abc"}};
    const std::string good = EncodePacket(packet);
    // Ensures the untouched bytes decode, so each failure below comes from the one byte changed.
    ASSERT_NO_THROW(DecodePacket(good));

    for (const char *column : {"name", "data"}) {
        std::string bytes = good;
        // The type word follows the column name and its two-byte size word.
        const size_t typeWord = Find(bytes, column) + std::strlen(column) + 2;
        // Only the high byte changes; the message shows the low bytes 0x4A and 0x4B kept, with
        // size words 1 and 4.
        bytes[typeWord + 1] = 0x01; // a flag this codec does not know, beside "varying"
        const std::string type = std::string(column) == "name" ? "0x014A, size 1" : "0x014B, size 4";
        EXPECT_EQ(DataPacketErrorOf(bytes), "The dataset file has a column this program cannot read: \""
                                                + std::string(column) + "\" (type " + type + ").");
    }

    std::string bytes = good;
    // The property name is three bytes long, so +3 lands on its size word.
    bytes[Find(bytes, std::string("X\x01\xFF", 3)) + 3] = 9; // the size word of the property
    // Bytes of the name that are not printable appear as \x escapes in the message.
    EXPECT_EQ(DataPacketErrorOf(bytes),
              "The dataset file is damaged: property \"X\\x01\\xFF\" has a length prefix of 9 bytes.");
}

// A change log naming one current row as the earlier version of thousands of others would turn each of them
// into a copy of its blob: a small file could ask for gigabytes. Such a log is refused; a single reference
// still resolves.
TEST(DamagedFile, ChangeLogCannotMultiplyABlob)
{
    // A 1000-byte blob is used; 3000 copies of it would come to 3,000,000 bytes.
    const std::string blob(1000, 'b');
    for (const uint32_t copies : {1u, 3000u}) {
        SCOPED_TRACE(copies);
        Packet packet;
        packet.fields = {BlobField("Data")};
        packet.rows.push_back({Blob{blob}});
        std::string log(4, '\0');
        // The log begins with a word giving the number of 32-bit words that follow, three per
        // entry.
        PutU32(log, 0, 3 * copies);
        for (uint32_t i = 0; i < copies; ++i) {
            packet.rows.push_back({Value{}});
            log += std::string(12, '\0');
            // Each entry names copy i, which is record i + 2 since records count from 1, then
            // record 1 as its earlier version, then the value 8.
            PutU32(log, log.size() - 12, i + 2);
            PutU32(log, log.size() - 8, 1);
            PutU32(log, log.size() - 4, 8);
        }
        // Written under another name, as the writer never writes a change log, then renamed.
        packet.properties = {{"CHANGE_LOX", 4, 0x82, log}};
        std::string bytes = EncodePacket(packet);
        // Offset 9 is the name's last letter, turning it into CHANGE_LOG after encoding.
        bytes[Find(bytes, "CHANGE_LOX") + 9] = 'G';
        // Every record after the first is two bytes, status and null map: mark its blob "not changed".
        const size_t copiesStart = bytes.size() - 2 * copies;
        for (uint32_t i = 0; i < copies; ++i)
            bytes[copiesStart + 2 * i + 1] = 2;

        // One reference resolves to a full copy of the blob; 3000 references to the same record
        // are refused with a message that names repeated records.
        if (copies == 1) {
            const Packet decoded = DecodePacket(bytes);
            ASSERT_EQ(decoded.rows.size(), 2u);
            EXPECT_EQ(decoded.rows[1][0], Value{Blob{blob}});
        } else {
            EXPECT_NE(DataPacketErrorOf(bytes).find("repeats records"), std::string::npos);
        }
    }
}

} // namespace
} // namespace perennia
