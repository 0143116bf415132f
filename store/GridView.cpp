/*
 * Turns filter criteria into captions for people, into expression text that FilterExpression
 * parses, and into a length-prefixed stored form that a strict reader turns back into criteria.
 * GridView holds one list's filter, find text, sort order and selection, and keeps the selection
 * as values of the key field, not as row numbers. ShownRows is the path every display query takes:
 * the active filter, then the find text, then a stable sort. Marks, ShownIds, SelectedRows and
 * SelectedIds build on it. Setters that compare with the current value notify observers only on a
 * real change.
 */
#include "GridView.h"

#include "Calendar.h"
#include "Dataset.h"
#include "FilterExpression.h"
#include "NumberFormat.h"
#include "Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_set>
#include <utility>

namespace perennia {

namespace {

// One row of kOperators: the operator, its caption text (also used as comparison syntax for the
// four ordering operators), and the word written into stored filters.
struct OperatorText
{
    FilterOperator op;
    std::string_view caption;
    std::string_view stored;
};

// Stored words must stay unique and unchanged, since Reader maps a stored word back to its
// operator through this table and refuses any word not found. FilterOperators returns operators in
// this order.
constexpr std::array<OperatorText, 14> kOperators = {{
    {FilterOperator::Equal, "=", "equal"},
    {FilterOperator::NotEqual, "<>", "not_equal"},
    {FilterOperator::Less, "<", "less"},
    {FilterOperator::LessOrEqual, "<=", "less_or_equal"},
    {FilterOperator::Greater, ">", "greater"},
    {FilterOperator::GreaterOrEqual, ">=", "greater_or_equal"},
    {FilterOperator::Like, "like", "like"},
    {FilterOperator::NotLike, "not like", "not_like"},
    {FilterOperator::IsBlank, "is blank", "is_blank"},
    {FilterOperator::IsNotBlank, "is not blank", "is_not_blank"},
    {FilterOperator::Between, "between", "between"},
    {FilterOperator::NotBetween, "not between", "not_between"},
    {FilterOperator::InList, "in", "in"},
    {FilterOperator::NotInList, "not in", "not_in"},
}};

// A linear scan; an operator value not in the table throws FilterError, so every caption,
// expression and stored form refuses such a condition.
const OperatorText &TextOf(FilterOperator aOp)
{
    for (const OperatorText &entry : kOperators)
        if (entry.op == aOp)
            return entry;
    throw FilterError("The filter holds an unknown comparison.");
}

// Nesting deeper than this is refused when reading stored bytes, so that damaged input cannot exhaust
// the stack.
constexpr int kMaxGroupDepth = 32;

// Every format check in Reader ends here; being noreturn lets ReadValue end without a return after
// calling it.
[[noreturn]] void Unreadable()
{
    throw FilterError("The stored filter cannot be read.");
}

// Field names go into the expression unquoted, so only plain names are accepted: a stored filter must
// not be able to smuggle in a condition its caption does not show.
void RequirePlainFieldName(std::string_view aField)
{
    // The first character must be a letter or underscore: "last_price" passes, while "2nd", "a.b"
    // and an empty name fail.
    bool plain = !aField.empty() && !(aField[0] >= '0' && aField[0] <= '9');
    for (const char c : aField)
        plain = plain
                && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (!plain)
        throw FilterError("The filter names a field that cannot be used: \"" + std::string(aField) + "\".");
}

// Caption text: doubles through FloatToStr and booleans as True/False; every other kind through
// FormatValue.
std::string CaptionValue(const Value &aValue)
{
    if (const auto *number = std::get_if<double>(&aValue))
        return FloatToStr(*number);
    if (const auto *flag = std::get_if<bool>(&aValue))
        return *flag ? "True" : "False";
    return FormatValue(aValue);
}

// Each single quote is doubled inside the quotes, so O'Neil becomes 'O''Neil' and cannot end the
// literal early.
std::string Quoted(std::string_view aText)
{
    std::string out = "'";
    for (const char c : aText) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// Dates become day numbers offset by kDelphiEpochDay, date-times go through ToSettingsDays, and a
// time becomes a fraction of a day, so half of kMsecsPerDay gives 0.5. A blob or any other kind
// throws FilterError.
std::string ExpressionValue(const Value &aValue)
{
    if (const auto *text = std::get_if<TextValue>(&aValue))
        return Quoted(*text);
    if (const auto *flag = std::get_if<bool>(&aValue))
        return *flag ? "True" : "False";
    if (const auto *number = std::get_if<int64_t>(&aValue))
        return std::to_string(*number);
    if (const auto *number = std::get_if<double>(&aValue))
        return FormatShortest(*number);
    if (const auto *date = std::get_if<Date>(&aValue))
        return std::to_string(static_cast<int64_t>(date->day) - kDelphiEpochDay);
    if (const auto *dateTime = std::get_if<DateTime>(&aValue))
        return FormatShortest(ToSettingsDays(*dateTime));
    if (const auto *time = std::get_if<TimeOfDay>(&aValue))
        return FormatShortest(static_cast<double>(time->msecs) / static_cast<double>(kMsecsPerDay));
    throw FilterError("A filter cannot compare with a value of this kind.");
}

// Uses displayName when set, else the field name: Between on price with 1 and 5 reads "price
// between 1 and 5", and InList with 1 and 2 reads "price in (1, 2)".
std::string ConditionCaption(const FilterCondition &aCondition)
{
    const std::string name = aCondition.displayName.empty() ? aCondition.field : aCondition.displayName;
    const std::string_view op = TextOf(aCondition.op).caption;
    switch (aCondition.op) {
    case FilterOperator::IsBlank:
    case FilterOperator::IsNotBlank:
        return name + " " + std::string(op);
    case FilterOperator::Between:
    case FilterOperator::NotBetween:
        return name + " " + std::string(op) + " " + CaptionValue(aCondition.value) + " and "
               + CaptionValue(aCondition.value2);
    case FilterOperator::InList:
    case FilterOperator::NotInList: {
        std::string list;
        for (const Value &value : aCondition.values)
            list += (list.empty() ? "" : ", ") + CaptionValue(value);
        return name + " " + std::string(op) + " (" + list + ")";
    }
    default:
        return name + " " + std::string(op) + " " + CaptionValue(aCondition.value);
    }
}

// A condition on a value is false for an empty field, whatever the comparison; only "is blank" selects
// empty fields.
std::string ConditionExpression(const FilterCondition &aCondition)
{
    const std::string &f = aCondition.field;
    // Checked before any text is built, so a bad name throws whatever the operator.
    RequirePlainFieldName(f);
    // A null value turns = and <> into the IS NULL and IS NOT NULL tests instead of a comparison
    // with null.
    const bool blankValue = IsNull(aCondition.value);
    switch (aCondition.op) {
    case FilterOperator::Equal:
        return blankValue ? f + " IS NULL" : f + " = " + ExpressionValue(aCondition.value);
    case FilterOperator::NotEqual:
        return blankValue ? f + " IS NOT NULL" : f + " <> " + ExpressionValue(aCondition.value);
    case FilterOperator::Less:
    case FilterOperator::LessOrEqual:
    case FilterOperator::Greater:
    case FilterOperator::GreaterOrEqual:
        // The caption text of these four operators is also valid comparison syntax, e.g. "price >=
        // 10".
        return f + " " + std::string(TextOf(aCondition.op).caption) + " " + ExpressionValue(aCondition.value);
    case FilterOperator::Like:
        return f + " LIKE " + ExpressionValue(aCondition.value);
    case FilterOperator::NotLike:
        // The negated forms add IS NOT NULL so that an empty field stays out, as the rule above
        // the function requires.
        return "(" + f + " IS NOT NULL AND NOT (" + f + " LIKE " + ExpressionValue(aCondition.value) + "))";
    case FilterOperator::IsBlank:
        return f + " IS NULL";
    case FilterOperator::IsNotBlank:
        return f + " IS NOT NULL";
    case FilterOperator::Between:
        return "(" + f + " >= " + ExpressionValue(aCondition.value) + " AND " + f
               + " <= " + ExpressionValue(aCondition.value2) + ")";
    case FilterOperator::NotBetween:
        // Two strict comparisons joined by OR: with 1 and 5 this gives "(price < 1 OR price > 5)".
        return "(" + f + " < " + ExpressionValue(aCondition.value) + " OR " + f + " > "
               + ExpressionValue(aCondition.value2) + ")";
    case FilterOperator::InList:
    case FilterOperator::NotInList: {
        // An empty list is not written as "()": "in" with no values matches nothing, and "not in"
        // matches every field that is not empty.
        if (aCondition.values.empty())
            return aCondition.op == FilterOperator::InList ? "False" : f + " IS NOT NULL";
        std::string list;
        for (const Value &value : aCondition.values)
            list += (list.empty() ? "" : ", ") + ExpressionValue(value);
        if (aCondition.op == FilterOperator::InList)
            return f + " IN (" + list + ")";
        return "(" + f + " IS NOT NULL AND NOT (" + f + " IN (" + list + ")))";
    }
    }
    // Reached only for an operator value outside the named cases.
    throw FilterError("The filter holds an unknown comparison.");
}

// The stored form: a word "PFC1", then length-prefixed items ("3:and"), nested as the criteria are.
class Writer
{
public:
    // The prefix is the byte count in decimal, so "and" becomes "3:and" and an empty string "0:".
    void Item(std::string_view aText)
    {
        out_ += std::to_string(aText.size());
        out_ += ':';
        out_ += aText;
    }
    // A count is an ordinary item holding decimal text; Reader::Count reads it back and bounds it.
    void Count(std::size_t aCount) { Item(std::to_string(aCount)); }
    // Each value is two items, a type word and then its text; null carries an empty second item so
    // every value has the same shape. Any alternative not named in the branches is written as a
    // blob from its bytes member.
    void ValueItem(const Value &aValue)
    {
        std::visit(
            [this](const auto &aItem) {
                using T = std::decay_t<decltype(aItem)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    Item("null");
                    Item("");
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    Item("int");
                    Item(std::to_string(aItem));
                } else if constexpr (std::is_same_v<T, double>) {
                    Item("float");
                    Item(FormatShortest(aItem));
                } else if constexpr (std::is_same_v<T, bool>) {
                    Item("bool");
                    Item(aItem ? "1" : "0");
                } else if constexpr (std::is_same_v<T, TextValue>) {
                    Item("text");
                    Item(aItem);
                } else if constexpr (std::is_same_v<T, Date>) {
                    Item("date");
                    Item(std::to_string(aItem.day));
                } else if constexpr (std::is_same_v<T, TimeOfDay>) {
                    Item("time");
                    Item(std::to_string(aItem.msecs));
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    Item("datetime");
                    Item(std::to_string(aItem.msecs));
                } else {
                    Item("blob");
                    Item(aItem.bytes);
                }
            },
            aValue);
    }
    // Order: "group", the join word, the condition count, then per condition its field, display
    // name, stored operator, value, value2, list count and list values, then the subgroup count
    // and each subgroup in turn. Reader::ReadGroup must read in exactly this order.
    void Group(const FilterCriteria &aCriteria)
    {
        Item("group");
        Item(aCriteria.join == FilterJoin::And ? "and" : "or");
        Count(aCriteria.conditions.size());
        for (const FilterCondition &condition : aCriteria.conditions) {
            Item(condition.field);
            Item(condition.displayName);
            Item(TextOf(condition.op).stored);
            ValueItem(condition.value);
            ValueItem(condition.value2);
            Count(condition.values.size());
            for (const Value &value : condition.values)
                ValueItem(value);
        }
        Count(aCriteria.groups.size());
        for (const FilterCriteria &group : aCriteria.groups)
            Group(group);
    }
    // Moves the buffer out, so the Writer is spent afterwards.
    std::string Take() { return std::move(out_); }

private:
    // The format word leads, so Reader can refuse input that does not start with it.
    std::string out_ = "PFC1";
};

class Reader
{
public:
    // Keeps only a view, so aBytes must outlive the Reader and every view that Item returns.
    explicit Reader(std::string_view aBytes)
        : bytes_(aBytes)
    {
        if (bytes_.substr(0, 4) != "PFC1")
            Unreadable();
        pos_ = 4;
    }

