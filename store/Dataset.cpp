/*
 * Holds a named table of records in memory, with a cursor, an edit buffer, index ordering, an
 * optional filter and change observers, and moves its records to and from the binary data-packet
 * form. Each record is a Row kept in RowStore. rows_ lists rows in insertion order (ascending
 * seq), order_ sorts them by the active index with seq breaking ties, and filtered_ keeps the
 * subset the filter selects, in the same order. The cursor pos_ is a place in the shown list. Edit
 * and Append copy values into buffer_, and Post writes them back and re-places the row in order_
 * and filtered_. Changed bumps generation_ and notifies observers unless controls are disabled.
 */
#include "Dataset.h"

#include "Calendar.h"
#include "DataPacket.h"
#include "Text.h"
#include "TextCodec.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

namespace perennia {

// A stored record; seq comes from nextSeq_ when the row is stored and serves both as its bookmark
// and as the last tie-breaker of the order. A freed row has seq 0 until NewRow hands it out again.
struct Dataset::Row
{
    Record values;
    uint64_t seq = 0;
};

// Rows are kept in blocks that never move, so that a large table costs one allocation per record (its
// values) instead of two; the place of a deleted row goes to the next new one.
struct Dataset::RowStore
{
    // A deque keeps the address of every element when it grows at the end, so the Row pointers
    // held in rows_, order_ and filtered_ stay valid while records are added.
    std::deque<Row> rows;
    // Rows freed by Delete, cleared of their values; NewRow takes these before growing the deque.
    std::vector<Row *> spare;
};

Dataset::Dataset(std::string aName)
    : name_(std::move(aName))
    , store_(std::make_unique<RowStore>())
{}

// ResolveIndexes runs first and drops indexes that name a missing field, so naming such an index
// as active throws.
Dataset::Dataset(std::string aName, std::vector<FieldDef> aFields, std::vector<IndexDef> aIndexes,
                 std::string_view aActiveIndex)
    : name_(std::move(aName))
    , fields_(std::move(aFields))
    , indexes_(std::move(aIndexes))
    , store_(std::make_unique<RowStore>())
{
    ResolveIndexes();
    if (!aActiveIndex.empty())
        SetActiveIndex(aActiveIndex);
}

Dataset::~Dataset() = default;

// Linear search compared without case; when two names differ only in case the first wins. Returns
// -1 rather than throwing; RequireField is the throwing form.
int Dataset::FieldIndex(std::string_view aField) const
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (EqualsNoCase(fields_[i].name, aField))
            return static_cast<int>(i);
    }
    return -1;
}

int Dataset::RequireField(std::string_view aField) const
{
    const int index = FieldIndex(aField);
    if (index < 0)
        throw DatasetError(name_ + ": field '" + std::string(aField) + "' not found");
    return index;
}

const FieldDef &Dataset::Field(std::string_view aField) const
{
    return fields_[static_cast<size_t>(RequireField(aField))];
}

// Rebuilds resolved_ so that it stays parallel to indexes_: entry i holds the field positions of
// index i. An index with no fields, or with any field not found, is removed from both lists.
void Dataset::ResolveIndexes()
{
    resolved_.clear();
    std::vector<IndexDef> kept;
    for (auto &index : indexes_) {
        ResolvedIndex resolved{{}, index.descending, index.caseInsensitive, index.unique};
        bool complete = !index.fields.empty();
        for (const auto &field : index.fields) {
            const int position = FieldIndex(field);
            // Positions are still pushed after a miss, but the whole entry is then dropped, so no
            // -1 ever reaches CompareKey.
            complete = complete && position >= 0;
            resolved.fields.push_back(position);
        }
        if (complete) {
            kept.push_back(std::move(index));
            resolved_.push_back(std::move(resolved));
        }
    }
    indexes_ = std::move(kept);
}

// Replaces the field list and throws away every record, the filter and the identity counter. The
// active index is kept by name only when it survives resolving against the new fields; otherwise
// the order falls back to insertion order.
void Dataset::CreateDataset(std::vector<FieldDef> aFields)
{
    // Read before ResolveIndexes, because dropping or shifting indexes changes what active_ points
    // at.
    const std::string active = ActiveIndex();
    fields_ = std::move(aFields);
    ResolveIndexes();
    active_ = -1;
    if (!active.empty()) {
        // No break: if two indexes share a name apart from case, the last one becomes active.
        for (size_t i = 0; i < indexes_.size(); ++i) {
            if (EqualsNoCase(indexes_[i].name, active))
                active_ = static_cast<int>(i);
        }
    }
    filter_.reset();
    ClearRows();
    order_.clear();
    filtered_.clear();
    state_ = DatasetState::Browse;
    nextId_ = 1;
    First();
    Changed();
}

// Checks every field first, so an index naming an unknown field throws before anything changes.
void Dataset::AddIndex(IndexDef aIndex)
{
    for (const auto &field : aIndex.fields)
        RequireField(field);
    indexes_.push_back(std::move(aIndex));
    // The active name is taken after the push; active_ itself still points at the same entry.
    // SetActiveIndex then rebuilds order_ under the re-resolved list.
    const std::string active = ActiveIndex();
    ResolveIndexes();
    if (!active.empty())
        SetActiveIndex(active);
}

// An empty name clears the active index, and order_ returns to insertion order. The current record
// is found again by its bookmark after the re-sort; if it cannot be found, the cursor goes to the
// first record.
void Dataset::SetActiveIndex(std::string_view aIndexName)
{
    int found = -1;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (EqualsNoCase(indexes_[i].name, aIndexName))
            found = static_cast<int>(i);
    }
    if (!aIndexName.empty() && found < 0)
        throw DatasetError(name_ + ": index '" + std::string(aIndexName) + "' not found");
    // Settles any pending edit before the order changes, so a posted record is placed in the old
    // order and then re-sorted with the rest.
    CheckBrowseMode();
    const Bookmark current = GetBookmark();
    active_ = found;
    RebuildOrder();
    if (!GotoBookmark(current))
        First();
    Changed();
}

std::string Dataset::ActiveIndex() const
{
    return active_ < 0 ? std::string() : indexes_[static_cast<size_t>(active_)].name;
}

