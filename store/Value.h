#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

struct Blob
{
    std::string bytes;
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
using Value
    = std::variant<std::monostate, int64_t, double, bool, std::string, Date, TimeOfDay, DateTime, Blob>;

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