    // Reads "<length>:<bytes>" at pos_: at "5:hello3:and" it returns "hello" and leaves pos_ on
    // the "3". A missing colon, an empty length or one of more than 10 digits, non-digits, and a
    // length running past the end are refused.
    std::string_view Item()
    {
        const std::size_t colon = bytes_.find(':', pos_);
        if (colon == std::string_view::npos || colon == pos_ || colon - pos_ > 10)
            Unreadable();
        std::size_t length = 0;
        const auto [ptr, ec] = std::from_chars(bytes_.data() + pos_, bytes_.data() + colon, length);
        // The length is compared with the bytes left after the colon, not added to colon, so a
        // huge length cannot wrap the sum.
        if (ec != std::errc() || ptr != bytes_.data() + colon || length > bytes_.size() - colon - 1)
            Unreadable();
        const std::string_view item = bytes_.substr(colon + 1, length);
        pos_ = colon + 1 + length;
        return item;
    }

    // Parses one whole item as T; empty text, trailing characters such as "12x", and out-of-range
    // values are refused.
    template<typename T>
    T Number()
    {
        const std::string_view text = Item();
        T value{};
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
            Unreadable();
        return value;
    }

    // Every item takes at least two bytes, which bounds a count by what is left.
    std::size_t Count()
    {
        // With 9 bytes left, any count above 4 is refused, so a damaged count cannot drive the
        // loops that use it far past the input.
        const auto count = Number<std::size_t>();
        if (count > (bytes_.size() - pos_) / 2)
            Unreadable();
        return count;
    }

