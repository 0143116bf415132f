/*
 * Reads and writes a binary dataset file made of a 24-byte header, column definitions with typed
 * properties, dataset-wide properties, and then records. Each record is a status byte, a null map
 * with two bits per column, and the bytes of the cells marked present. DecodePacket checks the
 * header and turns each column's type and size words into a ColumnCoding through CodingOf. It
 * reads the records through ByteReader, and when the file has a change log or records that are not
 * current, it resolves them with ApplyChangeLog and keeps only current rows in their resolved
 * order. EncodePacket goes the other way through EncodeRows: it gives each stored field a layout,
 * patches the first-record offset once the definitions are written, and writes each value with
 * ValueWriter. Both directions pass layouts through CodingOf, so a layout the reader refuses is
 * refused on save too.
 */
#include "DataPacket.h"

#include "Calendar.h"
#include "Text.h"
#include "TextCodec.h"
#include "ValueLimits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace perennia {

namespace {

// The four signature bytes a file has to start with. DecodePacket compares them before anything
// else, and EncodeRows writes them first.
constexpr std::string_view kMagic{"\x96\x19\xE0\xBD", 4};
// The header is signature 4 + version 4 + header size 4 + column count 2 + record count 4 + flags
// 4 + first-record offset 2 = 24 bytes. DecodePacket rejects any other size.
constexpr uint32_t kHeaderSize = 24;
// The same bound is applied to the column count claimed by a file and to the number of stored
// fields on save.
constexpr size_t kMaxColumns = 1024;
// Without this flag DecodePacket refuses the file. EncodeRows always sets it.
constexpr uint32_t kFlagMetadata = 1;
// When this flag is set, the 16-bit first-record field is a byte position that the reader seeks to
// before the records.
constexpr uint32_t kFlagRowOffset = 2;

// A type word keeps its code in the low six bits. 0x40 marks a length-prefixed value and 0x80 an
// array. Any bit outside these three groups makes CodingOf refuse the column.
constexpr uint16_t kCodeMask = 0x3F;
constexpr uint16_t kVarying = 0x40;
constexpr uint16_t kArray = 0x80;

// Codes CodingOf accepts. Code 5 and codes above 12 fall to its default and are refused. Codes
// above kBytes make EncodeRows write version 2.
enum TypeCode : uint16_t {
    kSignedInt = 1,
    kUnsignedInt = 2,
    kBoolean = 3,
    kFloat = 4,
    kDate = 6,
    kTime = 7,
    kDateTime = 8,
    kAnsiString = 9,
    kUnicodeString = 10,
    kBytes = 11,
    kComposite = 12,
};

// Two bits per column in the null map.
constexpr unsigned kPresent = 0;
// A null cell has no bytes in the record, and its Value is left empty. A bit pair of 3 is read the
// same way.
constexpr unsigned kNull = 1;
// A "not changed" cell has no bytes either. Its value is filled in from the previous version of
// the row by ApplyChangeLog.
constexpr unsigned kNotChanged = 2;

// Row status bits; a row is current when none of original, deleted or unused is set.
constexpr uint8_t kHiddenStatus = 0x23;
// The action bit of a change-log entry that makes ApplyChangeLog carry values across. Entries
// without it are skipped.
constexpr uint32_t kActionModified = 8;

// These names are matched ignoring case, through EqualsNoCase.
constexpr std::string_view kSubtype = "SUBTYPE";
constexpr std::string_view kWidth = "WIDTH";
constexpr std::string_view kAutoIncValue = "AUTOINCVALUE";
constexpr std::string_view kChangeLog = "CHANGE_LOG";

// Every damage message shares this prefix. Being noreturn, it can end a function where a value
// would otherwise be returned.
[[noreturn]] void ThrowDamaged(const std::string &aWhat)
{
    throw DataPacketError("The dataset file is damaged: " + aWhat + ".");
}

// Writes aWidth bytes, lowest first. For example, 0x0102 at width 4 gives 02 01 00 00.
std::string ToLittleEndian(uint64_t aValue, size_t aWidth)
{
    std::string bytes;
    for (size_t i = 0; i < aWidth; ++i)
        bytes += static_cast<char>((aValue >> (8 * i)) & 0xFF);
    return bytes;
}

// The inverse of ToLittleEndian over at most eight bytes. A shorter input is zero-extended, bytes
// past the eighth are ignored, and an empty input gives 0.
uint64_t FromLittleEndian(std::string_view aBytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < aBytes.size() && i < 8; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(aBytes[i])) << (8 * i);
    return value;
}

// Prints exactly four hex digits, enough for a 16-bit type word. For example, 0x4A gives "0x004A".
std::string Hex(unsigned aValue)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kDigits[(aValue >> shift) & 0xF];
    return text;
}

// Reads little-endian fields and never steps past the end: running out of bytes is reported as damage in
// the part of the file being read.
class ByteReader
{
public:
    // Holds only a view: the bytes must outlive the reader and every view that Bytes returns.
    explicit ByteReader(std::string_view aBytes)
        : bytes_(aBytes)
    {}

    // Names the section that damage messages refer to. DecodePacket sets it before each section it
    // reads.
    void SetPart(std::string aPart) { part_ = std::move(aPart); }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return bytes_.size() - pos_; }

    // A position equal to the size is accepted and leaves nothing remaining.
    void Seek(size_t aPosition)
    {
        if (aPosition > bytes_.size())
            ThrowDamaged("the " + part_ + " lie beyond the end of the file");
        pos_ = aPosition;
    }

    // Reads aWidth bytes, of which the first eight make the value.
    uint64_t Unsigned(size_t aWidth)
    {
        // Checked before the position moves, so a failed read leaves the reader where it was.
        Need(aWidth);
        const char *bytes = bytes_.data() + pos_;
        pos_ += aWidth;
        // On a little-endian host the bytes are already in native order, so a single memcpy load
        // gives the value. Other widths, and big-endian hosts, use the byte loop below.
        if constexpr (std::endian::native == std::endian::little) {
            // The common widths in one load each: every field of every record is read through here.
            switch (aWidth) {
            case 1:
                return static_cast<unsigned char>(*bytes);
            case 2:
                return Load<uint16_t>(bytes);
            case 4:
                return Load<uint32_t>(bytes);
            case 8:
                return Load<uint64_t>(bytes);
            default:
                break;
            }
        }
        // Bytes beyond the eighth are consumed but do not contribute to the value.
        uint64_t value = 0;
        for (size_t i = 0; i < aWidth && i < 8; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        return value;
    }

    // Sign-extends from the top bit of the field. For example, width 2 with bytes FE FF gives
    // 0xFFFE; its bit 15 is set, so the higher bits are filled and the result is -2. Width 8 needs
    // no extension.
    int64_t Signed(size_t aWidth)
    {
        uint64_t value = Unsigned(aWidth);
        if (aWidth < 8 && (value >> (8 * aWidth - 1)) != 0)
            value |= ~uint64_t{0} << (8 * aWidth);
        return static_cast<int64_t>(value);
    }

    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }

    // Returns a view into the source bytes without copying. The 64-bit count from the file is
    // checked before it is narrowed to size_t, so it cannot wrap.
    std::string_view Bytes(uint64_t aCount)
    {
        Need(aCount);
        const auto count = static_cast<size_t>(aCount);
        std::string_view result = bytes_.substr(pos_, count);
        pos_ += count;
        return result;
    }