size_t Dataset::RecordCount() const
{
    return Shown().size();
}

// posting_ is set while OnCalcFields runs inside Post; without this check a handler that moves the
// cursor would call Post again on the same buffer.
void Dataset::CheckBrowseMode()
{
    // Leaving the record being edited settles its pending change first: written onto its own record when
    // anything was written into it, dropped otherwise. A change that cannot be posted stays open and the
    // move does not happen.
    if (state_ == DatasetState::Browse || posting_)
        return;
    if (modified_)
        Post();
    else
        Cancel();
}

// bof_ is set even on an empty view, where eof_ is also true.
void Dataset::First()
{
    CheckBrowseMode();
    pos_ = 0;
    eof_ = Shown().empty();
    bof_ = true;
}

// eof_ is set on reaching the last record, not only when moving past it; on an empty view pos_
// stays 0 and both flags are true.
void Dataset::Last()
{
    CheckBrowseMode();
    pos_ = Shown().empty() ? 0 : Shown().size() - 1;
    eof_ = true;
    bof_ = Shown().empty();
}

// At the last record the cursor does not move; only eof_ is set.
void Dataset::Next()
{
    CheckBrowseMode();
    if (pos_ + 1 < Shown().size()) {
        ++pos_;
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

// The upper check keeps a pos_ left beyond the end of a shrunken view from stepping back.
void Dataset::Prior()
{
    CheckBrowseMode();
    if (pos_ > 0 && pos_ <= Shown().size()) {
        --pos_;
        eof_ = false;
        bof_ = false;
    } else {
        bof_ = true;
    }
}

// Clears both end flags, so a later Next at the last record is needed to set eof_.
void Dataset::MoveTo(size_t aRecNo)
{
    CheckBrowseMode();
    if (aRecNo >= Shown().size())
        throw DatasetError(name_ + ": no record at place " + std::to_string(aRecNo));
    pos_ = aRecNo;
    eof_ = false;
    bof_ = false;
}

const Dataset::Record &Dataset::RecordAt(size_t aRecNo) const
{
    if (aRecNo >= Shown().size())
        throw DatasetError(name_ + ": no record at place " + std::to_string(aRecNo));
    return Shown()[aRecNo]->values;
}

// Reads by place in order_, ignoring the filter, unlike RecordAt, which reads the shown list.
const Dataset::Record &Dataset::RecordInOrder(size_t aPlace) const
{
    if (aPlace >= order_.size())
        throw DatasetError(name_ + ": no record at place " + std::to_string(aPlace));
    return order_[aPlace]->values;
}

// The bookmark is the row's seq, which stays stable across re-sorting and filtering; kNoBookmark
// comes back when there is no current record.
Dataset::Bookmark Dataset::GetBookmark() const
{
    return pos_ < Shown().size() ? Shown()[pos_]->seq : kNoBookmark;
}

// Returns false when the row is gone (deleted or cleared) or when the filter hides it; the cursor
// is then left where CheckBrowseMode left it.
bool Dataset::GotoBookmark(Bookmark aBookmark)
{
    CheckBrowseMode();
    const Row *row = FindRow(aBookmark);
    if (row == nullptr)
        return false;
    const size_t position = ViewPosition(row);
    if (position >= Shown().size())
        return false;
    MoveTo(position);
    return true;
}

void Dataset::RequireEditing(std::string_view aWhat) const
{
    if (state_ == DatasetState::Browse)
        throw DatasetError(name_ + ": " + std::string(aWhat) + " needs the dataset in edit or insert mode");
}

void Dataset::RequireCurrent(std::string_view aWhat) const
{
    if (pos_ >= Shown().size())
        throw DatasetError(name_ + ": " + std::string(aWhat) + " needs a current record, and there is none");
}

// In edit or insert mode every read sees the buffer, including the unposted values of a new
// record.
const Dataset::Record &Dataset::CurrentValues() const
{
    if (state_ != DatasetState::Browse)
        return buffer_;
    RequireCurrent("reading a field");
    return Shown()[pos_]->values;
}

// A pending edit or insert is posted first; if that post throws, the new record is not started.
// Every field begins at its defaultValue, and an Id field left null gets nextId_ at Post.
void Dataset::Append()
{
    if (state_ != DatasetState::Browse)
        Post();
    buffer_.clear();
    buffer_.reserve(fields_.size());
    for (const auto &field : fields_)
        buffer_.push_back(field.defaultValue);
    modified_ = false;
    setInChange_.assign(fields_.size(), false);
    state_ = DatasetState::Insert;
}

// Calling Edit while already editing or inserting does nothing and keeps the open buffer. The row
// is remembered by seq, so Post still finds it after the cursor has moved.
void Dataset::Edit()
{
    if (state_ != DatasetState::Browse)
        return;
    RequireCurrent("Edit");
    buffer_ = Shown()[pos_]->values;
    editing_ = Shown()[pos_]->seq;
    modified_ = false;
    setInChange_.assign(fields_.size(), false);
    state_ = DatasetState::Edit;
}

// Always drops the buffer, in any state; it is also the cleanup used after a failed post.
void Dataset::Cancel()
{
    state_ = DatasetState::Browse;
    buffer_.clear();
    editing_ = 0;
    modified_ = false;
    setInChange_.clear();
}

// Does nothing in Browse mode. On an insert, each Id field is checked and filled before
// CheckUnique, and nextId_ advances only after the record passes every check, so a refused record
// uses up no identity.
void Dataset::Post()
{
    if (state_ == DatasetState::Browse)
        return;
    if (OnCalcFields) {
        // The handler may walk the dataset; that must not post this record a second time.
        posting_ = true;
        try {
            OnCalcFields(*this);
        } catch (...) {
            posting_ = false;
            throw;
        }
        posting_ = false;
    }
    Row *row = nullptr;
    if (state_ == DatasetState::Insert) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].type != FieldType::Id)
                continue;
            if (IsNull(buffer_[i]))
                buffer_[i] = nextId_;
            const int64_t identity = std::get<int64_t>(buffer_[i]);
            if (identity > kLargestId)
                throw DatasetError(name_ + ": no identity is left for a new record: the next one would be "
                                   + std::to_string(identity) + ", beyond the largest, "
                                   + std::to_string(kLargestId));
            if (identity < std::numeric_limits<int32_t>::min())
                throw DatasetError(name_ + ": the identity " + std::to_string(identity)
                                   + " is outside the 32-bit range");
        }
        // nullptr because a new record cannot clash with itself.
        CheckUnique(buffer_, nullptr);
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].type == FieldType::Id)
                nextId_ = std::max(nextId_, std::get<int64_t>(buffer_[i]) + 1);
        }
        row = NewRow();
        row->values = std::move(buffer_);
        row->seq = nextSeq_++;
        rows_.push_back(row);
    } else {
        // The record being edited, wherever the cursor is now.
        row = FindRow(editing_);
        if (row == nullptr)
            throw DatasetError(name_ + ": the record being edited is gone");
        CheckUnique(buffer_, row);
        // Must come before the values are replaced: RemoveFromView finds the row by binary search
        // on its old key.
        RemoveFromView(row);
        row->values = std::move(buffer_);
    }
    buffer_.clear();
    editing_ = 0;
    modified_ = false;
    state_ = DatasetState::Browse;
    // Re-placed by key, so an edit that changes an indexed field moves the record within order_.
    InsertIntoView(row);
    // The cursor follows the posted record. When the filter hides it, the cursor stays put unless
    // it now lies past the end, in which case it moves to the last record.
    const size_t position = ViewPosition(row);
    if (position < Shown().size())
        MoveTo(position);
    else if (pos_ >= Shown().size())
        Last();
    Changed();
    // Skipped while an EventSuspension is alive.
    if (AfterPost && suspended_ == 0)
        AfterPost(*this);
}

