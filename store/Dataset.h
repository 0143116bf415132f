#pragma once

#include "FieldDef.h"
#include "FilterExpression.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

struct Packet;

class DatasetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct IndexDef
{
    std::string name;
    std::vector<std::string> fields;
    bool descending = false;
    bool caseInsensitive = false;
    bool unique = false;
};

enum class DatasetState { Browse, Edit, Insert };

struct LocateOptions
{
    bool caseInsensitive = true;
    bool partialKey = false; // a string value matches a field that begins with it
};

// An in-memory table: ordered records of typed fields, named indexes of which one is active (it fixes the
// order and the key of FindKey), an optional filter, a current-record cursor with browse/edit/insert
// states, defaults for new records and events. The system's rules work on it through the cursor the way a
// person walks a list: First, then Next until Eof.
class Dataset
{
public:
    using Record = std::vector<Value>;
    using Handler = std::function<void(Dataset &)>;

    explicit Dataset(std::string aName = {});
    Dataset(std::string aName, std::vector<FieldDef> aFields, std::vector<IndexDef> aIndexes = {},
            std::string_view aActiveIndex = {});
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;
    ~Dataset();

    // Structure
    const std::string &Name() const { return name_; }
    const std::vector<FieldDef> &Fields() const { return fields_; }
    int FieldIndex(std::string_view aField) const;        // -1 when there is no such field
    const FieldDef &Field(std::string_view aField) const; // throws DatasetError when missing
    bool HasFields() const { return !fields_.empty(); }
    // Replaces the structure; the dataset is left empty. Indexes whose fields are gone are dropped.
    void CreateDataset(std::vector<FieldDef> aFields);
    const std::vector<IndexDef> &Indexes() const { return indexes_; }
    void AddIndex(IndexDef aIndex);
    void SetActiveIndex(std::string_view aIndexName); // empty: natural (insertion) order
    std::string ActiveIndex() const;

    // Records: counts and the cursor. Only the records the filter selects are walked and counted.
    size_t RecordCount() const;
    size_t TotalRecordCount() const { return rows_.size(); }
    bool IsEmpty() const { return RecordCount() == 0; }
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    size_t RecNo() const { return pos_; } // 0-based place of the current record
    void MoveTo(size_t aRecNo);
    const Record &RecordAt(size_t aRecNo) const; // a record the filter selects, by place
    // Any record by its place in the active index's order (insertion order without one), whatever the
    // filter hides: aPlace < TotalRecordCount(). For indexes kept over the whole table.
    const Record &RecordInOrder(size_t aPlace) const;

    // A handle on the current record that survives reordering; null when there is none.
    // A deleted record's bookmark finds nothing, however long it is kept.
    using Bookmark = uint64_t;
    static constexpr Bookmark kNoBookmark = 0;
    Bookmark GetBookmark() const;
    bool GotoBookmark(Bookmark aBookmark); // false when that record is gone or hidden

    // Editing
    DatasetState State() const { return state_; }
    void Append(); // starts a new record filled with the fields' defaults
    void Edit();   // starts editing the current record
    void Post();   // checks, runs OnCalcFields, stores, reorders, runs AfterPost
    void Cancel();
    void Delete(); // deletes the current record, runs AfterDelete
    void EmptyDataset();
    // Adds a whole record, identity included (an empty identity takes the next one), with the checks
    // and events of Post; for loading data that carries its own identities.
    void AppendRecord(Record aValues);

    // Field access on the current record (or the record being edited).
    const Value &Get(std::string_view aField) const;
    std::string GetText(std::string_view aField) const;
    bool IsNullField(std::string_view aField) const { return IsNull(Get(aField)); }
    // Null reads as 0, "" or false, the way the system's rules treat an empty field in arithmetic.
    std::string AsString(std::string_view aField) const;
    double AsFloat(std::string_view aField) const;
    int64_t AsInteger(std::string_view aField) const;
    bool AsBoolean(std::string_view aField) const;
    Date AsDate(std::string_view aField) const;
    DateTime AsDateTime(std::string_view aField) const;