private:
    // memcpy reads the bytes at any alignment without breaking the aliasing rules.
    template<typename Whole>
    static uint64_t Load(const char *aBytes)
    {
        Whole value;
        std::memcpy(&value, aBytes, sizeof value);
        return value;
    }

    // Compares the count with what remains rather than adding it to the position, so a huge count
    // from the file cannot overflow the sum.
    void Need(uint64_t aCount) const
    {
        if (aCount > Remaining())
            ThrowDamaged("it ends in the middle of the " + part_);
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    std::string part_ = "header";
};

// Collects the whole file in one string. Take moves that string out, so it is the last call made
// on a writer.
class ByteWriter
{
public:
    // Widths above 8 are cut to 8 bytes.
    void Unsigned(uint64_t aValue, size_t aWidth)
    {
        // Straight into the output, without a string for each number: a large packet writes millions.
        char bytes[8];
        const size_t width = std::min<size_t>(aWidth, 8);
        for (size_t i = 0; i < width; ++i)
            bytes[i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
        out_.append(bytes, width);
    }
    void U8(uint8_t aValue) { Unsigned(aValue, 1); }
    void U16(uint16_t aValue) { Unsigned(aValue, 2); }
    void U32(uint32_t aValue) { Unsigned(aValue, 4); }
    void Bytes(std::string_view aBytes) { out_ += aBytes; }

    void Reserve(size_t aBytes) { out_.reserve(aBytes); }

    // Overwrites two bytes already written. EncodeRows uses it to fill in the first-record offset
    // once the definitions are complete, so aPosition + 1 must lie inside the output.
    void PatchU16(size_t aPosition, uint16_t aValue)
    {
        out_[aPosition] = static_cast<char>(aValue & 0xFF);
        out_[aPosition + 1] = static_cast<char>(aValue >> 8);
    }

    size_t Size() const { return out_.size(); }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// ---- column layouts ----

// How the values of one column are coded in a record, worked out once from its type and size words.
enum class ValueCoding {
    SignedInt,
    UnsignedInt,
    Boolean,
    Float,
    Date,
    Time,
    DateTime,
    AnsiString,
    UnicodeString,
    VaryingBytes, // blob: length prefix of the size word's width, then the bytes
    FixedBytes,
    Composite, // carries no bytes; its children follow as columns of their own
};

// Defaults to Composite with width 0.
struct ColumnCoding
{
    ValueCoding coding = ValueCoding::Composite;
    size_t width = 0; // the fixed width, or the width of the length prefix
};

bool IsOneOf(size_t aWidth, std::initializer_list<size_t> aAllowed)
{
    return std::find(aAllowed.begin(), aAllowed.end(), aWidth) != aAllowed.end();
}

// A layout the codec does not know can be neither read nor written back faithfully, so it is refused.
ColumnCoding CodingOf(const std::string &aName, uint16_t aTypeWord, uint16_t aSizeWord)
{
    // The type word splits into the code, the varying flag, and whether any flag bits at all are
    // set.
    const auto code = static_cast<uint16_t>(aTypeWord & kCodeMask);
    const bool varying = (aTypeWord & kVarying) != 0;
    const size_t width = aSizeWord;
    const auto make = [&](ValueCoding aCoding) {
        return ColumnCoding{aCoding, width};
    };
    // A plain word has no flag bits at all. Numbers, dates and fixed bytes require it.
    const bool plain = (aTypeWord & ~kCodeMask) == 0;
    // A varying column carries no flag beyond "varying"; others are of layouts this codec does not know.
    const bool varyingOnly = (aTypeWord & ~kCodeMask) == kVarying;

    // An array column is never accepted, whatever its code.
    if ((aTypeWord & kArray) == 0) {
        switch (code) {
        case kSignedInt:
            // For example, type 0x0001 with size 4 gives a 4-byte signed integer. 0x0041 is
            // refused because a number must be plain.
            if (plain && IsOneOf(width, {1, 2, 4, 8}))
                return make(ValueCoding::SignedInt);
            break;
        case kUnsignedInt:
            if (plain && IsOneOf(width, {1, 2, 4, 8}))
                return make(ValueCoding::UnsignedInt);
            break;
        case kBoolean:
            if (plain && IsOneOf(width, {1, 2, 4}))
                return make(ValueCoding::Boolean);
            break;
        case kFloat:
            if (plain && IsOneOf(width, {4, 8}))
                return make(ValueCoding::Float);
            break;
        case kDate:
            if (plain && width == 4)
                return make(ValueCoding::Date);
            break;
        case kTime:
            if (plain && width == 4)
                return make(ValueCoding::Time);
            break;
        case kDateTime:
            if (plain && width == 8)
                return make(ValueCoding::DateTime);
            break;
        // A string needs the varying flag, and its size word is the width of its length prefix.
        // For example, type 0x004A with size 2 is a Unicode string with a 2-byte prefix.
        case kAnsiString:
            if (varyingOnly && IsOneOf(width, {1, 2, 4}))
                return make(ValueCoding::AnsiString);
            break;
        case kUnicodeString:
            if (varyingOnly && IsOneOf(width, {1, 2, 4}))
                return make(ValueCoding::UnicodeString);
            break;
        // Bytes come in two forms: length-prefixed like strings, or plain with the size word as a
        // fixed width above zero.
        case kBytes:
            if (varyingOnly && IsOneOf(width, {1, 2, 4}))
                return make(ValueCoding::VaryingBytes);
            if (plain && width > 0)
                return make(ValueCoding::FixedBytes);
            break;
        // A composite is accepted with any width, provided it is not varying.
        case kComposite:
            if (!varying)
                return make(ValueCoding::Composite);
            break;
        default:
            break;
        }
    }
    // The message quotes the column name together with its raw type word and size word.
    throw DataPacketError("The dataset file has a column this program cannot read: " + QuoteForMessage(aName)
                          + " (type " + Hex(aTypeWord) + ", size " + std::to_string(aSizeWord) + ").");
}

// Returns the first property whose name matches, ignoring case. The pointer is valid only while
// the vector is unchanged.
const PacketProperty *FindProperty(const std::vector<PacketProperty> &aProperties, std::string_view aName)
{
    for (const PacketProperty &property : aProperties) {
        if (EqualsNoCase(property.name, aName))
            return &property;
    }
    return nullptr;
}

// Text of a SUBTYPE-like property without its terminating zeros.
std::string_view PropertyText(const PacketProperty &aProperty)
{
    std::string_view text = aProperty.value;
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    return text;
}

// WIDTH is an unsigned number whatever the type word says: files of the old facility write it with type 2,
// we write type 1, and a negative width means nothing.
int WidthProperty(const std::vector<PacketProperty> &aProperties)
{
    const PacketProperty *width = FindProperty(aProperties, kWidth);
    // A missing WIDTH, a varying or array one, or one wider than four bytes counts as no width.
    if (width == nullptr || (width->type & (kVarying | kArray)) != 0 || width->value.size() > 4)
        return 0;
    const uint64_t value = FromLittleEndian(width->value);
    // Clamped so that a 4-byte value such as 0xFFFFFFFF gives 2147483647 rather than a negative
    // int.
    return static_cast<int>(std::min<uint64_t>(value, std::numeric_limits<int32_t>::max()));
}

// True when SUBTYPE, with its trailing zeros removed, reads "Autoinc" ignoring case.
bool IsAutoInc(const std::vector<PacketProperty> &aProperties)
{
    const PacketProperty *subtype = FindProperty(aProperties, kSubtype);
    return subtype != nullptr && EqualsNoCase(PropertyText(*subtype), "Autoinc");
}

// Integers become Id only when their properties mark them auto-incrementing. Every other coding
// maps to one field type.
FieldType FieldTypeOf(ValueCoding aCoding, const std::vector<PacketProperty> &aProperties)
{
    switch (aCoding) {
    case ValueCoding::SignedInt:
    case ValueCoding::UnsignedInt:
        return IsAutoInc(aProperties) ? FieldType::Id : FieldType::Integer;
    case ValueCoding::Boolean:
        return FieldType::Boolean;
    case ValueCoding::Float:
        return FieldType::Float;
    case ValueCoding::Date:
        return FieldType::Date;
    case ValueCoding::Time:
        return FieldType::Time;
    case ValueCoding::DateTime:
        return FieldType::DateTime;
    case ValueCoding::AnsiString:
    case ValueCoding::UnicodeString:
        return FieldType::String;
    case ValueCoding::VaryingBytes:
    case ValueCoding::FixedBytes:
        return FieldType::Blob;
    case ValueCoding::Composite:
        return FieldType::Composite;
    }
    // Reached only if aCoding holds a value outside the enumeration.
    return FieldType::Composite;
}

// The value is aSize little-endian bytes. For example, AUTOINCVALUE 5 with size 4 becomes 05 00 00
// 00.
PacketProperty ShortProperty(std::string aName, uint16_t aType, uint64_t aValue, uint16_t aSize)
{
    return PacketProperty{std::move(aName), aSize, aType, ToLittleEndian(aValue, aSize)};
}

// An ANSI text with a 2-byte length prefix, written with a terminating zero byte that PropertyText
// strips on read.
PacketProperty SubtypeProperty(std::string_view aText)
{
    PacketProperty property{std::string(kSubtype), 2, kAnsiString | kVarying, std::string(aText)};
    property.value += '\0';
    return property;
}

// The layout our own datasets use for a field that did not come from a file.
ColumnStorage DerivedStorage(const FieldDef &aField)
{
    constexpr uint16_t kOrdinary = 0x10;
    constexpr uint16_t kIdentity = 0x12;
    switch (aField.type) {
    case FieldType::Id:
        return {kSignedInt, 4, kIdentity, {SubtypeProperty("Autoinc")}};
    case FieldType::Integer:
        return {kSignedInt, 4, kOrdinary, {}};
    case FieldType::Float:
        return {kFloat, 8, kOrdinary, {}};
    case FieldType::Date:
        return {kDate, 4, kOrdinary, {}};
    case FieldType::Time:
        return {kTime, 4, kOrdinary, {}};
    case FieldType::DateTime:
        return {kDateTime, 8, kOrdinary, {}};
    case FieldType::Boolean:
        return {kBoolean, 2, kOrdinary, {}};
    case FieldType::Blob:
        return {kBytes | kVarying, 4, kOrdinary, {SubtypeProperty("Binary")}};
    case FieldType::String: {
        // WIDTH is counted in bytes, at two per character. For example, size 100 gives 200 bytes.
        // A negative size counts as 0. Sizes above 32767 characters would exceed 65535 bytes and
        // are refused.
        const int64_t widthBytes = int64_t{std::max(aField.size, 0)} * 2;
        if (widthBytes > std::numeric_limits<uint16_t>::max())
            throw DataPacketError("Field \"" + aField.name + "\" is too wide to be saved ("
                                  + std::to_string(aField.size) + " characters).");
        // The length prefix must be able to hold the widest text. 200 bytes fit a 1-byte prefix,
        // while 400 bytes need a 2-byte one.
        const uint16_t prefix = widthBytes <= 255 ? 1 : 2;
        return {kUnicodeString | kVarying,
                prefix,
                kOrdinary,
                {ShortProperty(std::string(kWidth), kSignedInt, static_cast<uint64_t>(widthBytes), 2)}};
    }
    case FieldType::Composite:
        break;
    }
    // A composite has no layout to derive, so it can be saved only with storage read from a file.
    throw DataPacketError("Field \"" + aField.name
                          + "\" is a composite column without a stored layout and cannot be saved.");
}

// ---- properties ----

std::vector<PacketProperty> ReadProperties(ByteReader &aReader)
{
    // The property count is 16 bits. Each property is a 1-byte name length, the name, a size word,
    // a type word, and then a value whose form depends on the type's flags.
    std::vector<PacketProperty> properties;
    const uint16_t count = aReader.U16();
    for (uint16_t i = 0; i < count; ++i) {
        PacketProperty property;
        property.name = std::string(aReader.Bytes(aReader.U8()));
        property.size = aReader.U16();
        property.type = aReader.U16();
        // An array value keeps its 4-byte element count in front, so WriteProperty can write it
        // back unchanged.
        if ((property.type & kArray) != 0) {
            const uint32_t elements = aReader.U32();
            // A 32-bit count times a 16-bit size fits in 64 bits. It is checked against the
            // remaining bytes before anything is read.
            const uint64_t byteCount = uint64_t{elements} * property.size;
            if (byteCount > aReader.Remaining())
                ThrowDamaged("property " + QuoteForMessage(property.name) + " runs past the end of the file");
            property.value = ToLittleEndian(elements, 4);
            property.value += aReader.Bytes(byteCount);
        } else if ((property.type & kVarying) != 0) {
            // A length prefix has to be 1 to 4 bytes. Size 0 or above 4 can only come from damage.
            if (property.size == 0 || property.size > 4)
                ThrowDamaged("property " + QuoteForMessage(property.name) + " has a length prefix of "
                             + std::to_string(property.size) + " bytes");
            property.value = std::string(aReader.Bytes(aReader.Unsigned(property.size)));
        } else {
            // A plain property is exactly size bytes long.
            property.value = std::string(aReader.Bytes(property.size));
        }
        properties.push_back(std::move(property));
    }
    return properties;
}

// The length is stored in one byte, so the limit is 255 bytes, not 255 characters.
void WriteName(ByteWriter &aWriter, std::string_view aName, std::string_view aWhat)
{
    if (aName.size() > 255)
        throw DataPacketError("The " + std::string(aWhat) + " name \"" + std::string(aName)
                              + "\" is too long to be saved.");
    aWriter.U8(static_cast<uint8_t>(aName.size()));
    aWriter.Bytes(aName);
}

// Mirrors ReadProperties. It refuses a value that the reader would read back differently, so a
// saved property keeps its value on reload.
void WriteProperty(ByteWriter &aWriter, const PacketProperty &aProperty)
{
    const auto malformed = [&]() {
        return DataPacketError("Property \"" + aProperty.name + "\" has a value that does not match its size "
                               + "and type, so it cannot be saved.");
    };
    WriteName(aWriter, aProperty.name, "property");
    aWriter.U16(aProperty.size);
    aWriter.U16(aProperty.type);
    if ((aProperty.type & kArray) != 0) {
        if (aProperty.value.size() < 4)
            throw malformed();
        const uint64_t elements = FromLittleEndian(std::string_view(aProperty.value).substr(0, 4));
        // For example, size 2 with 3 elements needs 4 + 6 = 10 value bytes.
        if (aProperty.value.size() - 4 != elements * aProperty.size)
            throw malformed();
        aWriter.Bytes(aProperty.value);
    } else if ((aProperty.type & kVarying) != 0) {
        // The prefix width must hold the length. Size 1 allows up to 255 bytes and size 2 up to
        // 65535; size 4 is bounded by the 32-bit check.
        if (aProperty.size == 0 || aProperty.size > 4
            || (aProperty.size < 4 && aProperty.value.size() >> (8 * aProperty.size) != 0)
            || aProperty.value.size() > std::numeric_limits<uint32_t>::max())
            throw malformed();
        aWriter.Unsigned(aProperty.value.size(), aProperty.size);
        aWriter.Bytes(aProperty.value);
    } else {
        if (aProperty.value.size() != aProperty.size)
            throw malformed();
        aWriter.Bytes(aProperty.value);
    }
}

// ---- values ----

// A value no writer produces: the file is damaged where it holds it. Caught where the record and column
// are known, to name them.
struct ImpossibleValue
{
    std::string what;
};

// The dates the file form can mean: 0001-01-01 (day 1) to 9999-12-31.
constexpr int64_t kFirstDay = kFirstFileDay.day;
// These bounds come from Calendar's first and last file days and are shared with the date-time
// check below.
constexpr int64_t kLastDay = kLastFileDay.day;

// Checks the range before narrowing to int32, so a wild 4-byte day cannot become a valid-looking
// date.
Date CheckedDate(int64_t aDay)
{
    if (aDay < kFirstDay || aDay > kLastDay)
        throw ImpossibleValue{"the day number " + std::to_string(aDay)
                              + " is not a date between 0001-01-01 and 9999-12-31"};
    return Date{static_cast<int32_t>(aDay)};
}

// Reads one value into aOut, which holds none yet: built where it stays, as a table of hundreds of
// thousands of records needs it, instead of moved there.
void ReadValueInto(ByteReader &aReader, const ColumnCoding &aColumn, Value &aOut)
{
    switch (aColumn.coding) {
    case ValueCoding::SignedInt:
        // Sign-extended from the column width, as in ByteReader::Signed.
        aOut.emplace<int64_t>(aReader.Signed(aColumn.width));
        return;
    case ValueCoding::UnsignedInt: {
        const uint64_t number = aReader.Unsigned(aColumn.width);
        // Values are held as int64. Only an 8-byte unsigned column can exceed that, and such
        // values are refused.
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw ImpossibleValue{"the unsigned value " + std::to_string(number)
                                  + " is beyond the largest this program can hold"};
        aOut.emplace<int64_t>(static_cast<int64_t>(number));
        return;
    }
    case ValueCoding::Boolean:
        aOut.emplace<bool>(aReader.Unsigned(aColumn.width) != 0);
        return;
    case ValueCoding::Float:
        // A 4-byte float widens to double exactly.
        if (aColumn.width == 4)
            aOut.emplace<double>(double{std::bit_cast<float>(aReader.U32())});
        else
            aOut.emplace<double>(std::bit_cast<double>(aReader.Unsigned(8)));
        return;
    case ValueCoding::Date:
        aOut.emplace<Date>(CheckedDate(aReader.Signed(4)));
        return;
    case ValueCoding::Time: {
        const int64_t msecs = aReader.Signed(4);
        // A time is milliseconds since midnight and has to lie in [0, kMsecsPerDay).
        if (msecs < 0 || msecs >= kMsecsPerDay)
            throw ImpossibleValue{"the time " + std::to_string(msecs)
                                  + " ms is not within one day (0 to 86399999 ms)"};
        aOut.emplace<TimeOfDay>(TimeOfDay{static_cast<int32_t>(msecs)});
        return;
    }
    case ValueCoding::DateTime: {
        const double msecs = std::bit_cast<double>(aReader.Unsigned(8));
        // The test is negated rather than inverted, so NaN fails it as well as out-of-range
        // values.
        if (!(msecs >= static_cast<double>(kFirstDay * kMsecsPerDay)
              && msecs < static_cast<double>((kLastDay + 1) * kMsecsPerDay)))
            throw ImpossibleValue{"the date-time " + FormatShortest(msecs)
                                  + " ms is not between 0001-01-01 and 9999-12-31"};
        // The double is rounded to the nearest whole millisecond.
        aOut.emplace<DateTime>(DateTime{std::llround(msecs)});
        return;
    }
    case ValueCoding::AnsiString: {
        // The code page of every file of the old facility is Windows-1252 (LCID 1033 or 2057); short texts
        // may carry trailing zeros, and an empty text is written as one zero byte.
        std::string_view bytes = aReader.Bytes(aReader.Unsigned(aColumn.width));
        while (!bytes.empty() && bytes.back() == '\0')
            bytes.remove_suffix(1);
        aOut.emplace<TextValue>(Windows1252ToUtf8(bytes));
        return;
    }
    // The length prefix counts UTF-16LE bytes, not characters.
    case ValueCoding::UnicodeString:
        aOut.emplace<TextValue>(Utf16LeToUtf8(aReader.Bytes(aReader.Unsigned(aColumn.width))));
        return;
    case ValueCoding::VaryingBytes:
        aOut.emplace<Blob>(Blob{std::string(aReader.Bytes(aReader.Unsigned(aColumn.width)))});
        return;
    case ValueCoding::FixedBytes:
        // The stored bytes keep any zero padding the writer added.
        aOut.emplace<Blob>(Blob{std::string(aReader.Bytes(aColumn.width))});
        return;
    // A composite reads no bytes, and aOut stays empty.
    case ValueCoding::Composite:
        break;
    }
}

// The name is chosen by the variant index, so this list has to follow the order of Value's
// alternatives.
std::string_view ValueKindName(const Value &aValue)
{
    static constexpr std::string_view kNames[]
        = {"empty", "integer", "float", "boolean", "text", "date", "time", "date-time", "blob"};
    return kNames[aValue.index()];
}

// Holds references only: the ByteWriter, field and coding must outlive it. EncodeRows makes a
// temporary one per value.
class ValueWriter
{
public:
    ValueWriter(ByteWriter &aWriter, const FieldDef &aField, const ColumnCoding &aColumn)
        : writer_(aWriter)
        , field_(aField)
        , column_(aColumn)
    {}

    // The column's coding, not the value's type, chooses the format. A value of the wrong kind
    // fails with the field's name.
    void Write(const Value &aValue)
    {
        switch (column_.coding) {
        case ValueCoding::SignedInt:
            WriteSigned(Get<int64_t>(aValue, "an integer"));
            return;
        case ValueCoding::UnsignedInt:
            // Unsigned columns take the same int64 as signed ones, checked by WriteUnsigned.
            WriteUnsigned(Get<int64_t>(aValue, "an integer"));
            return;
        case ValueCoding::Boolean:
            writer_.Unsigned(Get<bool>(aValue, "a boolean") ? 1 : 0, column_.width);
            return;
        case ValueCoding::Float:
            WriteFloat(aValue);
            return;
        case ValueCoding::Date:
            // The day is written as the bit pattern of its 32-bit value.
            writer_.U32(static_cast<uint32_t>(Get<Date>(aValue, "a date").day));
            return;
        case ValueCoding::Time:
            writer_.U32(static_cast<uint32_t>(Get<TimeOfDay>(aValue, "a time").msecs));
            return;
        case ValueCoding::DateTime: {
            // Milliseconds are stored as a double, matching ReadValueInto's DateTime case.
            const auto msecs = static_cast<double>(Get<DateTime>(aValue, "a date-time").msecs);
            writer_.Unsigned(std::bit_cast<uint64_t>(msecs), 8);
            return;
        }
        case ValueCoding::AnsiString: {
            std::string bytes = Utf8ToWindows1252(Get<TextValue>(aValue, "text"));
            // The old facility writes an empty text as a single zero byte; its readers expect that.
            if (bytes.empty())
                bytes.assign(1, '\0');
            WriteVarying(bytes, "text");
            return;
        }
        case ValueCoding::UnicodeString:
            WriteVarying(Utf8ToUtf16Le(Get<TextValue>(aValue, "text")), "text");
            return;
        case ValueCoding::VaryingBytes:
            WriteVarying(BlobBytes(aValue), "blob");
            return;
        case ValueCoding::FixedBytes:
            WriteFixedBytes(BlobBytes(aValue));
            return;
        case ValueCoding::Composite:
            return;
        }
    }

private:
    [[noreturn]] void Fail(const std::string &aWhy) const
    {
        throw DataPacketError("Cannot save field \"" + field_.name + "\": " + aWhy + ".");
    }

    // Returns a reference into aValue, or fails with both the expected kind and the kind found.
    template<typename T>
    const T &Get(const Value &aValue, std::string_view aExpected) const
    {
        const T *value = std::get_if<T>(&aValue);
        if (value == nullptr)
            Fail("it holds a value of type " + std::string(ValueKindName(aValue)) + " where "
                 + std::string(aExpected) + " is expected");
        return *value;
    }

    // A text value is accepted in a blob column as its UTF-8 bytes.
    std::string_view BlobBytes(const Value &aValue) const
    {
        if (const auto *text = std::get_if<TextValue>(&aValue))
            return *text;
        return Get<Blob>(aValue, "a blob").bytes;
    }

    void WriteSigned(int64_t aNumber)
    {
        const size_t bits = 8 * column_.width;
        if (bits < 64) {
            // For example, at width 2 the limit is 32768, so -32768 to 32767 are accepted.
            const int64_t limit = int64_t{1} << (bits - 1);
            if (aNumber < -limit || aNumber >= limit)
                Fail("the value " + std::to_string(aNumber) + " does not fit its " + std::to_string(bits)
                     + "-bit column");
        }
        writer_.Unsigned(static_cast<uint64_t>(aNumber), column_.width);
    }

    void WriteUnsigned(int64_t aNumber)
    {
        const size_t bits = 8 * column_.width;
        // For example, at width 1 the value 256 shifts right by 8 to 1, so it does not fit and
        // fails.
        if (bits < 64 && (aNumber < 0 || static_cast<uint64_t>(aNumber) >> bits != 0))
            Fail("the value " + std::to_string(aNumber) + " does not fit its unsigned " + std::to_string(bits)
                 + "-bit column");
        writer_.Unsigned(static_cast<uint64_t>(aNumber), column_.width);
    }

    void WriteFloat(const Value &aValue)
    {
        double number = 0;
        // An integer is accepted in a float column and converted to double.
        if (const auto *integer = std::get_if<int64_t>(&aValue))
            number = static_cast<double>(*integer);
        else
            number = Get<double>(aValue, "a number");
        if (column_.width == 4) {
            // Magnitudes beyond the largest float are refused rather than written as infinity.
            if (std::fabs(number) > std::numeric_limits<float>::max())
                Fail("the number " + FormatShortest(number) + " does not fit its 4-byte column");
            writer_.U32(std::bit_cast<uint32_t>(static_cast<float>(number)));
        } else
            writer_.Unsigned(std::bit_cast<uint64_t>(number), 8);
    }

    void WriteVarying(std::string_view aBytes, std::string_view aWhat)
    {
        // The limit is the largest length the prefix can hold: 255 at width 1, 65535 at width 2,
        // and 32 bits at width 4.
        const uint64_t limit = column_.width >= 4 ? std::numeric_limits<uint32_t>::max()
                                                  : (uint64_t{1} << (8 * column_.width)) - 1;
        if (aBytes.size() > limit)
            Fail("the " + std::string(aWhat) + " takes " + std::to_string(aBytes.size())
                 + " bytes, more than its column can hold (" + std::to_string(limit) + ")");
        writer_.Unsigned(aBytes.size(), column_.width);
        writer_.Bytes(aBytes);
    }

    void WriteFixedBytes(std::string_view aBytes)
    {
        // A shorter value is padded with zeros. For example, 3 bytes in an 8-byte column add 5
        // zeros.
        if (aBytes.size() > column_.width)
            Fail("the value takes " + std::to_string(aBytes.size()) + " bytes, more than its column's "
                 + std::to_string(column_.width));
        writer_.Bytes(aBytes);
        writer_.Bytes(std::string(column_.width - aBytes.size(), '\0'));
    }

    ByteWriter &writer_;
    const FieldDef &field_;
    const ColumnCoding &column_;
};

// ---- decoding ----

// The records as the file holds them: each record's values, its status and which of its cells are marked
// "not changed" (one map for the whole file, made only when a cell is marked), so that a record costs no
// allocation beyond its values.
struct RawRows
{
    std::vector<std::vector<Value>> values;
    std::vector<uint8_t> status;
    size_t columns = 0;
    std::vector<bool> notChanged; // row × columns + column; empty while no cell is marked

    // An empty map means no cell is marked.
    bool NotChanged(size_t aRow, size_t aColumn) const
    {
        return !notChanged.empty() && notChanged[aRow * columns + aColumn];
    }
    // The first marked cell allocates the map for every row, so values must already hold all
    // records. DecodePacket sizes them before reading.
    void SetNotChanged(size_t aRow, size_t aColumn, bool aMarked)
    {
        if (notChanged.empty()) {
            if (!aMarked)
                return;
            notChanged.assign(values.size() * columns, false);
        }
        notChanged[aRow * columns + aColumn] = aMarked;
    }
};

// Only text and blob bytes count against the copy budget. Other values are treated as free.
size_t TextBytes(const Value &aValue)
{
    if (const auto *text = std::get_if<TextValue>(&aValue))
        return text->size();
    if (const auto *blob = std::get_if<Blob>(&aValue))
        return blob->bytes.size();
    return 0;
}

// Applies the change log: a modified row's "not changed" cells take the previous version's value, and the
// current version of a row keeps the place of the row it replaced. Entries come in the order the changes
// were made, so a chain of edits resolves in one pass.
//
// A superseded version is never shown, so its values move on to the next version. Only a damaged log points
// at a row that is still current (or at one row many times); copies made for it are limited to the size of
// the file, so that a few bytes of log cannot multiply a large blob without end.
std::vector<size_t> ApplyChangeLog(const PacketProperty &aLog, RawRows &aRaw, size_t aCopyBudget)
{
    std::vector<std::vector<Value>> &aRows = aRaw.values;
    // Each row starts in its own place. An entry moves a row into its predecessor's place.
    std::vector<size_t> place(aRows.size());
    std::iota(place.begin(), place.end(), size_t{0});

    // The log is an array of 4-byte elements: a count word, then triples of (row, previous,
    // action). For example, 28 value bytes hold 2 entries.
    if (aLog.size != 4 || aLog.value.size() < 4 || (aLog.value.size() - 4) % 12 != 0)
        ThrowDamaged("the change log is malformed");
    const auto entryValue = [&](size_t aIndex) {
        // aIndex counts 4-byte words after the leading count.
        return FromLittleEndian(std::string_view(aLog.value).substr(4 + 4 * aIndex, 4));
    };
    const size_t entries = (aLog.value.size() - 4) / 12;
    for (size_t e = 0; e < entries; ++e) {
        const uint64_t row = entryValue(3 * e);
        const uint64_t previous = entryValue(3 * e + 1);
        const uint64_t action = entryValue(3 * e + 2);
        // Row numbers start at 1. A previous of 0 means the row has no earlier version.
        if (row == 0 || row > aRows.size() || previous > aRows.size())
            ThrowDamaged("change log entry " + std::to_string(e + 1) + " points outside the records");
        if ((action & kActionModified) == 0 || previous == 0 || previous == row)
            continue;
        std::vector<Value> &current = aRows[row - 1];
        std::vector<Value> &before = aRows[previous - 1];
        // A hidden previous version is never shown, so its values can be moved rather than copied.
        const bool beforeHidden = (aRaw.status[previous - 1] & kHiddenStatus) != 0;
        for (size_t c = 0; c < current.size(); ++c) {
            if (!aRaw.NotChanged(row - 1, c))
                continue;
            if (beforeHidden) {
                current[c] = std::move(before[c]);
            } else {
                const size_t bytes = TextBytes(before[c]);
                if (bytes > aCopyBudget)
                    ThrowDamaged("its change log repeats records");
                aCopyBudget -= bytes;
                current[c] = before[c];
            }
            // The cell stays marked only if the previous version's own cell was still unresolved.
            aRaw.SetNotChanged(row - 1, c, aRaw.NotChanged(previous - 1, c));
        }
        // For example, if row 3 replaces row 1, place[2] becomes 0 and row 3 sorts where row 1
        // stood. A later row 5 that replaces row 3 inherits 0 as well.
        place[row - 1] = place[previous - 1];
    }
    return place;
}

// Reads one definition: name, size word, type word, attributes word and properties. It returns the
// field and stores its coding in aCoding.
FieldDef ReadColumn(ByteReader &aReader, ColumnCoding &aCoding)
{
    FieldDef field;
    // Column names are stored in a single-byte code page and converted to UTF-8.
    field.name = Windows1252ToUtf8(aReader.Bytes(aReader.U8()));
    field.storage.sizeWord = aReader.U16();
    field.storage.typeWord = aReader.U16();
    field.storage.attributes = aReader.U16();
    field.storage.properties = ReadProperties(aReader);
    field.kind = FieldKind::Stored;

    aCoding = CodingOf(field.name, field.storage.typeWord, field.storage.sizeWord);
    field.type = FieldTypeOf(aCoding.coding, field.storage.properties);
    // Unicode WIDTH is in bytes and is halved to characters, so WIDTH 200 gives size 100, the
    // inverse of DerivedStorage.
    if (aCoding.coding == ValueCoding::UnicodeString)
        field.size = WidthProperty(field.storage.properties) / 2;
    else if (aCoding.coding == ValueCoding::AnsiString)
        field.size = WidthProperty(field.storage.properties);
    return field;
}

} // namespace

Packet DecodePacket(std::string_view aBytes)
{
    // A wrong signature is reported as "not a dataset file" rather than as damage.
    if (aBytes.size() < kMagic.size() || aBytes.substr(0, kMagic.size()) != kMagic)
        throw DataPacketError("The file is not a dataset file.");

    ByteReader reader(aBytes);
    reader.SetPart("header");
    reader.Bytes(kMagic.size());
    const uint32_t version = reader.U32();
    // Only the low 16 bits of the version word are checked, as the major version.
    const uint32_t major = version & 0xFFFF;
    if (major != 1 && major != 2)
        throw DataPacketError("The dataset file has version " + std::to_string(major)
                              + ", which this program cannot read.");
    const uint32_t headerSize = reader.U32();
    if (headerSize != kHeaderSize)
        ThrowDamaged("its header size is " + std::to_string(headerSize) + " instead of 24");
    const uint16_t columnCount = reader.U16();
    if (columnCount == 0 || columnCount > kMaxColumns)
        ThrowDamaged("it claims " + std::to_string(columnCount) + " columns");
    const uint32_t recordCount = reader.U32();
    const uint32_t flags = reader.U32();
    const uint16_t firstRecord = reader.U16();
    if ((flags & kFlagMetadata) == 0)
        throw DataPacketError("The dataset file carries no column definitions, so it cannot be read.");

    Packet packet;
    // codings is kept parallel to packet.fields and is indexed by the same column number.
    std::vector<ColumnCoding> codings(columnCount);
    reader.SetPart("column definitions");
    for (size_t c = 0; c < columnCount; ++c)
        packet.fields.push_back(ReadColumn(reader, codings[c]));

    reader.SetPart("dataset properties");
    // Points into datasetProperties, which is not changed afterwards, so the pointer stays valid.
    const PacketProperty *changeLog = nullptr;
    std::vector<PacketProperty> datasetProperties = ReadProperties(reader);
    for (const PacketProperty &property : datasetProperties) {
        // CHANGE_LOG and a well-formed AUTOINCVALUE are consumed here. Every other property is
        // kept for saving.
        if (EqualsNoCase(property.name, kChangeLog)) {
            changeLog = &property;
        } else if (EqualsNoCase(property.name, kAutoIncValue) && property.size == 4
                   && (property.type == kSignedInt || property.type == kUnsignedInt)) {
            // The four bytes are reinterpreted as a signed 32-bit number.
            const auto next = static_cast<uint32_t>(FromLittleEndian(property.value));
            packet.autoIncValue = static_cast<int32_t>(next);
        } else {
            packet.properties.push_back(property);
        }
    }

    reader.SetPart("records");
    if ((flags & kFlagRowOffset) != 0) {
        // The records may not start before the end of the definitions and properties just read.
        if (firstRecord < reader.Position())
            ThrowDamaged("its first record would start inside the column definitions");
        reader.Seek(firstRecord);
    }
    // Two bits per column, rounded up to whole bytes. For example, 5 columns need 10 bits, so 2
    // bytes.
    const size_t mapBytes = (2 * size_t{columnCount} + 7) / 8;
    // Every record takes at least its status byte and map. The claimed count is bounded this way
    // before anything is allocated for it.
    if (recordCount > reader.Remaining() / (1 + mapBytes))
        ThrowDamaged("it claims " + std::to_string(recordCount) + " records, more than its size allows");

    // The records are read straight into the packet; only a file with a change log or with records that
    // are not current needs them moved afterwards.
    RawRows raw;
    raw.values.resize(recordCount);
    raw.status.resize(recordCount);
    raw.columns = columnCount;
    bool allCurrent = true;
    for (size_t r = 0; r < recordCount; ++r) {
        std::vector<Value> &values = raw.values[r];
        raw.status[r] = reader.U8();
        allCurrent = allCurrent && (raw.status[r] & kHiddenStatus) == 0;
        const std::string_view map = reader.Bytes(mapBytes);
        values.resize(columnCount);
        for (size_t c = 0; c < columnCount; ++c) {
            if (codings[c].coding == ValueCoding::Composite)
                continue;
            // Column c sits in byte c / 4 at bits 2 * (c % 4). For example, column 5 is in byte 1,
            // bits 2 and 3.
            const unsigned bits = (static_cast<unsigned char>(map[c / 4]) >> (2 * (c % 4))) & 3u;
            if (bits == kPresent) {
                try {
                    ReadValueInto(reader, codings[c], values[c]);
                } catch (const ImpossibleValue &impossible) {
                    // The error names the 1-based record and the column where the bad value was
                    // found.
                    ThrowDamaged("record " + std::to_string(r + 1) + ", column "
                                 + QuoteForMessage(packet.fields[c].name) + ": " + impossible.what);
                }
            } else if (bits == kNotChanged)
                raw.SetNotChanged(r, c, true);
        }
    }
    // Trailing bytes mean the record layout was misread, so they are reported as damage.
    if (reader.Remaining() != 0)
        ThrowDamaged(std::to_string(reader.Remaining()) + " unexpected bytes follow the last record");

    // With no change log and only current records, the rows are already final and are moved across
    // whole.
    if (changeLog == nullptr && allCurrent) {
        packet.rows = std::move(raw.values);
        return packet;
    }
    // Indices of current records, in file order.
    std::vector<size_t> current;
    for (size_t r = 0; r < raw.values.size(); ++r) {
        if ((raw.status[r] & kHiddenStatus) == 0)
            current.push_back(r);
    }
    // Without a change log every record keeps its own place, and the records are in order already.
    if (changeLog != nullptr) {
        // The copy budget is the file's own size in bytes.
        const std::vector<size_t> place = ApplyChangeLog(*changeLog, raw, aBytes.size());
        // The sort is stable, so rows that share a place keep their file order.
        std::stable_sort(current.begin(), current.end(),
                         [&](size_t aLeft, size_t aRight) { return place[aLeft] < place[aRight]; });
    }
    packet.rows.reserve(current.size());
    for (size_t r : current)
        packet.rows.push_back(std::move(raw.values[r]));
    return packet;
}

namespace {

std::string EncodeRows(const std::vector<FieldDef> &aFields,
                       const std::vector<const std::vector<Value> *> &aRows,
                       std::optional<int32_t> aAutoIncValue, const std::vector<PacketProperty> &aProperties)
{
    // A stored field's index among aFields, its layout, and the coding derived from that layout.
    struct Column
    {
        size_t fieldIndex = 0;
        ColumnStorage storage;
        ColumnCoding coding;
    };
    // Computed fields are never kept, so they have no column in the file.
    std::vector<Column> columns;
    bool hasNewerTypes = false;
    for (size_t f = 0; f < aFields.size(); ++f) {
        const FieldDef &field = aFields[f];
        if (field.kind == FieldKind::Computed)
            continue;
        Column column;
        column.fieldIndex = f;
        // A type word of 0 means the field has no stored layout, so one is derived from its field
        // type.
        column.storage = field.storage.typeWord == 0 ? DerivedStorage(field) : field.storage;
        column.coding = CodingOf(field.name, column.storage.typeWord, column.storage.sizeWord);
        // Any code above kBytes makes the file version 2; otherwise it is version 1.
        hasNewerTypes = hasNewerTypes || (column.storage.typeWord & kCodeMask) > kBytes;
        columns.push_back(std::move(column));
    }
    if (columns.empty())
        throw DataPacketError("A dataset without stored fields cannot be saved.");
    if (columns.size() > kMaxColumns)
        throw DataPacketError("A dataset with more than " + std::to_string(kMaxColumns)
                              + " fields cannot be saved.");
    // The record count field is 32 bits.
    if (aRows.size() > std::numeric_limits<uint32_t>::max())
        throw DataPacketError("The dataset has too many records to be saved.");

    ByteWriter writer;
    writer.Bytes(kMagic);
    writer.U32(hasNewerTypes ? 2 : 1);
    writer.U32(kHeaderSize);
    writer.U16(static_cast<uint16_t>(columns.size()));
    writer.U32(static_cast<uint32_t>(aRows.size()));
    writer.U32(kFlagMetadata | kFlagRowOffset);
    // A placeholder for the 16-bit first-record offset, patched after the definitions are written.
    const size_t firstRecordAt = writer.Size();
    writer.U16(0);

    for (const Column &column : columns) {
        // The length limit applies to the name's bytes after code-page conversion.
        WriteName(writer, Utf8ToWindows1252(aFields[column.fieldIndex].name), "field");
        writer.U16(column.storage.sizeWord);
        writer.U16(column.storage.typeWord);
        writer.U16(column.storage.attributes);
        if (column.storage.properties.size() > std::numeric_limits<uint16_t>::max())
            throw DataPacketError("Field \"" + aFields[column.fieldIndex].name
                                  + "\" has too many properties to be saved.");
        writer.U16(static_cast<uint16_t>(column.storage.properties.size()));
        for (const PacketProperty &property : column.storage.properties)
            WriteProperty(writer, property);
    }

    std::vector<PacketProperty> datasetProperties;
    // The given auto-increment value is written first and replaces any stored AUTOINCVALUE.
    if (aAutoIncValue)
        datasetProperties.push_back(
            ShortProperty(std::string(kAutoIncValue), kSignedInt, static_cast<uint32_t>(*aAutoIncValue), 4));
    for (const PacketProperty &property : aProperties) {
        // Only current records are written, so a change log would point at rows that are not there.
        if (EqualsNoCase(property.name, kChangeLog))
            continue;
        if (aAutoIncValue && EqualsNoCase(property.name, kAutoIncValue))
            continue;
        datasetProperties.push_back(property);
    }
    if (datasetProperties.size() > std::numeric_limits<uint16_t>::max())
        throw DataPacketError("The dataset has too many properties to be saved.");
    writer.U16(static_cast<uint16_t>(datasetProperties.size()));
    for (const PacketProperty &property : datasetProperties)
        WriteProperty(writer, property);

    // The first-record offset is 16 bits, so the definitions must end within 65535 bytes.
    if (writer.Size() > std::numeric_limits<uint16_t>::max())
        throw DataPacketError("The field definitions of the dataset are too large to be saved.");
    writer.PatchU16(firstRecordAt, static_cast<uint16_t>(writer.Size()));

    const size_t mapBytes = (2 * columns.size() + 7) / 8;
    // An estimate of 8 bytes per cell to limit reallocations. Larger values still grow the string.
    writer.Reserve(writer.Size() + aRows.size() * (1 + mapBytes + 8 * columns.size()));
    size_t record = 0;
    for (const std::vector<Value> *values : aRows) {
        const std::vector<Value> &row = *values;
        // A row has one value per field, computed fields included. The values are located through
        // fieldIndex.
        if (row.size() != aFields.size())
            throw DataPacketError("A record has " + std::to_string(row.size()) + " values for "
                                  + std::to_string(aFields.size()) + " fields and cannot be saved.");
        std::string map(mapBytes, '\0');
        for (size_t c = 0; c < columns.size(); ++c) {
            // A composite column has no value of its own; the old facility marks it "not changed".
            unsigned bits = kPresent;
            if (columns[c].coding.coding == ValueCoding::Composite)
                bits = kNotChanged;
            else if (IsNull(row[columns[c].fieldIndex]))
                bits = kNull;
            // Bits are placed in the same positions DecodePacket reads them from.
            map[c / 4] = static_cast<char>(static_cast<unsigned char>(map[c / 4]) | bits << (2 * (c % 4)));
        }
        // Status 0 marks the record current.
        writer.U8(0);
        writer.Bytes(map);
        for (const Column &column : columns) {
            const Value &value = row[column.fieldIndex];
            // Composite and null cells have no bytes, matching their map bits.
            if (column.coding.coding == ValueCoding::Composite || IsNull(value))
                continue;
            // A value the reader refuses would make the whole file unreadable: the save fails instead,
            // before anything is written, and the file there stays as it was.
            if (const std::optional<std::string> problem = StoredValueProblem(value))
                throw DataPacketError("Cannot save record " + std::to_string(record + 1) + ", field \""
                                      + aFields[column.fieldIndex].name + "\": " + *problem + ".");
            // Each value is encoded in its column's format and written after the map.
            ValueWriter(writer, aFields[column.fieldIndex], column.coding).Write(value);
        }
        // Counts records for error messages, which number them from 1.
        ++record;
    }
    return writer.Take();
}

} // namespace

// Rows are passed as pointers, so no record is copied.
std::string EncodePacket(const Packet &aPacket)
{
    std::vector<const std::vector<Value> *> rows;
    rows.reserve(aPacket.rows.size());
    for (const std::vector<Value> &row : aPacket.rows)
        rows.push_back(&row);
    return EncodeRows(aPacket.fields, rows, aPacket.autoIncValue, aPacket.properties);
}

// Saves the given rows with no dataset properties. The pointers let a caller choose which rows to
// save and in what order.
std::string EncodePacket(const std::vector<FieldDef> &aFields,
                         const std::vector<const std::vector<Value> *> &aRows,
                         std::optional<int32_t> aAutoIncValue)
{
    return EncodeRows(aFields, aRows, aAutoIncValue, {});
}

} // namespace perennia