// Deleting during an insert only drops the unposted record. Otherwise a pending edit is dropped,
// not posted, before the current record is removed.
void Dataset::Delete()
{
    if (state_ == DatasetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    RequireCurrent("Delete");
    Row *row = Shown()[pos_];
    // With a filter the shown list is filtered_, and pos_ is the row's place in it.
    if (filter_)
        filtered_.erase(filtered_.begin() + static_cast<std::ptrdiff_t>(pos_));
    // LessInOrder breaks ties on seq, so the order is strict and lower_bound lands on exactly this
    // row.
    const auto inOrder = std::lower_bound(order_.begin(), order_.end(), row,
                                          [this](const Row *l, const Row *r) { return LessInOrder(l, r); });
    order_.erase(inOrder);
    // rows_ is in insertion order, which is the order of the sequence numbers.
    rows_.erase(std::lower_bound(rows_.begin(), rows_.end(), row->seq,
                                 [](const Row *r, uint64_t aSeq) { return r->seq < aSeq; }));
    row->values = Record();
    row->seq = 0;
    // The row's slot goes back for reuse; its memory stays in the deque until ClearRows.
    store_->spare.push_back(row);
    // Deleting the last shown record moves the cursor to the new last one; eof_ is set only when
    // the view is empty.
    if (pos_ >= Shown().size()) {
        pos_ = Shown().empty() ? 0 : Shown().size() - 1;
        eof_ = Shown().empty();
    }
    Changed();
    if (AfterDelete && suspended_ == 0)
        AfterDelete(*this);
}

// Takes a whole record in field order; each value goes through Convert, so a wrong type throws
// before posting. A failed Convert or Post cancels the insert, so no half-filled buffer stays
// open.
void Dataset::AppendRecord(Record aValues)
{
    if (aValues.size() != fields_.size())
        throw DatasetError(name_ + ": a record of " + std::to_string(aValues.size())
                           + " values was given for " + std::to_string(fields_.size()) + " fields");
    Append();
    for (size_t i = 0; i < fields_.size(); ++i)
        buffer_[i] = Convert(static_cast<int>(i), std::move(aValues[i]));
    try {
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// Removes every record but keeps the fields, indexes, filter and nextId_, so identities go on from
// where they were.
void Dataset::EmptyDataset()
{
    Cancel();
    ClearRows();
    order_.clear();
    filtered_.clear();
    First();
    Changed();
}

const Value &Dataset::Get(std::string_view aField) const
{
    const int index = RequireField(aField);
    return CurrentValues()[static_cast<size_t>(index)];
}

std::string Dataset::GetText(std::string_view aField) const
{
    return FormatValue(Get(aField));
}

// Text comes back unformatted; any other type goes through FormatValue, the same as GetText.
std::string Dataset::AsString(std::string_view aField) const
{
    const Value &value = Get(aField);
    if (const auto *text = std::get_if<TextValue>(&value))
        return *text;
    return FormatValue(value);
}

// Null reads as 0.0; a value that is neither null nor numeric throws.
double Dataset::AsFloat(std::string_view aField) const
{
    const Value &value = Get(aField);
    if (IsNull(value))
        return 0.0;
    if (const auto number = NumericOf(value))
        return *number;
    throw DatasetError(name_ + ": field '" + std::string(aField) + "' does not hold a number");
}

// Non-integer values are rounded half away from zero, e.g. 2.5 gives 3 and -2.5 gives -3.
int64_t Dataset::AsInteger(std::string_view aField) const
{
    const Value &value = Get(aField);
    if (const auto *number = std::get_if<int64_t>(&value))
        return *number;
    return static_cast<int64_t>(std::llround(AsFloat(aField)));
}

// Null gives false; a number gives true when it is non-zero.
bool Dataset::AsBoolean(std::string_view aField) const
{
    const Value &value = Get(aField);
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag;
    return IsNull(value) ? false : AsFloat(aField) != 0.0;
}

// A DateTime gives its date part; null or any other type gives the day kDelphiEpochDay instead of
// throwing.
Date Dataset::AsDate(std::string_view aField) const
{
    const Value &value = Get(aField);
    if (const auto *date = std::get_if<Date>(&value))
        return *date;
    if (const auto *dateTime = std::get_if<DateTime>(&value))
        return DateOf(*dateTime);
    return Date{kDelphiEpochDay};
}

DateTime Dataset::AsDateTime(std::string_view aField) const
{
    const Value &value = Get(aField);
    if (const auto *dateTime = std::get_if<DateTime>(&value))
        return *dateTime;
    if (const auto *date = std::get_if<Date>(&value))
        return MakeDateTime(*date);
    return MakeDateTime(Date{kDelphiEpochDay});
}

// Turns a value into the type of field aField, or throws a mismatch error. Null always passes
// through unchanged.
Value Dataset::Convert(int aField, Value aValue) const
{
    const FieldDef &field = fields_[static_cast<size_t>(aField)];
    if (IsNull(aValue))
        return aValue;
    const auto mismatch = [&]() -> DatasetError {
        return DatasetError(name_ + ": field '" + field.name + "' is a "
                            + std::string(FieldTypeName(field.type)) + " field and cannot take the value \""
                            + FormatValue(aValue) + "\"");
    };
    switch (field.type) {
    case FieldType::Id:
    case FieldType::Integer:
        if (std::holds_alternative<int64_t>(aValue))
            return aValue;
        // Only a finite whole double is taken: 3.0 becomes 3, while 3.5 throws.
        if (const auto *d = std::get_if<double>(&aValue); d && std::isfinite(*d) && std::trunc(*d) == *d)
            return static_cast<int64_t>(*d);
        throw mismatch();
    case FieldType::Float:
        if (const auto *i = std::get_if<int64_t>(&aValue))
            return static_cast<double>(*i);
        if (std::holds_alternative<double>(aValue))
            return aValue;
        throw mismatch();
    case FieldType::String:
        if (auto *text = std::get_if<TextValue>(&aValue)) {
            // Every UTF-16 unit takes at least one UTF-8 byte, so text of no more bytes than the size fits.
            if (field.size <= 0 || text->size() <= static_cast<size_t>(field.size))
                return std::move(*text);
            return TextValue(CutToUtf16Units(text->Str(), static_cast<size_t>(field.size)));
        }
        throw mismatch();
    case FieldType::Boolean:
        if (std::holds_alternative<bool>(aValue))
            return aValue;
        throw mismatch();
    case FieldType::Date:
        if (std::holds_alternative<Date>(aValue))
            return aValue;
        if (const auto *dateTime = std::get_if<DateTime>(&aValue))
            return DateOf(*dateTime);
        throw mismatch();
    case FieldType::DateTime:
        if (std::holds_alternative<DateTime>(aValue))
            return aValue;
        if (const auto *date = std::get_if<Date>(&aValue))
            return MakeDateTime(*date);
        throw mismatch();
    case FieldType::Time:
        if (std::holds_alternative<TimeOfDay>(aValue))
            return aValue;
        throw mismatch();
    case FieldType::Blob:
        if (std::holds_alternative<Blob>(aValue))
            return aValue;
        // Text given to a Blob field becomes a blob.
        if (auto *text = std::get_if<TextValue>(&aValue))
            return Blob{std::move(*text)};
        throw mismatch();
    // Composite fields take no value other than null.
    case FieldType::Composite:
        throw mismatch();
    }
    throw mismatch();
}

// Needs edit or insert mode. Id fields are read-only here; they are filled only by Post, or by
// loaders that write rows directly.
void Dataset::Set(std::string_view aField, Value aValue)
{
    RequireEditing("writing a field");
    const int index = RequireField(aField);
    if (fields_[static_cast<size_t>(index)].type == FieldType::Id)
        throw DatasetError(name_ + ": field '" + fields_[static_cast<size_t>(index)].name + "' is read-only");
    buffer_[static_cast<size_t>(index)] = Convert(index, std::move(aValue));
    modified_ = true;
    // The bounds check keeps a buffer started without setInChange_ sized from being written past
    // its end.
    if (static_cast<size_t>(index) < setInChange_.size())
        setInChange_[static_cast<size_t>(index)] = true;
}

// Names written with Set since the last Edit or Append; the list is kept through Post and emptied
// by Cancel.
std::vector<std::string> Dataset::FieldsSetInLastChange() const
{
    std::vector<std::string> names;
    for (size_t i = 0; i < setInChange_.size() && i < fields_.size(); ++i)
        if (setInChange_[i])
            names.push_back(fields_[i].name);
    return names;
}

// Parsing comes before Set, so a text that cannot be parsed throws before the edit-mode check.
void Dataset::SetText(std::string_view aField, std::string_view aText)
{
    const int index = RequireField(aField);
    Value value;
    try {
        value = ParseValue(aText, fields_[static_cast<size_t>(index)].type);
    } catch (const std::invalid_argument &error) {
        throw DatasetError(name_ + ": field '" + fields_[static_cast<size_t>(index)].name
                           + "': " + error.what());
    }
    Set(aField, std::move(value));
}

// Needs an active index. Compares the key fields in index order; a descending index flips the sign
// of the first difference.
int Dataset::CompareKey(const Record &aLeft, const Record &aRight) const
{
    const ResolvedIndex &index = resolved_[static_cast<size_t>(active_)];
    for (int field : index.fields) {
        const int result = CompareValues(aLeft[static_cast<size_t>(field)],
                                         aRight[static_cast<size_t>(field)], index.caseInsensitive);
        if (result != 0)
            return index.descending ? -result : result;
    }
    return 0;
}

// The seq tie-break makes the order strict, so every binary search over order_ or filtered_ can
// find one exact row. Equal keys keep insertion order.
bool Dataset::LessInOrder(const Row *aLeft, const Row *aRight) const
{
    if (active_ >= 0) {
        const int result = CompareKey(aLeft->values, aRight->values);
        if (result != 0)
            return result < 0;
    }
    return aLeft->seq < aRight->seq;
}

bool Dataset::Selects(const Record &aValues) const
{
    return !filter_ || filter_->Matches(aValues);
}

// Must run whenever the active index or the set of records changes wholesale, since InsertIntoView
// and the binary searches assume order_ is sorted by LessInOrder. It also rebuilds filtered_ from
// the new order.
void Dataset::RebuildOrder()
{
    order_.clear();
    order_.reserve(rows_.size());
    for (const auto &row : rows_)
        order_.push_back(row);
    const auto less = [this](const Row *l, const Row *r) {
        return LessInOrder(l, r);
    };
    // Files are mostly written in index order already; then there is nothing to sort.
    if (!std::is_sorted(order_.begin(), order_.end(), less) && !SortByWholeNumberKey())
        std::sort(order_.begin(), order_.end(), less);
    RebuildView();
}

// Returns false, leaving order_ untouched, whenever it cannot use the fast path: no active index,
// more than one key field, a type other than date, integer, identity or date-time, an unexpected
// value, or a key too large. It relies on order_ being in insertion order on entry, as
// RebuildOrder leaves it.
bool Dataset::SortByWholeNumberKey()
{
    // The date indexes of the large tables order by one whole-number key; sorting the plain keys is several
    // times faster than comparing field values. Empty values sort first, as CompareValues orders them.
    if (active_ < 0 || resolved_[static_cast<size_t>(active_)].fields.size() != 1)
        return false;
    const ResolvedIndex &index = resolved_[static_cast<size_t>(active_)];
    const auto field = static_cast<size_t>(index.fields.front());
    const FieldType type = fields_[field].type;
    if (type != FieldType::Date && type != FieldType::Integer && type != FieldType::Id
        && type != FieldType::DateTime)
        return false;
    // order_ is in insertion order here, so a record's place in it breaks ties as its sequence number
    // would, without reading the record again. Empty values come first in ascending order and, the
    // comparison being turned around, last in descending order.
    constexpr int64_t kEmpty = INT64_MIN;
    const size_t count = order_.size();
    std::vector<int64_t> keys(count);
    std::vector<Row *> empty;
    int64_t low = INT64_MAX;
    int64_t high = INT64_MIN;
    for (size_t i = 0; i < count; ++i) {
        const Value &value = order_[i]->values[field];
        if (IsNull(value)) {
            keys[i] = kEmpty;
            empty.push_back(order_[i]);
            continue;
        }
        int64_t key = 0;
        if (const auto *date = std::get_if<Date>(&value))
            key = date->day;
        else if (const auto *number = std::get_if<int64_t>(&value))
            key = *number;
        else if (const auto *dateTime = std::get_if<DateTime>(&value))
            key = dateTime->msecs;
        else
            return false;
        // Keeping keys within half the int64 range makes the negation below and high - low safe
        // from overflow, and keeps INT64_MIN free as the empty marker.
        if (key <= INT64_MIN / 2 || key >= INT64_MAX / 2)
            return false;
        // Negated keys make an ascending sort give descending order, while equal keys still keep
        // insertion order, as LessInOrder does.
        keys[i] = index.descending ? -key : key;
        low = std::min(low, keys[i]);
        high = std::max(high, keys[i]);
    }
    std::vector<Row *> sorted;
    sorted.reserve(count);
    if (!index.descending)
        sorted.insert(sorted.end(), empty.begin(), empty.end());
    const size_t filled = count - empty.size();
    // Days of a history span a few thousand values for hundreds of thousands of records: counting them
    // orders the records in two passes, keeping the insertion order of equal keys.
    if (filled > 0 && static_cast<uint64_t>(high - low) < 4 * static_cast<uint64_t>(filled) + 1024) {
        std::vector<uint32_t> starts(static_cast<size_t>(high - low) + 2, 0);
        for (size_t i = 0; i < count; ++i)
            if (keys[i] != kEmpty)
                ++starts[static_cast<size_t>(keys[i] - low) + 1];
        for (size_t k = 1; k < starts.size(); ++k)
            starts[k] += starts[k - 1];
        const size_t base = sorted.size();
        sorted.resize(base + filled);
        for (size_t i = 0; i < count; ++i)
            if (keys[i] != kEmpty)
                sorted[base + starts[static_cast<size_t>(keys[i] - low)]++] = order_[i];
    } else if (filled > 0) {
        struct Keyed
        {
            int64_t key;
            size_t place;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(filled);
        for (size_t i = 0; i < count; ++i)
            if (keys[i] != kEmpty)
                keyed.push_back({keys[i], i});
        // Place breaks ties on equal keys, giving the same order as LessInOrder's seq tie-break.
        std::sort(keyed.begin(), keyed.end(), [](const Keyed &l, const Keyed &r) {
            return l.key != r.key ? l.key < r.key : l.place < r.place;
        });
        for (const Keyed &entry : keyed)
            sorted.push_back(order_[entry.place]);
    }
    if (index.descending)
        sorted.insert(sorted.end(), empty.begin(), empty.end());
    order_ = std::move(sorted);
    return true;
}

// Without a filter, filtered_ is emptied and its memory released.
void Dataset::RebuildView()
{
    filtered_.clear();
    if (!filter_) {
        filtered_.shrink_to_fit();
        return;
    }
    for (Row *row : order_) {
        if (Selects(row->values))
            filtered_.push_back(row);
    }
}

// upper_bound puts the row after equal rows; with the seq tie-break a newly inserted row is also
// the last of them. filtered_ gets it only when the filter selects it.
void Dataset::InsertIntoView(Row *aRow)
{
    const auto less = [this](const Row *l, const Row *r) {
        return LessInOrder(l, r);
    };
    order_.insert(std::upper_bound(order_.begin(), order_.end(), aRow, less), aRow);
    if (filter_ && Selects(aRow->values))
        filtered_.insert(std::upper_bound(filtered_.begin(), filtered_.end(), aRow, less), aRow);
}

// Binary search on seq, valid because rows_ is kept in insertion order; a seq of 0 or one already
// deleted gives nullptr.
Dataset::Row *Dataset::FindRow(uint64_t aSeq) const
{
    const auto place = std::lower_bound(rows_.begin(), rows_.end(), aSeq,
                                        [](const auto &r, uint64_t aWanted) { return r->seq < aWanted; });
    return place != rows_.end() && (*place)->seq == aSeq ? *place : nullptr;
}

// Returns the size of the shown list when the row is not in it, for example when the filter hides
// it.
size_t Dataset::ViewPosition(const Row *aRow) const
{
    const std::vector<Row *> &shown = Shown();
    const auto place = std::lower_bound(shown.begin(), shown.end(), aRow,
                                        [this](const Row *l, const Row *r) { return LessInOrder(l, r); });
    return place != shown.end() && *place == aRow ? static_cast<size_t>(place - shown.begin()) : shown.size();
}

// Must be called while the row still holds the values it was inserted with. A row not present in
// filtered_ is skipped.
void Dataset::RemoveFromView(const Row *aRow)
{
    const auto less = [this](const Row *l, const Row *r) {
        return LessInOrder(l, r);
    };
    const auto inOrder = std::lower_bound(order_.begin(), order_.end(), aRow, less);
    if (inOrder != order_.end() && *inOrder == aRow)
        order_.erase(inOrder);
    if (!filter_)
        return;
    const size_t position = ViewPosition(aRow);
    if (position < filtered_.size())
        filtered_.erase(filtered_.begin() + static_cast<std::ptrdiff_t>(position));
}

// Throws on the first unique index where another record has the same key; aSelf is the row being
// edited, so that row does not clash with itself. With the active index only the run of equal keys
// in order_ is checked; any other unique index costs a scan of every record.
void Dataset::CheckUnique(const Record &aValues, const Row *aSelf) const
{
    for (size_t i = 0; i < resolved_.size(); ++i) {
        const ResolvedIndex &index = resolved_[i];
        if (!index.unique)
            continue;
        const auto sameKey = [&](const Record &aOther) {
            for (int field : index.fields) {
                if (CompareValues(aValues[static_cast<size_t>(field)], aOther[static_cast<size_t>(field)],
                                  index.caseInsensitive)
                    != 0)
                    return false;
            }
            return true;
        };
        const auto clash = [&](const Row *aRow) {
            return aRow != aSelf && sameKey(aRow->values);
        };
        const Row *found = nullptr;
        if (static_cast<int>(i) == active_) {
            // The active index orders every record: the clashing ones sit where the key would go.
            auto place = std::partition_point(order_.begin(), order_.end(), [&](const Row *r) {
                // CompareKey applies the index's direction, as order_ is sorted, so the partition
                // predicate is monotone.
                return CompareKey(r->values, aValues) < 0;
            });
            for (; place != order_.end() && CompareKey((*place)->values, aValues) == 0; ++place) {
                if (clash(*place))
                    found = *place;
            }
        } else {
            for (const auto &row : rows_) {
                if (clash(row))
                    found = row;
            }
        }
        if (found != nullptr) {
            std::string key;
            for (int field : index.fields)
                key += (key.empty() ? "" : ", ") + FormatValue(aValues[static_cast<size_t>(field)]);
            throw DatasetError(name_ + ": key violation: a record with " + indexes_[i].name + " \"" + key
                               + "\" already exists");
        }
    }
}

// A key may give fewer values than the index has fields; only those leading fields are compared.
// Example: an index on (Symbol, Day) searched with one value finds the first shown record with
// that Symbol. The search runs over the shown list, so filtered-out records are never found.
bool Dataset::FindKey(const std::vector<Value> &aKey)
{
    if (active_ < 0)
        throw DatasetError(name_ + ": FindKey needs an active index");
    CheckBrowseMode();
    const ResolvedIndex &index = resolved_[static_cast<size_t>(active_)];
    if (aKey.empty() || aKey.size() > index.fields.size())
        throw DatasetError(name_ + ": FindKey was given " + std::to_string(aKey.size())
                           + " key values for an index of " + std::to_string(index.fields.size())
                           + " fields");
    const auto compare = [&](const Row *aRow) {
        for (size_t k = 0; k < aKey.size(); ++k) {
            const int result = CompareValues(aRow->values[static_cast<size_t>(index.fields[k])], aKey[k],
                                             index.caseInsensitive);
            if (result != 0)
                return index.descending ? -result : result;
        }
        return 0;
    };
    const std::vector<Row *> &shown = Shown();
    const auto place
        = std::partition_point(shown.begin(), shown.end(), [&](const Row *r) { return compare(r) < 0; });
    if (place == shown.end() || compare(*place) != 0)
        return false;
    MoveTo(static_cast<size_t>(place - shown.begin()));
    return true;
}

// Linear scan of the shown list that stops at the first match. Field names are checked before a
// pending edit is settled.
bool Dataset::Locate(const std::vector<std::string> &aFields, const std::vector<Value> &aValues,
                     LocateOptions aOptions)
{
    if (aFields.size() != aValues.size())
        throw DatasetError(name_ + ": Locate was given " + std::to_string(aFields.size()) + " fields and "
                           + std::to_string(aValues.size()) + " values");
    std::vector<size_t> indexes;
    for (const auto &field : aFields)
        indexes.push_back(static_cast<size_t>(RequireField(field)));
    CheckBrowseMode();
    const auto matches = [&](const Record &aRecord) {
        for (size_t k = 0; k < indexes.size(); ++k) {
            const Value &have = aRecord[indexes[k]];
            const auto *haveText = std::get_if<TextValue>(&have);
            const auto *wantText = std::get_if<TextValue>(&aValues[k]);
            // Partial matching applies only when both sides are text: the record's text is cut to
            // the length in bytes of the wanted text, and a shorter record text fails unless
            // equal. Other types always compare whole.
            if (aOptions.partialKey && haveText && wantText) {
                const std::string_view prefix = std::string_view(*haveText).substr(0, wantText->size());
                if ((aOptions.caseInsensitive ? CompareNoCase(prefix, *wantText) : prefix.compare(*wantText))
                    != 0)
                    return false;
            } else if (CompareValues(have, aValues[k], aOptions.caseInsensitive) != 0) {
                return false;
            }
        }
        return true;
    };
    for (size_t i = 0; i < Shown().size(); ++i) {
        if (matches(Shown()[i]->values)) {
            MoveTo(i);
            return true;
        }
    }
    return false;
}

bool Dataset::Locate(std::string_view aField, const Value &aValue, LocateOptions aOptions)
{
    return Locate(std::vector<std::string>{std::string(aField)}, std::vector<Value>{aValue}, aOptions);
}

void Dataset::SetFilter(std::string_view aExpression)
{
    ApplyFilter(aExpression, nullptr);
}

// Places are positions in order_ worked out earlier for the same data. They are used only when
// aGeneration still equals generation_, so a list computed before any change is never applied.
void Dataset::SetFilter(std::string_view aExpression, const std::vector<uint32_t> &aPlaces,
                        uint64_t aGeneration)
{
    ApplyFilter(aExpression, aGeneration == generation_ ? &aPlaces : nullptr);
}

// The expression is parsed before CheckBrowseMode, so a bad expression throws without posting a
// pending edit or touching the view. A blank expression lifts the filter.
void Dataset::ApplyFilter(std::string_view aExpression, const std::vector<uint32_t> *aPlaces)
{
    if (Trim(aExpression).empty()) {
        ClearFilter();
        return;
    }
    auto parsed = std::make_unique<FilterExpression>(FilterExpression::Parse(aExpression, fields_));
    const uint64_t before = generation_;
    CheckBrowseMode();
    filter_ = std::move(parsed);
    // Places given for this very data are taken as they are; a pending change posted just now moved them.
    const bool known = aPlaces != nullptr && generation_ == before
                       && std::all_of(aPlaces->begin(), aPlaces->end(),
                                      [this](uint32_t aPlace) { return aPlace < order_.size(); });
    if (known) {
        filtered_.clear();
        filtered_.reserve(aPlaces->size());
        for (const uint32_t place : *aPlaces)
            filtered_.push_back(order_[place]);
    } else {
        RebuildView();
    }
    First();
    // The filter changes what is shown, not the data: the change count stays, so that indexes built from
    // every record (the history's by symbol) survive a filter set and lifted again.
    const uint64_t generation = generation_;
    Changed();
    generation_ = generation;
}

void Dataset::ClearFilter()
{
    if (!filter_)
        return;
    CheckBrowseMode();
    const Bookmark current = GetBookmark();
    filter_.reset();
    RebuildView();
    if (!GotoBookmark(current))
        First();
    // The filter changes what is shown, not the data: the change count stays, so that indexes built from
    // every record (the history's by symbol) survive a filter set and lifted again.
    const uint64_t generation = generation_;
    Changed();
    generation_ = generation;
}

std::string Dataset::FilterText() const
{
    return filter_ ? filter_->Text() : std::string();
}

// Scoped counter: while any suspension is alive, Post and Delete skip AfterPost and AfterDelete.
// Observers are still notified through Changed.
Dataset::EventSuspension::EventSuspension(Dataset &aDataset)
    : dataset_(aDataset)
{
    ++dataset_.suspended_;
}

Dataset::EventSuspension::~EventSuspension()
{
    --dataset_.suspended_;
}

void Dataset::RecalculateAll()
{
    if (!OnCalcFields)
        return;
    DisableControls();
    const Bookmark current = GetBookmark();
    {
        auto suspension = SuspendEvents();
        for (size_t i = 0; i < Shown().size(); ++i) {
            MoveTo(i);
            Edit();
            Post();
        }
    }
    // The bookmark is taken before the loop because each Edit and Post moves the cursor.
    if (!GotoBookmark(current))
        First();
    EnableControls();
}

// Ids start at nextObserverId_ and are never reused, so removing one observer cannot remove
// another added later.
int Dataset::AddObserver(std::function<void()> aObserver)
{
    observers_.push_back({nextObserverId_, std::move(aObserver)});
    return nextObserverId_++;
}

void Dataset::RemoveObserver(int aObserverId)
{
    std::erase_if(observers_, [aObserverId](const Observer &o) { return o.id == aObserverId; });
}

// Calls nest: observers are notified only when the count returns to zero, and then only once when
// anything changed in between.
void Dataset::DisableControls()
{
    ++controlsDisabled_;
}

void Dataset::EnableControls()
{
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0 && changedWhileDisabled_) {
        changedWhileDisabled_ = false;
        Changed();
    }
}

// Every change bumps generation_, even while controls are disabled. Observers are called on a copy
// of the list, so an observer that adds or removes observers does not disturb the loop.
void Dataset::Changed()
{
    ++generation_;
    if (controlsDisabled_ > 0) {
        changedWhileDisabled_ = true;
        return;
    }
    for (const auto &observer : std::vector<Observer>(observers_))
        observer.notify();
}

// Reuses a freed slot first; a new slot from emplace_back is default-built, with seq 0 and no
// values.
Dataset::Row *Dataset::NewRow()
{
    if (!store_->spare.empty()) {
        Row *row = store_->spare.back();
        store_->spare.pop_back();
        return row;
    }
    return &store_->rows.emplace_back();
}

// Frees all row memory, so every Row pointer held anywhere is dangling until order_ and filtered_
// are rebuilt or cleared; each caller does one or the other next.
void Dataset::ClearRows()
{
    rows_.clear();
    store_->spare.clear();
    store_->rows.clear();
}

// Adds to rows_ only; order_ and filtered_ are not touched, so callers run RebuildOrder after
// their last AddRow.
void Dataset::AddRow(Record aValues)
{
    Row *row = NewRow();
    row->values = std::move(aValues);
    row->seq = nextSeq_++;
    rows_.push_back(row);
}

// Replaces every record with the source's, matching fields by name without case; fields the source
// lacks stay default-built in each record. Values go through Convert, so a source value this
// field's type cannot take throws. Identities are copied, and nextId_ goes on from the source's.
void Dataset::CopyDataFrom(const Dataset &aSource)
{
    Cancel();
    ClearRows();
    std::vector<int> map;
    for (const auto &field : fields_)
        map.push_back(aSource.FieldIndex(field.name));
    for (const auto &source : aSource.rows_) {
        Record values(fields_.size());
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (map[i] >= 0)
                values[i] = Convert(static_cast<int>(i), source->values[static_cast<size_t>(map[i])]);
        }
        AddRow(std::move(values));
    }
    nextId_ = aSource.nextId_;
    RebuildOrder();
    First();
    Changed();
}

// Each source record goes through Append and Post, so unique keys are checked and AfterPost runs
// per record. Id fields are mapped to -1, so every appended record gets a fresh identity from
// nextId_.
void Dataset::AppendDataFrom(const Dataset &aSource)
{
    Cancel();
    DisableControls();
    std::vector<int> map;
    for (const auto &field : fields_)
        map.push_back(field.type == FieldType::Id ? -1 : aSource.FieldIndex(field.name));
    for (const auto &source : aSource.rows_) {
        Append();
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (map[i] >= 0)
                buffer_[i] = Convert(static_cast<int>(i), source->values[static_cast<size_t>(map[i])]);
        }
        Post();
    }
    EnableControls();
}

// Copies every record in insertion order, ignoring the filter and the index order.
Packet Dataset::ToPacket() const
{
    Packet packet;
    packet.fields = fields_;
    packet.rows.reserve(rows_.size());
    for (const auto &row : rows_)
        packet.rows.push_back(row->values);
    // After the largest identity the next one is out of the file's range; the file then carries the largest,
    // and loading it finds the record that holds it and again refuses a new one.
    packet.autoIncValue = static_cast<int32_t>(std::min(nextId_, kLargestId));
    return packet;
}

// Same bytes as encoding ToPacket's result, but the records are passed by pointer instead of
// copied.
std::string Dataset::EncodeToPacket() const
{
    std::vector<const Record *> rows;
    rows.reserve(rows_.size());
    for (const auto &row : rows_)
        rows.push_back(&row->values);
    return EncodePacket(fields_, rows, static_cast<int32_t>(std::min(nextId_, kLargestId)));
}

// Bulk change without edit mode: writes aSet's value into field aSetField of each record found by
// identity, then adds the aAppend records as they are. Unique indexes, Convert and AfterPost are
// not applied. nextId_ becomes the largest of aNextId, one past the largest appended identity, and
// 1.
void Dataset::MergeRecords(std::string_view aSetField, const std::vector<std::pair<int64_t, Value>> &aSet,
                           std::vector<Record> aAppend, int64_t aNextId)
{
    Cancel();
    int identity = -1;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].type == FieldType::Id)
            identity = static_cast<int>(i);
    // Everything is checked before anything changes.
    for (const Record &values : aAppend)
        if (values.size() != fields_.size())
            throw DatasetError(name_ + ": a record of " + std::to_string(values.size())
                               + " values was given for " + std::to_string(fields_.size()) + " fields");
    std::vector<Row *> changed;
    if (!aSet.empty()) {
        if (identity < 0)
            throw DatasetError(name_ + ": records without an identity cannot be changed by it");
        std::unordered_map<int64_t, Row *> byIdentity;
        byIdentity.reserve(rows_.size());
        for (const auto &row : rows_)
            if (const auto *id = std::get_if<int64_t>(&row->values[static_cast<size_t>(identity)]))
                byIdentity.emplace(*id, row);
        for (const auto &change : aSet) {
            const auto found = byIdentity.find(change.first);
            if (found == byIdentity.end())
                throw DatasetError(name_ + ": no record has the identity " + std::to_string(change.first));
            changed.push_back(found->second);
        }
    }
    // Looked up before any record is written, so an unknown field name still leaves the data
    // unchanged.
    const size_t field = aSet.empty() ? 0 : static_cast<size_t>(RequireField(aSetField));
    for (size_t i = 0; i < changed.size(); ++i)
        changed[i]->values[field] = aSet[i].second;
    int64_t maxId = 0;
    for (Record &values : aAppend) {
        if (identity >= 0)
            if (const auto *id = std::get_if<int64_t>(&values[static_cast<size_t>(identity)]))
                maxId = std::max(maxId, *id);
        AddRow(std::move(values));
    }
    nextId_ = std::max({aNextId, maxId + 1, int64_t{1}});
    RebuildOrder();
    First();
    Changed();
}