    // Writing needs the edit or insert state. A value of another type is converted where that loses
    // nothing (integer to float, date to date-time); otherwise DatasetError. Too long text is cut to the
    // field's size, counted in the UTF-16 code units the stored form holds (a character outside the Basic
    // Multilingual Plane takes two) and never inside a character, so that every value can be saved.
    void Set(std::string_view aField, Value aValue);
    void Set(std::string_view aField, const char *aText) { Set(aField, Value(std::string(aText))); }
    void SetText(std::string_view aField, std::string_view aText);
    void SetNull(std::string_view aField) { Set(aField, Value{}); }
    // The fields Set wrote in the change being made, or in the one posted last until the next Edit or Append
    // begins: what an after-post handler learns of the change it follows. A value written unchanged counts.
    std::vector<std::string> FieldsSetInLastChange() const;

    // Every cursor move, search, bookmark jump, filter or index change made while a record is being edited
    // or inserted first posts that change (or drops it when nothing was written into it), so that it can
    // never land on another record. When the change cannot be posted, the error is raised, the change
    // stays open and the cursor stays.
    //
    // Searching moves the cursor to the record found; on failure the cursor stays.
    bool FindKey(const std::vector<Value> &aKey);
    bool Locate(const std::vector<std::string> &aFields, const std::vector<Value> &aValues,
                LocateOptions aOptions = {});
    bool Locate(std::string_view aField, const Value &aValue, LocateOptions aOptions = {});

    // Filtering. A malformed expression throws FilterError and leaves the current filter in force.
    void SetFilter(std::string_view aExpression);
    // SetFilter for a caller that already knows which records aExpression selects, by their places in
    // RecordInOrder's order, ascending (an index kept by symbol knows them), so that the expression is
    // not evaluated over every record. The places hold only for the data as it was at aGeneration; at any
    // other change count the expression is evaluated as SetFilter does.
    void SetFilter(std::string_view aExpression, const std::vector<uint32_t> &aPlaces, uint64_t aGeneration);
    void ClearFilter();
    bool Filtered() const { return filter_ != nullptr; }
    std::string FilterText() const;

    // Events. OnCalcFields fills the computed-and-kept fields while a record is posted; AfterPost and
    // AfterDelete do not run while suspended.
    Handler OnCalcFields;
    Handler AfterPost;
    Handler AfterDelete;
    class EventSuspension
    {
    public:
        explicit EventSuspension(Dataset &aDataset);
        EventSuspension(const EventSuspension &) = delete;
        EventSuspension &operator=(const EventSuspension &) = delete;
        ~EventSuspension();

    private:
        Dataset &dataset_;
    };
    EventSuspension SuspendEvents() { return EventSuspension(*this); }
    // Runs OnCalcFields over every record, as after a change of what the computed fields depend on.
    void RecalculateAll();

    // Change notification for display code. While controls are disabled no notification is sent; the
    // last EnableControls sends one if anything changed meanwhile.
    int AddObserver(std::function<void()> aObserver);
    void RemoveObserver(int aObserverId);
    void DisableControls();
    void EnableControls();

    // Whole-data transfer between datasets; fields are matched by name, fields missing on either side
    // are left empty. CopyDataFrom replaces the data, identities included; AppendDataFrom assigns new ones.
    void CopyDataFrom(const Dataset &aSource);
    void AppendDataFrom(const Dataset &aSource);

    // Identity of the next appended record (AUTOINCVALUE of the file form). It is kept wide so that a record
    // holding the largest 32-bit identity makes the next new record fail with a clear message instead of
    // wrapping round to a negative identity.
    static constexpr int64_t kLargestId = 2147483647;
    int64_t NextId() const { return nextId_; }
    void SetNextId(int64_t aNextId) { nextId_ = aNextId; }

