#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace perennia {

// Day numbers count 0001-01-01 as day 1 (the dataset file form); 1899-12-30 is day 693594.
struct Date
{
    int32_t day = 0;
    friend bool operator==(Date, Date) = default;
    friend auto operator<=>(Date, Date) = default;
};

// Milliseconds on the same day scale: day × 86,400,000 + milliseconds of the day.
struct DateTime
{
    int64_t msecs = 0;
    friend bool operator==(DateTime, DateTime) = default;
    friend auto operator<=>(DateTime, DateTime) = default;
};

// Milliseconds since midnight.
struct TimeOfDay
{
    int32_t msecs = 0;
    friend bool operator==(TimeOfDay, TimeOfDay) = default;
    friend auto operator<=>(TimeOfDay, TimeOfDay) = default;
};

// Text (or bytes) in one machine word: up to seven bytes are kept inside the word itself, longer text in
// one heap block of its own. A record keeps one value per field, so the symbols and short names of the
// large tables cost no allocation of their own and every value stays two words wide.
class TextValue
{
public:
    TextValue() noexcept = default;
    TextValue(std::string_view aText);
    TextValue(const std::string &aText)
        : TextValue(std::string_view(aText))
    {}
    TextValue(const char *aText)
        : TextValue(std::string_view(aText))
    {}
    TextValue(const TextValue &aOther)
        : TextValue(aOther.View())
    {}
    TextValue(TextValue &&aOther) noexcept
        : bits_(std::exchange(aOther.bits_, kEmpty))
    {}
    TextValue &operator=(const TextValue &aOther);
    TextValue &operator=(TextValue &&aOther) noexcept;
    ~TextValue() { Release(); }

    size_t size() const noexcept { return Inline() ? (bits_ & 0xFFu) >> 1 : Block()->size; }
    bool empty() const noexcept { return size() == 0; }
    const char *data() const noexcept
    {
        return Inline() ? reinterpret_cast<const char *>(&bits_) + 1 : Block()->bytes;
    }
    std::string_view View() const noexcept { return {data(), size()}; }
    std::string Str() const { return std::string(View()); }
    const char *begin() const noexcept { return data(); }
    const char *end() const noexcept { return data() + size(); }
    char front() const noexcept { return *data(); }
    char back() const noexcept { return data()[size() - 1]; }
    char operator[](size_t aIndex) const noexcept { return data()[aIndex]; }

    operator std::string_view() const noexcept { return View(); }
    operator std::string() const { return Str(); }

    friend bool operator==(const TextValue &aLeft, const TextValue &aRight) noexcept
    {
        return aLeft.View() == aRight.View();
    }
    friend bool operator==(const TextValue &aLeft, std::string_view aRight) noexcept
    {
        return aLeft.View() == aRight;
    }
    friend bool operator==(const TextValue &aLeft, const std::string &aRight) noexcept
    {
        return aLeft.View() == aRight;
    }
    friend bool operator==(const TextValue &aLeft, const char *aRight) noexcept
    {
        return aLeft.View() == aRight;
    }
    friend std::strong_ordering operator<=>(const TextValue &aLeft, const TextValue &aRight) noexcept
    {
        return aLeft.View() <=> aRight.View();
    }

private:
    struct HeapBlock
    {
        size_t size;
        char bytes[1];
    };
    // The low bit tells the two forms apart: set, the low byte holds the length times two and the next
    // seven bytes the text; clear, the word is the address of a HeapBlock (allocations are aligned).
    static constexpr uint64_t kEmpty = 1;
    static constexpr size_t kInlineCapacity = 7;
    static_assert(std::endian::native == std::endian::little, "the inline form keeps its length first");

    bool Inline() const noexcept { return (bits_ & 1u) != 0; }
    const HeapBlock *Block() const noexcept { return reinterpret_cast<const HeapBlock *>(bits_); }
    void Release() noexcept;

    uint64_t bits_ = kEmpty;
};

std::ostream &operator<<(std::ostream &aOut, const TextValue &aText);

struct Blob
{
    TextValue bytes;
    friend bool operator==(const Blob &, const Blob &) = default;
};

enum class FieldType {
    Id,      // 32-bit auto-increment integer
    String,  // text, kept as UTF-8 in memory
    Integer, // signed integer (32-bit in our own datasets)
    Float,   // IEEE double
    Date,
    Time,
    DateTime,
    Boolean,
    Blob,
    Composite, // a grouping column of foreign files; it never carries a value
};

std::string_view FieldTypeName(FieldType aType);

// One field value; monostate is the empty (null) value.
using Value = std::variant<std::monostate, int64_t, double, bool, TextValue, Date, TimeOfDay, DateTime, Blob>;
static_assert(sizeof(Value) == 16, "a value is one word of payload and its kind");

inline bool IsNull(const Value &aValue)
{
    return std::holds_alternative<std::monostate>(aValue);
}

} // namespace perennia

namespace perennia {

// The plain text form of a value used by the command-line tool and by text access to fields: empty for
// null, yyyy-mm-dd dates, yyyy-mm-ddThh:mm:ss date-times, true/false, floats in the shortest form that
// reads back as the same number. Blobs are written as their bytes.
std::string FormatValue(const Value &aValue);

// Reads the plain text form for a field of the given type; empty text is null. Throws
// std::invalid_argument with a message quoting the text (at most 80 characters of it) when it does not fit
// the type; a number must be finite and text must be well-formed UTF-8.
Value ParseValue(std::string_view aText, FieldType aType);

std::string FormatShortest(double aNumber);

// Orders two values of one field: empty values first, then by value. Strings compare by their UTF-8
// bytes, or with ASCII letters folded when aCaseInsensitive.
int CompareValues(const Value &aLeft, const Value &aRight, bool aCaseInsensitive);

// The magnitude of a number, a boolean (1 or 0) or a date (days since 1899-12-30); nullopt for others.
std::optional<double> NumericOf(const Value &aValue);

// A number field's value for arithmetic: empty (or not a number) reads as 0, as the system's rules treat
// an empty field.
double NumberOf(const Value &aValue);

} // namespace perennia