// Replaces every record with a decoded packet's. Packet columns are matched to fields by name
// without case, the last match winning. When the packet's columns are this dataset's, in the same
// order, same types and no wider, each record is moved in whole without conversion.
void Dataset::TakePacketData(Packet aPacket)
{
    Cancel();
    std::vector<int> map;
    std::vector<bool> sameType;
    for (const auto &field : fields_) {
        int found = -1;
        for (size_t i = 0; i < aPacket.fields.size(); ++i) {
            if (EqualsNoCase(aPacket.fields[i].name, field.name))
                found = static_cast<int>(i);
        }
        map.push_back(found);
        // A packet column no wider than the field needs no check: its values already fit.
        sameType.push_back(found >= 0 && aPacket.fields[static_cast<size_t>(found)].type == field.type
                           && aPacket.fields[static_cast<size_t>(found)].size <= field.size);
    }
    bool identical = aPacket.fields.size() == fields_.size();
    for (size_t i = 0; i < fields_.size(); ++i)
        identical = identical && map[i] == static_cast<int>(i) && sameType[i];
    ClearRows();
    rows_.reserve(aPacket.rows.size());
    int64_t maxId = 0;
    for (auto &source : aPacket.rows) {
        // A record with the wrong number of values falls through to the per-field copy, which
        // skips columns it lacks.
        if (identical && source.size() == fields_.size()) {
            for (size_t i = 0; i < fields_.size(); ++i) {
                if (const auto *id = std::get_if<int64_t>(&source[i]); id && fields_[i].type == FieldType::Id)
                    maxId = std::max(maxId, *id);
            }
            AddRow(std::move(source));
            continue;
        }
        Record values(fields_.size());
        for (size_t i = 0; i < fields_.size(); ++i) {
            const auto column = static_cast<size_t>(map[i]);
            if (map[i] < 0 || column >= source.size())
                continue;
            // Values of a column of the same type and width need no checking: move them.
            values[i]
                = sameType[i] ? std::move(source[column]) : Convert(static_cast<int>(i), source[column]);
            if (fields_[i].type == FieldType::Id)
                if (const auto *id = std::get_if<int64_t>(&values[i]))
                    maxId = std::max(maxId, *id);
        }
        AddRow(std::move(values));
    }
    // Example: AUTOINCVALUE 5 with a largest identity of 9 gives 10; with no AUTOINCVALUE and no
    // identities it gives 1.
    nextId_ = std::max<int64_t>(aPacket.autoIncValue.value_or(1), maxId + 1);
    RebuildOrder();
    First();
    Changed();
}

} // namespace perennia
