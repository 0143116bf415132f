/*
 * Collects new records for a dataset, each stamped with an identity continuing from the dataset's
 * next one, then replaces the dataset's rows with them in one packet.
 */
#include "RecordBatch.h"

#include "DatasetScopes.h"

#include <DataPacket.h>

namespace perennia {

RecordBatch::RecordBatch(Dataset &aDataset)
    : dataset_(aDataset)
    , nextId_(aDataset.NextId())
    , idPlace_(FieldPlace(aDataset, "ID"))
{}

Dataset::Record &RecordBatch::Add()
{
    records_.emplace_back(dataset_.Fields().size());
    // Consecutive identities: a batch started at 7 gives 7, 8, 9.
    records_.back()[idPlace_] = Value(nextId_++);
    return records_.back();
}

size_t RecordBatch::Place(std::string_view aField) const
{
    return FieldPlace(dataset_, aField);
}

void RecordBatch::Commit()
{
    Packet packet = dataset_.ToPacket();
    packet.rows = std::move(records_);
    // A moved-from vector is valid but unspecified, so it is cleared to leave the batch empty.
    records_.clear();
    // Later appends then continue after the batch's last identity.
    packet.autoIncValue = static_cast<int32_t>(nextId_);
    dataset_.TakePacketData(std::move(packet));
}

} // namespace perennia
