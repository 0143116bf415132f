#pragma once

#include <Dataset.h>

#include <string>
#include <string_view>

namespace perennia {

// A text as a quoted string of the filter language: 'it''s'.
std::string QuotedText(std::string_view aText);

// Puts a filter on a dataset for the length of a scope and puts back the one that was there: filtering is
// on afterwards exactly when the earlier filter text was not empty.
class FilterScope
{
public:
    // An empty aExpression takes the filter off for the scope.
    FilterScope(Dataset &aDataset, std::string_view aExpression);
    FilterScope(const FilterScope &) = delete;
    FilterScope &operator=(const FilterScope &) = delete;
    ~FilterScope();

    // Applies another filter within the same scope.
    void Set(std::string_view aExpression);

private:
    Dataset &dataset_;
    std::string previous_;
};

// Keeps the current record of a dataset and returns to it at the end of a scope (to the first record
// when that one is gone or hidden). The record is found again by its identity, the "ID" field, so the
// scope may delete records.
class PositionScope
{
public:
    explicit PositionScope(Dataset &aDataset);
    PositionScope(const PositionScope &) = delete;
    PositionScope &operator=(const PositionScope &) = delete;
    ~PositionScope();

    bool HadRecord() const { return !IsNull(id_); }

private:
    Dataset &dataset_;
    Value id_;
};

// Keeps the display bound to a dataset from repainting during a scope; one notification follows if
// anything changed.
class ControlsScope
{
public:
    explicit ControlsScope(Dataset &aDataset)
        : dataset_(aDataset)
    {
        dataset_.DisableControls();
    }
    ControlsScope(const ControlsScope &) = delete;
    ControlsScope &operator=(const ControlsScope &) = delete;
    ~ControlsScope() { dataset_.EnableControls(); }

private:
    Dataset &dataset_;
};

// The place of aField among aDataset's fields; a DatasetError when the dataset has no such field.
size_t FieldPlace(const Dataset &aDataset, std::string_view aField);

} // namespace perennia
