#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// A JSON document as the rate, chart and dividend services answer. Members are looked up by name, so the
// order the service writes them in does not matter.
class JsonValue
{
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue Boolean(bool aValue);
    static JsonValue Number(double aValue);
    static JsonValue String(std::string aValue);
    static JsonValue Array(std::vector<JsonValue> aItems);
    static JsonValue Object(std::map<std::string, JsonValue, std::less<>> aMembers);

    Kind GetKind() const { return kind_; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool IsArray() const { return kind_ == Kind::Array; }

    // The member aName of an object; nullptr for a missing member or a value that is no object.
    const JsonValue *Find(std::string_view aName) const;
    // Find through a path of member names: Find("chart")->Find("result") is At({"chart", "result"}).
    const JsonValue *At(std::initializer_list<std::string_view> aNames) const;
    // Empty unless an array or object.
    const std::vector<JsonValue> &Items() const { return items_; }
    const std::map<std::string, JsonValue, std::less<>> &Members() const { return members_; }

    // The number, or nullopt for any other kind.
    std::optional<double> AsNumber() const;
    // The text of a string, or nullopt for any other kind.
    std::optional<std::string> AsString() const;

private:
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<JsonValue> items_;
    std::map<std::string, JsonValue, std::less<>> members_;
};

// The document in aText; nullopt when it is not well-formed JSON (an HTML error page, a cut-off answer)
// or nests deeper than any answer of the services does.
std::optional<JsonValue> ParseJson(std::string_view aText);

} // namespace perennia