    // The inverse of Writer::ValueItem; an unknown type word, a null whose second item is not
    // empty, or a bool other than "0" or "1" is refused.
    Value ReadValue()
    {
        const std::string_view type = Item();
        if (type == "null") {
            if (!Item().empty())
                Unreadable();
            return {};
        }
        if (type == "int")
            return Number<int64_t>();
        if (type == "float")
            return Number<double>();
        if (type == "bool") {
            const std::string_view flag = Item();
            if (flag != "0" && flag != "1")
                Unreadable();
            return flag == "1";
        }
        if (type == "text")
            return std::string(Item());
        if (type == "date")
            return Date{Number<int32_t>()};
        if (type == "time")
            return TimeOfDay{Number<int32_t>()};
        if (type == "datetime")
            return DateTime{Number<int64_t>()};
        if (type == "blob")
            return Blob{std::string(Item())};
        Unreadable();
    }

    // aDepth starts at 0 and grows by one per nested group; a depth above kMaxGroupDepth is
    // refused before anything is read.
    FilterCriteria ReadGroup(int aDepth)
    {
        if (aDepth > kMaxGroupDepth || Item() != "group")
            Unreadable();
        FilterCriteria criteria;
        const std::string_view join = Item();
        if (join == "and")
            criteria.join = FilterJoin::And;
        else if (join == "or")
            criteria.join = FilterJoin::Or;
        else
            Unreadable();
        for (std::size_t n = Count(); n > 0; --n) {
            FilterCondition condition;
            condition.field = std::string(Item());
            condition.displayName = std::string(Item());
            const std::string_view op = Item();
            const auto known = std::find_if(kOperators.begin(), kOperators.end(),
                                            [op](const OperatorText &aEntry) { return aEntry.stored == op; });
            // A stored operator word that no table entry has makes the whole filter unreadable.
            if (known == kOperators.end())
                Unreadable();
            condition.op = known->op;
            condition.value = ReadValue();
            condition.value2 = ReadValue();
            for (std::size_t v = Count(); v > 0; --v)
                condition.values.push_back(ReadValue());
            criteria.conditions.push_back(std::move(condition));
        }
        for (std::size_t n = Count(); n > 0; --n)
            criteria.groups.push_back(ReadGroup(aDepth + 1));
        return criteria;
    }

