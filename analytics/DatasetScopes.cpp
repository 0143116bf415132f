#include "DatasetScopes.h"

namespace perennia {

std::string QuotedText(std::string_view aText)
{
    std::string quoted = "'";
    for (const char c : aText) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

FilterScope::FilterScope(Dataset &aDataset, std::string_view aExpression)
    : dataset_(aDataset)
    , previous_(aDataset.FilterText())
{
    Set(aExpression);
}

void FilterScope::Set(std::string_view aExpression)
{
    // Re-applying the filter in force would only make the display start over.
    if (aExpression == dataset_.FilterText())
        return;
    if (aExpression.empty())
        dataset_.ClearFilter();
    else
        dataset_.SetFilter(aExpression);
}

FilterScope::~FilterScope()
{
    try {
        if (previous_ == dataset_.FilterText())
            return;
        if (previous_.empty())
            dataset_.ClearFilter();
        else
            dataset_.SetFilter(previous_);
    } catch (const FilterError &) {
        // The text was in force before the scope, so it parses; should the fields have changed meanwhile,
        // the dataset is better left unfiltered than a destructor allowed to throw.
        dataset_.ClearFilter();
    }
}

PositionScope::PositionScope(Dataset &aDataset)
    : dataset_(aDataset)
{
    if (aDataset.State() == DatasetState::Browse && aDataset.RecNo() < aDataset.RecordCount()
        && aDataset.FieldIndex("ID") >= 0)
        id_ = aDataset.Get("ID");
}

PositionScope::~PositionScope()
{
    if (dataset_.State() != DatasetState::Browse)
        dataset_.Cancel();
    if (IsNull(id_) || !dataset_.Locate("ID", id_))
        dataset_.First();
}

size_t FieldPlace(const Dataset &aDataset, std::string_view aField)
{
    const int place = aDataset.FieldIndex(aField);
    if (place < 0)
        throw DatasetError(aDataset.Name() + " has no field \"" + std::string(aField) + "\"");
    return static_cast<size_t>(place);
}

} // namespace perennia
