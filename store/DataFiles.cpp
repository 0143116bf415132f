/*
 * Moves datasets between their files and memory. LoadDataSetFile waits once for a locked file and
 * decodes it. It then either hands the packet over whole, when LayoutsMatch finds the same fields,
 * or copies the records field by field through AssignLoosely. LoadPersistentDataset tests the file
 * first and leaves an empty dataset when the test fails. UpgradePortfolioFiles runs the load over
 * the portfolios and saves back only what was converted.
 */
#include "DataFiles.h"

#include "AtomicFile.h"
#include "DataFolder.h"
#include "Dataset.h"
#include "Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

namespace perennia {

namespace fs = std::filesystem;

bool validBinFile(const fs::path &aName)
{
    std::error_code error;
    // On failure file_size reports uintmax_t(-1), which is above 0, so it is the error check that
    // rejects that case.
    return fs::is_regular_file(aName, error) && fs::file_size(aName, error) > 0 && !error;
}

bool IsFileInUse(const fs::path &aFile)
{
    const int handle = ::open(aFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    // The lock is only tried, not waited for. Any failure to take it counts as in use, and a lock
    // that was taken is dropped at once.
    const bool inUse = ::flock(handle, LOCK_EX | LOCK_NB) != 0;
    if (!inUse)
        ::flock(handle, LOCK_UN);
    ::close(handle);
    return inUse;
}

Packet ReadDatasetFile(const fs::path &aFile)
{
    const std::string bytes = ReadWholeFile(aFile);
    try {
        return DecodePacket(bytes);
    } catch (const DataPacketError &error) {
        throw DataPacketError("Cannot read \"" + aFile.filename().string() + "\": " + error.what());
    }
}

namespace {

bool LayoutsMatch(const std::vector<FieldDef> &aFile, const std::vector<FieldDef> &aDataset)
{
    const auto find = [](const std::vector<FieldDef> &aFields, const std::string &aName) -> const FieldDef * {
        for (const auto &field : aFields) {
            if (EqualsNoCase(field.name, aName))
                return &field;
        }
        return nullptr;
    };
    for (const auto &fileField : aFile) {
        const FieldDef *own = find(aDataset, fileField.name);
        if (own == nullptr || own->type != fileField.type || own->size != fileField.size)
            return false;
    }
    for (const auto &own : aDataset) {
        // Computed dataset fields may be missing from the file. Any other missing field, and any
        // file field the dataset lacks or holds with another type or size, sends the load down the
        // conversion path.
        if (own.kind != FieldKind::Computed && find(aFile, own.name) == nullptr)
            return false;
    }
    return true;
}

// A value of another field type is carried over through its text form where that reads back; a value
// that does not fit the new type is left empty rather than stopping the whole load.
void AssignLoosely(Dataset &aDataset, const std::string &aField, const Value &aValue)
{
    try {
        aDataset.Set(aField, aValue);
        return;
    } catch (const DatasetError &) {
    }
    try {
        aDataset.SetText(aField, FormatValue(aValue));
    } catch (const DatasetError &) {
    }
}

} // namespace

bool LoadDataSetFile(const fs::path &aFile, Dataset &aDataset, const Sleeper &aSleep)
{
    // The wait happens at most once, and the file is read afterwards whether or not the lock was
    // released.
    if (IsFileInUse(aFile)) {
        if (aSleep)
            aSleep(std::chrono::seconds(1));
        else
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    Packet packet = ReadDatasetFile(aFile);
    if (!aDataset.HasFields()) {
        aDataset.CreateDataset(packet.fields);
        aDataset.TakePacketData(std::move(packet));
        return false;
    }
    if (LayoutsMatch(packet.fields, aDataset.Fields())) {
        aDataset.TakePacketData(std::move(packet));
        return false;
    }

    aDataset.DisableControls();
    {
        // Events stay suspended only inside this block, so they resume before First and
        // EnableControls run.
        auto suspension = aDataset.SuspendEvents();
        aDataset.EmptyDataset();
        for (const auto &row : packet.rows) {
            aDataset.Append();
            // Values pair with the file's fields by position and with the dataset's fields by
            // name. A short row leaves the remaining fields unset.
            for (size_t i = 0; i < packet.fields.size() && i < row.size(); ++i) {
                const FieldDef &field = packet.fields[i];
                const int target = aDataset.FieldIndex(field.name);
                // Id values are never copied, whichever side has the Id type, and a file field the
                // dataset does not have is skipped.
                if (field.type == FieldType::Id || target < 0
                    || aDataset.Fields()[static_cast<size_t>(target)].type == FieldType::Id)
                    continue;
                AssignLoosely(aDataset, field.name, row[i]);
            }
            aDataset.Post();
        }
    }
    aDataset.First();
    aDataset.EnableControls();
    return true;
}

void SaveDataSet(const Dataset &aDataset, const fs::path &aFile)
{
    WriteFileAtomically(aFile, aDataset.EncodeToPacket());
}

} // namespace perennia

namespace perennia {

bool LoadPersistentDataset(const fs::path &aFile, Dataset &aDataset, FileTest aTest, const Sleeper &aSleep)
{
    std::error_code error;
    const bool usable = aTest == FileTest::ValidBinFile ? validBinFile(aFile) : fs::exists(aFile, error);
    if (!usable) {
        aDataset.EmptyDataset();
        // Identities in the new empty dataset start again at 1.
        aDataset.SetNextId(1);
        return false;
    }
    return LoadDataSetFile(aFile, aDataset, aSleep);
}

void UpgradePortfolioFiles(const DataFolder &aFolder, Dataset &aHoldings,
                           const std::function<void(const std::string &)> &aStatus)
{
    for (const auto &name : aFolder.Portfolios()) {
        const fs::path file = DataFolder::Entry(aFolder.PortfolioFolder(name), FileNames::kPortfolio);
        if (!validBinFile(file))
            continue;
        if (aStatus)
            aStatus("Upgrading portfolio: " + name);
        // Only files that needed converting are written back. No sleeper is passed, so a locked
        // file makes this thread sleep for one second.
        if (LoadDataSetFile(file, aHoldings))
            SaveDataSet(aHoldings, file);
    }
    aHoldings.EmptyDataset();
}

} // namespace perennia
