#include "Value.h"

#include "Calendar.h"
#include "Text.h"

#include <charconv>
#include <stdexcept>

namespace perennia {

std::string_view FieldTypeName(FieldType aType)
{
    switch (aType) {
    case FieldType::Id:
        return "id";
    case FieldType::String:
        return "string";
    case FieldType::Integer:
        return "integer";
    case FieldType::Float:
        return "float";
    case FieldType::Date:
        return "date";
    case FieldType::Time:
        return "time";
    case FieldType::DateTime:
        return "date-time";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Blob:
        return "blob";
    case FieldType::Composite:
        return "composite";
    }
    return "unknown";
}

std::string FormatShortest(double aNumber)
{
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, aNumber);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

double NumberOf(const Value &aValue)
{
    if (const auto *number = std::get_if<double>(&aValue))
        return *number;
    if (const auto *integer = std::get_if<int64_t>(&aValue))
        return static_cast<double>(*integer);
    return 0;
}

std::string FormatValue(const Value &aValue)
{
    struct Visitor
    {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int64_t aNumber) const { return std::to_string(aNumber); }
        std::string operator()(double aNumber) const { return FormatShortest(aNumber); }
        std::string operator()(bool aFlag) const { return aFlag ? "true" : "false"; }
        std::string operator()(const std::string &aText) const { return aText; }
        std::string operator()(Date aDate) const { return FormatIsoDate(aDate); }
        std::string operator()(TimeOfDay aTime) const { return FormatIsoTime(aTime); }
        std::string operator()(DateTime aDateTime) const { return FormatIsoDateTime(aDateTime); }
        std::string operator()(const Blob &aBlob) const { return aBlob.bytes; }
    };
    return std::visit(Visitor{}, aValue);
}

namespace {

[[noreturn]] void ThrowBadText(std::string_view aText, FieldType aType)
{
    throw std::invalid_argument("\"" + std::string(aText) + "\" is not a valid "
                                + std::string(FieldTypeName(aType)) + " value");
}

} // namespace

Value ParseValue(std::string_view aText, FieldType aType)
{
    if (aText.empty())
        return {};
    switch (aType) {
    case FieldType::Id:
    case FieldType::Integer: {
        int64_t number = 0;
        const char *last = aText.data() + aText.size();
        auto [ptr, ec] = std::from_chars(aText.data() + (aText.front() == '+' ? 1 : 0), last, number);
        if (ec != std::errc() || ptr != last)
            ThrowBadText(aText, aType);
        return number;
    }
    case FieldType::Float: {
        double number = 0;
        const char *last = aText.data() + aText.size();
        auto [ptr, ec] = std::from_chars(aText.data() + (aText.front() == '+' ? 1 : 0), last, number);
        if (ec != std::errc() || ptr != last)
            ThrowBadText(aText, aType);
        return number;
    }
    case FieldType::Boolean:
        if (EqualsNoCase(aText, "true") || aText == "1")
            return true;
        if (EqualsNoCase(aText, "false") || aText == "0")
            return false;
        ThrowBadText(aText, aType);
    case FieldType::Date:
        if (auto date = ParseIsoDate(aText))
            return *date;
        ThrowBadText(aText, aType);
    case FieldType::Time:
        if (auto time = ParseIsoTime(aText))
            return *time;
        ThrowBadText(aText, aType);
    case FieldType::DateTime:
        if (auto dateTime = ParseIsoDateTime(aText))
            return *dateTime;
        ThrowBadText(aText, aType);
    case FieldType::String:
        return std::string(aText);
    case FieldType::Blob:
        return Blob{std::string(aText)};
    case FieldType::Composite:
        return {};
    }
    return {};
}

} // namespace perennia