    // Deserialize uses this to refuse bytes that trail the filter.
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

} // namespace

std::vector<FilterOperator> FilterOperators()
{
    std::vector<FilterOperator> operators;
    for (const OperatorText &entry : kOperators)
        operators.push_back(entry.op);
    return operators;
}

std::string_view FilterOperatorCaption(FilterOperator aOp)
{
    return TextOf(aOp).caption;
}

std::string FilterValueText(const Value &aValue)
{
    return CaptionValue(aValue);
}

// Empty when no condition is anywhere in the tree; a group holding only empty subgroups counts as
// empty too.
bool FilterCriteria::IsEmpty() const
{
    return conditions.empty() && std::all_of(groups.begin(), groups.end(), [](const FilterCriteria &aGroup) {
               return aGroup.IsEmpty();
           });
}

// A stored caption wins; otherwise the conditions and then each non-empty group are joined by "
// and " or " or ", with groups in parentheses, e.g. "A and (B or C)".
std::string FilterCriteria::Caption() const
{
    if (!caption.empty())
        return caption;
    const std::string joint = join == FilterJoin::And ? " and " : " or ";
    std::string out;
    for (const FilterCondition &condition : conditions)
        out += (out.empty() ? "" : joint) + ConditionCaption(condition);
    for (const FilterCriteria &group : groups)
        if (!group.IsEmpty())
            out += (out.empty() ? "" : joint) + "(" + group.Caption() + ")";
    return out;
}

// Built the same way as Caption, but from ConditionExpression with AND/OR, so a bad field name or
// value throws FilterError here. Empty groups are skipped, so no "()" appears, and criteria that
// are empty everywhere give an empty string.
std::string FilterCriteria::Expression() const
{
    const std::string joint = join == FilterJoin::And ? " AND " : " OR ";
    std::string out;
    for (const FilterCondition &condition : conditions)
        out += (out.empty() ? "" : joint) + ConditionExpression(condition);
    for (const FilterCriteria &group : groups)
        if (!group.IsEmpty())
            out += (out.empty() ? "" : joint) + "(" + group.Expression() + ")";
    return out;
}

std::string FilterCriteria::Serialize() const
{
    Writer writer;
    writer.Group(*this);
    // Written after the conditions, and only when there is one, so that a filter stored without a name
    // reads as before.
    if (!caption.empty()) {
        writer.Item("caption");
        writer.Item(caption);
    }
    return writer.Take();
}

// Accepts the group alone, or the group followed by exactly a "caption" item and non-empty text;
// anything else throws FilterError.
FilterCriteria FilterCriteria::Deserialize(std::string_view aBytes)
{
    Reader reader(aBytes);
    FilterCriteria criteria = reader.ReadGroup(0);
    if (!reader.AtEnd()) {
        if (reader.Item() != "caption")
            Unreadable();
        criteria.caption = std::string(reader.Item());
        if (criteria.caption.empty() || !reader.AtEnd())
            Unreadable();
    }
    return criteria;
}

GridView::GridView(std::string_view aName, std::string_view aKeyField)
    : name_(aName)
    , keyField_(aKeyField)
{}

// An equal filter changes nothing and notifies no one; a new one notifies even while the filter is
// inactive.
void GridView::SetFilter(FilterCriteria aFilter)
{
    if (aFilter == filter_)
        return;
    filter_ = std::move(aFilter);
    FilterChanged();
}

void GridView::ClearFilter()
{
    SetFilter({});
}

// Turning the filter off keeps filter_, so turning it on again brings back the same criteria.
void GridView::SetFilterActive(bool aActive)
{
    if (aActive == filterActive_)
        return;
    filterActive_ = aActive;
    FilterChanged();
}

// Empty while the filter is inactive, even if criteria are set.
std::string GridView::FilterCaption() const
{
    return filterActive_ ? filter_.Caption() : std::string();
}

void GridView::SetFindText(std::string aText)
{
    if (aText == findText_)
        return;
    findText_ = std::move(aText);
    Changed();
}

// The fields are always replaced, but observers hear of it only while find text is set, since the
// fields affect nothing without it.
void GridView::SetFindFields(std::vector<std::string> aFields)
{
    findFields_ = std::move(aFields);
    if (!findText_.empty())
        Changed();
}

void GridView::SetSortOrder(std::vector<SortColumn> aOrder)
{
    if (aOrder == sortOrder_)
        return;
    sortOrder_ = std::move(aOrder);
    Changed();
}

// Without aAddToSelection the selection becomes just aId; an id already there is not added twice.
// Observers hear a Selection change even when nothing changed.
void GridView::Select(int64_t aId, bool aAddToSelection)
{
    if (!aAddToSelection)
        selection_.clear();
    if (!IsSelected(aId))
        selection_.push_back(aId);
    Changed(ViewChange::Selection);
}

// Drops duplicates while keeping the first-seen order; each id is checked through IsSelected, a
// linear search.
void GridView::SetSelection(std::vector<int64_t> aIds)
{
    selection_.clear();
    for (const int64_t id : aIds)
        if (!IsSelected(id))
            selection_.push_back(id);
    Changed(ViewChange::Selection);
}

void GridView::ClearSelection()
{
    if (selection_.empty())
        return;
    selection_.clear();
    Changed(ViewChange::Selection);
}

bool GridView::IsSelected(int64_t aId) const
{
    return std::find(selection_.begin(), selection_.end(), aId) != selection_.end();
}

// Reads the key column of one row; a negative key index or a key that is not int64 gives 0, so all
// such rows share id 0.
int64_t GridView::IdOf(const Dataset &aDataset, std::size_t aRow, int aKeyIndex) const
{
    if (aKeyIndex < 0)
        return 0;
    const Value &key = aDataset.RecordAt(aRow)[static_cast<std::size_t>(aKeyIndex)];
    if (const auto *id = std::get_if<int64_t>(&key))
        return *id;
    return 0;
}

// Returns dataset row indexes in display order: rows failing the active filter or the find text
// are dropped, then the rest are sorted.
std::vector<std::size_t> GridView::ShownRows(const Dataset &aDataset) const
{
    const std::size_t count = aDataset.RecordCount();
    std::vector<std::size_t> rows;
    rows.reserve(count);

    std::optional<FilterExpression> filter;
    if (filterActive_ && !filter_.IsEmpty())
        filter.emplace(FilterExpression::Parse(filter_.Expression(), aDataset.Fields()));

    std::vector<std::size_t> findFields;
    // Find ignores ASCII case only. Find fields missing from the dataset are skipped, so when none
    // is found, any non-empty find text hides every row.
    const std::string wanted = ToLowerAscii(findText_);
    if (!wanted.empty())
        for (const std::string &field : findFields_)
            if (const int index = aDataset.FieldIndex(field); index >= 0)
                findFields.push_back(static_cast<std::size_t>(index));

    for (std::size_t row = 0; row < count; ++row) {
        const Dataset::Record &record = aDataset.RecordAt(row);
        if (filter && !filter->Matches(record))
            continue;
        if (!wanted.empty()) {
            const bool found = std::any_of(findFields.begin(), findFields.end(), [&](std::size_t aField) {
                // A substring match on each formatted, lowered value: "app" finds "Apple".
                return ToLowerAscii(FormatValue(record[aField])).find(wanted) != std::string::npos;
            });
            if (!found)
                continue;
        }
        rows.push_back(row);
    }

    // Sort columns whose field is missing are skipped. stable_sort keeps dataset order among rows
    // equal on every key; a descending key puts the row comparing greater first.
    std::vector<std::pair<std::size_t, bool>> keys;
    for (const SortColumn &column : sortOrder_)
        if (const int index = aDataset.FieldIndex(column.field); index >= 0)
            keys.emplace_back(static_cast<std::size_t>(index), column.descending);
    if (!keys.empty()) {
        std::stable_sort(rows.begin(), rows.end(), [&](std::size_t aLeft, std::size_t aRight) {
            const Dataset::Record &left = aDataset.RecordAt(aLeft);
            const Dataset::Record &right = aDataset.RecordAt(aRight);
            for (const auto &[field, descending] : keys) {
                const int order = CompareValues(left[field], right[field], true);
                if (order != 0)
                    return descending ? order > 0 : order < 0;
            }
            return false;
        });
    }
    return rows;
}

// Moves only in Browse state, otherwise it returns false. The current record is checked first so
// that no move happens when it already has aId; after that the rows are scanned from the start.
// Returns false when the key field is missing or no row has the id.
bool GridView::MakeCurrent(Dataset &aDataset, int64_t aId) const
{
    if (aDataset.State() != DatasetState::Browse)
        return false;
    const int key = aDataset.FieldIndex(keyField_);
    if (key < 0)
        return false;
    const std::size_t count = aDataset.RecordCount();
    const std::size_t current = aDataset.RecNo();
    if (current < count && IdOf(aDataset, current, key) == aId)
        return true;
    for (std::size_t place = 0; place < count; ++place) {
        if (IdOf(aDataset, place, key) == aId) {
            aDataset.MoveTo(place);
            return true;
        }
    }
    return false;
}

// Marks are positions within aShownRows, not dataset rows; marks.current is set only when the
// cursor's record is among the shown rows.
ListMarks GridView::Marks(const Dataset &aDataset, const std::vector<std::size_t> &aShownRows) const
{
    ListMarks marks;
    // A record being inserted is in no list yet; the cursor's place still names the record it came from.
    const bool hasCurrent
        = aDataset.State() != DatasetState::Insert && aDataset.RecNo() < aDataset.RecordCount();
    const int key = aDataset.FieldIndex(keyField_);
    // Built once, so each row's check is a hash lookup instead of a scan of the selection.
    const std::unordered_set<int64_t> selected(selection_.begin(), selection_.end());
    for (std::size_t i = 0; i < aShownRows.size(); ++i) {
        if (hasCurrent && aShownRows[i] == aDataset.RecNo())
            marks.current = i;
        if (key >= 0 && !selected.empty() && selected.count(IdOf(aDataset, aShownRows[i], key)) != 0)
            marks.selected.push_back(i);
    }
    return marks;
}

// The ids of the shown rows in display order; a missing key field makes them all 0 through IdOf.
std::vector<int64_t> GridView::ShownIds(const Dataset &aDataset) const
{
    const int key = aDataset.FieldIndex(keyField_);
    std::vector<int64_t> ids;
    for (const std::size_t row : ShownRows(aDataset))
        ids.push_back(IdOf(aDataset, row, key));
    return ids;
}

// Selected rows in display order; selected ids hidden by the filter or the find text are left out.
std::vector<std::size_t> GridView::SelectedRows(const Dataset &aDataset) const
{
    const int key = aDataset.FieldIndex(keyField_);
    const std::unordered_set<int64_t> selected(selection_.begin(), selection_.end());
    std::vector<std::size_t> rows;
    for (const std::size_t row : ShownRows(aDataset))
        if (selected.count(IdOf(aDataset, row, key)) != 0)
            rows.push_back(row);
    return rows;
}

std::vector<int64_t> GridView::SelectedIds(const Dataset &aDataset) const
{
    const int key = aDataset.FieldIndex(keyField_);
    std::vector<int64_t> ids;
    for (const std::size_t row : SelectedRows(aDataset))
        ids.push_back(IdOf(aDataset, row, key));
    return ids;
}

// Wraps a parameterless observer so that it ignores the kind of change; an empty function is
// passed over.
int GridView::AddObserver(std::function<void()> aObserver)
{
    return AddObserver([observer = std::move(aObserver)](ViewChange) {
        if (observer)
            observer();
    });
}

// Ids count up from nextObserverId_ and are not reused; pass the id to RemoveObserver.
int GridView::AddObserver(std::function<void(ViewChange)> aObserver)
{
    const int id = nextObserverId_++;
    observers_.push_back({id, std::move(aObserver)});
    return id;
}

void GridView::RemoveObserver(int aObserverId)
{
    // An id that is unknown or already removed changes nothing.
    std::erase_if(observers_, [aObserverId](const Observer &aEntry) { return aEntry.id == aObserverId; });
}

void GridView::Changed(ViewChange aChange)
{
    // Copied first, so an observer may add or remove observers while being notified; one removed
    // this way still hears the current change.
    const std::vector<Observer> observers = observers_;
    for (const Observer &observer : observers)
        if (observer.notify)
            observer.notify(aChange);
}

// OnFilterChanged runs before the general observers hear the change.
void GridView::FilterChanged()
{
    if (OnFilterChanged)
        OnFilterChanged(*this);
    Changed();
}

} // namespace perennia