    // Counts every change of the data, also while controls are disabled: a cache built from the records
    // is still good while the count is unchanged.
    uint64_t Generation() const { return generation_; }

    // Every record in file (insertion) order, regardless of the filter, with the dataset's fields.
    Packet ToPacket() const;
    // The file bytes of ToPacket's packet, made without copying the records.
    std::string EncodeToPacket() const;
    // Replaces the data with the records of aPacket, whose fields must have this dataset's names (in any
    // order); fields the packet lacks are empty. Identities are kept; AUTOINCVALUE is taken when given.
    void TakePacketData(Packet aPacket);
    // A large merge at once, with the outcome of TakePacketData on the merged records but without copying
    // the stored ones: aSetField of the records whose identities aSet names takes the value given, and
    // aAppend's records go in after the stored ones. Their values must already have their fields' types;
    // as with a file, no event runs and no index is checked. The order is rebuilt once, the cursor goes to
    // the first record and observers hear of it once. The next identity becomes the larger of aNextId and
    // the largest appended identity plus one.
    void MergeRecords(std::string_view aSetField, const std::vector<std::pair<int64_t, Value>> &aSet,
                      std::vector<Record> aAppend, int64_t aNextId);

private:
    struct Row;
    struct RowStore;
    struct Observer
    {
        int id;
        std::function<void()> notify;
    };

    int RequireField(std::string_view aField) const;
    void RequireEditing(std::string_view aWhat) const;
    void RequireCurrent(std::string_view aWhat) const;
    const Record &CurrentValues() const;
    void CheckBrowseMode();
    void CheckUnique(const Record &aValues, const Row *aSelf) const;
    bool LessInOrder(const Row *aLeft, const Row *aRight) const;
    int CompareKey(const Record &aLeft, const Record &aRight) const;
    bool Selects(const Record &aValues) const;
    void RebuildOrder();
    bool SortByWholeNumberKey();
    void RebuildView();
    void ApplyFilter(std::string_view aExpression, const std::vector<uint32_t> *aPlaces);
    void InsertIntoView(Row *aRow);
    void RemoveFromView(const Row *aRow);
    size_t ViewPosition(const Row *aRow) const; // view_.size() when not in the view
    Row *FindRow(uint64_t aSeq) const;          // nullptr when no record has that sequence number
    void AddRow(Record aValues);
    Row *NewRow();
    void ClearRows();
    Value Convert(int aField, Value aValue) const;
    void Changed();
    void ResolveIndexes();

    std::string name_;
    std::vector<FieldDef> fields_;
    std::vector<IndexDef> indexes_;
    struct ResolvedIndex
    {
        std::vector<int> fields;
        bool descending = false;
        bool caseInsensitive = false;
        bool unique = false;
    };
    std::vector<ResolvedIndex> resolved_;
    int active_ = -1;

    std::unique_ptr<RowStore> store_; // where the rows live
    std::vector<Row *> rows_;         // insertion order
    std::vector<Row *> order_;        // every row in index order
    std::vector<Row *> filtered_;     // while a filter is set: the rows it selects, in index order
    // The rows the cursor walks: without a filter every row, so that a large table keeps one list of them.
    const std::vector<Row *> &Shown() const { return filter_ ? filtered_ : order_; }
    uint64_t nextSeq_ = 1;
    uint64_t generation_ = 0;
    int64_t nextId_ = 1;
    std::unique_ptr<FilterExpression> filter_;

    size_t pos_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    DatasetState state_ = DatasetState::Browse;
    Record buffer_;
    uint64_t editing_ = 0;          // sequence number of the record in edit state
    bool modified_ = false;         // a field was written since Edit or Append
    std::vector<bool> setInChange_; // per field: written by Set since Edit or Append
    bool posting_ = false;

    int suspended_ = 0;
    int controlsDisabled_ = 0;
    bool changedWhileDisabled_ = false;
    int nextObserverId_ = 1;
    std::vector<Observer> observers_;
};

} // namespace perennia
