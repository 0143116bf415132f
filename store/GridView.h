#pragma once

#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;

// The layout names of the lists in "structures.ini", which also name their views.
inline constexpr std::string_view kScreenerGrid = "screener2";
inline constexpr std::string_view kPortfolioGrid = "portfolio";
inline constexpr std::string_view kMatrixGrid = "matrix3";
inline constexpr std::string_view kDividendHistoryGrid = "dividendhistory";

enum class FilterOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Like, // value with % and _ wildcards
    NotLike,
    IsBlank, // no value
    IsNotBlank,
    Between, // value <= field <= value2
    NotBetween,
    InList, // values
    NotInList,
};

enum class FilterJoin { And, Or };

// Every comparison in the order the filter window offers them.
std::vector<FilterOperator> FilterOperators();
// The words a caption uses for a comparison: "=", "<>", ..., "not in".
std::string_view FilterOperatorCaption(FilterOperator aOp);
// A value as a filter caption shows it, and the filter window edits it.
std::string FilterValueText(const Value &aValue);

// One condition on one field. Captions name the field by displayName when it is set (the column's caption),
// else by the field name.
struct FilterCondition
{
    std::string field;
    FilterOperator op = FilterOperator::Equal;
    Value value;               // the operand; Between: the lower bound
    Value value2;              // Between: the upper bound
    std::vector<Value> values; // InList / NotInList
    std::string displayName;
    friend bool operator==(const FilterCondition &, const FilterCondition &) = default;
};

// A list's filter in our own form: conditions, then nested groups, all joined by one and/or. It can be
// shown (Caption), applied to a dataset (Expression) and stored (Serialize/Deserialize) so that a saved
// view or a colouring rule re-applies exactly the same filter.
//
// Caption: "ticker = KO and dividend_yield > 3"; a nested group in parentheses; text values as they are,
// numbers in the general format, dates yyyy-mm-dd, booleans True/False; operators = <> < <= > >= like,
// not like, is blank, is not blank, between X and Y, not between X and Y, in (A, B), not in (A, B).
// Expression: the same filter in the dataset filter language (quoted texts, dates as settings day
// numbers); empty when there are no conditions.
struct FilterCriteria
{
    FilterJoin join = FilterJoin::And;
    std::vector<FilterCondition> conditions;
    std::vector<FilterCriteria> groups;
    // A name the filter is shown under instead of its conditions ("Symbols filter ..."); only the outermost
    // filter's name is shown and stored.
    std::string caption;

    bool IsEmpty() const;
    // The name when one is given, else the conditions as text.
    std::string Caption() const;
    std::string Expression() const;
    // Bytes that Deserialize turns back into an equal FilterCriteria.
    std::string Serialize() const;
    // Throws FilterError "The stored filter cannot be read." for bytes that Serialize did not write.
    static FilterCriteria Deserialize(std::string_view aBytes);

    friend bool operator==(const FilterCriteria &, const FilterCriteria &) = default;
};

// What a change of a view touched: the rows it shows (filter, find text, sort order) or its selection.
enum class ViewChange { Rows, Selection };

// Where a list's marks fall among the rows it shows, as positions in display order: the dataset's current
// record (none when the dataset has none, or the list does not show it) and the selected records.
struct ListMarks
{
    std::optional<std::size_t> current;
    std::vector<std::size_t> selected;
    friend bool operator==(const ListMarks &, const ListMarks &) = default;
};

struct SortColumn
{
    std::string field;
    bool descending = false;
    friend bool operator==(const SortColumn &, const SortColumn &) = default;
};

// What one list shows of its dataset: the list's own filter, its find-as-you-type text, its sort order and
// its selection. The Qt list presents it; the core's rules ask it for the rows a person sees or has
// selected. Rows are given as places in the dataset's own view (Dataset::RecordAt), in display order, or
// as record identities (the key field, "ID").
class GridView
{
public:
    // While a colouring rule's condition is captured, or the program itself resets the filter, a filter
    // change creates no saved view.
    enum class Mode { Normal, RuleCapture, FilterReset };

