#pragma once

#include <Dataset.h>

#include <string_view>
#include <vector>

namespace perennia {

// The records a page build computes for a dataset of its own, gathered first and then put in place at
// once: the dataset's records are replaced in one step instead of an append and a post per record.
// Identities go on from the dataset's next one, as appends would give them; no handler runs, so
// computed fields are set by the caller.
class RecordBatch
{
public:
    explicit RecordBatch(Dataset &aDataset);

    // A new record, every field empty but its identity.
    Dataset::Record &Add();
    // The place of a field in a record; a DatasetError when the dataset has no such field.
    size_t Place(std::string_view aField) const;
    // Replaces the dataset's records with those added; the first becomes current.
    void Commit();

private:
    Dataset &dataset_;
    std::vector<Dataset::Record> records_;
    int64_t nextId_;
    size_t idPlace_;
};

} // namespace perennia
