#pragma once

#include "DataPacket.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace perennia {

class Dataset;
class DataFolder;

// True when the file exists and is larger than 0 bytes.
bool validBinFile(const std::filesystem::path &aName);

// True when the file exists and another holder keeps it locked, so it cannot be opened for reading with
// exclusive sharing (an advisory whole-file lock on this platform).
bool IsFileInUse(const std::filesystem::path &aFile);

// Reads and decodes a dataset file. A damaged file raises DataPacketError whose message names the file;
// a file that cannot be read raises FileReadError.
Packet ReadDatasetFile(const std::filesystem::path &aFile);

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Loads a dataset file into aDataset. When the file's fields match the dataset's (same names, types and
// sizes, and every non-computed field of the dataset present in the file) the data is taken as it is and
// the result is false. Otherwise the records are converted one by one, field by field by name, with new
// identities and with the after-post handler suspended, and the result is true. A dataset without
// fields takes the file's own fields. A file in use is given one second (through aSleep) before it is read.
bool LoadDataSetFile(const std::filesystem::path &aFile, Dataset &aDataset, const Sleeper &aSleep = {});

// Writes the whole dataset (every record, whatever the filter) to its file, atomically: either the old
// file or the complete new one is there afterwards, never a part.
void SaveDataSet(const Dataset &aDataset, const std::filesystem::path &aFile);

// How a persistent dataset's file is judged usable before loading: most files must be larger than 0
// bytes; a few are tested for existence only.
enum class FileTest { ValidBinFile, Exists };

// Loads a persistent dataset: from its file when the file passes aTest, else the dataset is left empty.
// Returns what LoadDataSetFile returned (false when nothing was loaded).
bool LoadPersistentDataset(const std::filesystem::path &aFile, Dataset &aDataset, FileTest aTest,
                           const Sleeper &aSleep = {});

// Rewrites every portfolio file written with an older field list in the current layout: each valid
// "Portfolio.bin" is loaded into aHoldings (reporting "Upgrading portfolio: " + name through aStatus first)
// and written back when it had to be converted. aHoldings is left empty.
void UpgradePortfolioFiles(const DataFolder &aFolder, Dataset &aHoldings,
                           const std::function<void(const std::string &)> &aStatus);

} // namespace perennia