    explicit GridView(std::string_view aName, std::string_view aKeyField = "ID");

    const std::string &Name() const { return name_; }
    const std::string &KeyField() const { return keyField_; }

    // The filter. Setting a different filter, or switching it on or off, runs OnFilterChanged.
    const FilterCriteria &Filter() const { return filter_; }
    void SetFilter(FilterCriteria aFilter);
    void ClearFilter();
    bool FilterActive() const { return filterActive_; }
    void SetFilterActive(bool aActive);
    // The caption of the filter in force; empty when none is.
    std::string FilterCaption() const;
    std::function<void(GridView &)> OnFilterChanged;

    Mode GetMode() const { return mode_; }
    void SetMode(Mode aMode) { mode_ = aMode; }

    // Find-as-you-type: a row is shown when the text of one of the find fields contains the find text,
    // without regard to letter case. Empty find text shows every row.
    const std::string &FindText() const { return findText_; }
    void SetFindText(std::string aText);
    const std::vector<std::string> &FindFields() const { return findFields_; }
    void SetFindFields(std::vector<std::string> aFields);

    // Sort order, most significant column first; empty: the dataset's own order. Texts sort without
    // regard to letter case, empty values first; equal rows keep the dataset's order.
    const std::vector<SortColumn> &SortOrder() const { return sortOrder_; }
    void SetSortOrder(std::vector<SortColumn> aOrder);

    // Selection by record identity.
    void Select(int64_t aId, bool aAddToSelection = false);
    void SetSelection(std::vector<int64_t> aIds);
    void ClearSelection();
    bool IsSelected(int64_t aId) const;
    const std::vector<int64_t> &Selection() const { return selection_; }

    // The current row. A list's current row is its dataset's current record, both ways: a person moving
    // in the list moves the dataset's cursor (MakeCurrent), and the list shows as current the record the
    // cursor is on (Marks).
    // Moves aDataset's cursor to the record whose key is aId. Refused (false, the cursor stays) while the
    // dataset edits or inserts a record, whose pending change belongs to the record it was begun on, and
    // when no record the dataset selects has that key.
    bool MakeCurrent(Dataset &aDataset, int64_t aId) const;
    // The marks of the current and the selected records among aShownRows (places in the dataset's view,
    // in display order, as ShownRows gives them). Records are marked by identity, so a list that is
    // refreshed after any change shows the same records current and selected wherever they moved.
    ListMarks Marks(const Dataset &aDataset, const std::vector<std::size_t> &aShownRows) const;

    // The rows the list shows: the dataset's records after its own filter, then this view's filter and
    // find text, in this view's sort order. Throws FilterError when the filter names a field the dataset
    // does not have.
    std::vector<std::size_t> ShownRows(const Dataset &aDataset) const;
    std::vector<int64_t> ShownIds(const Dataset &aDataset) const;
    // The selected rows among the shown ones, in display order.
    std::vector<std::size_t> SelectedRows(const Dataset &aDataset) const;
    std::vector<int64_t> SelectedIds(const Dataset &aDataset) const;

    // Display code learns of every change of filter, find text, sort order or selection; the second form
    // also learns which of the two changed.
    int AddObserver(std::function<void()> aObserver);
    int AddObserver(std::function<void(ViewChange)> aObserver);
    void RemoveObserver(int aObserverId);

private:
    struct Observer
    {
        int id;
        std::function<void(ViewChange)> notify;
    };
    void Changed(ViewChange aChange = ViewChange::Rows);
    void FilterChanged();
    int64_t IdOf(const Dataset &aDataset, std::size_t aRow, int aKeyIndex) const;

    std::string name_;
    std::string keyField_;
    FilterCriteria filter_;
    bool filterActive_ = true;
    Mode mode_ = Mode::Normal;
    std::string findText_;
    std::vector<std::string> findFields_;
    std::vector<SortColumn> sortOrder_;
    std::vector<int64_t> selection_;
    int nextObserverId_ = 1;
    std::vector<Observer> observers_;
};

} // namespace perennia
