#include "Commands.h"

#include <AtomicFile.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DatasetCsv.h>
#include <Schema.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace perennia::cli {
namespace {

constexpr const char *kUsage = R"(Usage: perennia-cli [--data DIR] COMMAND [ARGUMENTS]

Commands:
  dump FILE                  Print a dataset file as CSV: a header of the field names, then one line
                             per record.
  load DATASET CSV OUT       Write the dataset file OUT for DATASET (for example cdsDividendHistory)
                             from CSV in the form dump prints. Identities come from an ID column when
                             there is one.
  help                       Show this text.

Options:
  --data DIR                 The data folder to use (default: $PERENNIA_DATA, else PerenniaData beside
                             the program).
)";

class UsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct CommandLine
{
    std::optional<std::string> dataFolder;
    std::vector<std::string> words;
};

CommandLine Parse(const std::vector<std::string> &aArguments)
{
    CommandLine line;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        const std::string &argument = aArguments[i];
        if (argument == "--data") {
            if (i + 1 == aArguments.size())
                throw UsageError("--data needs a folder");
            line.dataFolder = aArguments[++i];
        } else if (argument.rfind("--data=", 0) == 0) {
            line.dataFolder = argument.substr(7);
        } else {
            line.words.push_back(argument);
        }
    }
    return line;
}

int Dump(const std::string &aFile, std::ostream &aOut)
{
    Dataset dataset(std::filesystem::path(aFile).filename().string());
    LoadDataSetFile(aFile, dataset);
    aOut << DatasetToCsv(dataset);
    return 0;
}

int Load(const std::string &aDatasetName, const std::string &aCsvFile, const std::string &aOutFile)
{
    auto dataset = MakeDataset(aDatasetName);
    AppendCsvToDataset(*dataset, ReadWholeFile(aCsvFile));
    SaveDataSet(*dataset, aOutFile);
    return 0;
}

} // namespace

int Run(const std::vector<std::string> &aArguments, std::ostream &aOut, std::ostream &aErr)
{
    CommandLine line;
    try {
        line = Parse(aArguments);
    } catch (const UsageError &error) {
        aErr << "perennia-cli: " << error.what() << "\n" << kUsage;
        return 2;
    }
    const auto &words = line.words;
    if (words.empty() || words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
        (words.empty() ? aErr : aOut) << kUsage;
        return words.empty() ? 2 : 0;
    }
    const std::string &command = words[0];
    const auto expect = [&](size_t aCount) {
        if (words.size() != aCount + 1)
            throw UsageError(command + " takes " + std::to_string(aCount) + " argument"
                             + (aCount == 1 ? "" : "s"));
    };
    try {
        if (command == "dump") {
            expect(1);
            return Dump(words[1], aOut);
        }
        if (command == "load") {
            expect(3);
            return Load(words[1], words[2], words[3]);
        }
        aErr << "perennia-cli: unknown command \"" << command << "\"\n" << kUsage;
        return 2;
    } catch (const UsageError &error) {
        aErr << "perennia-cli: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception &error) {
        aErr << "perennia-cli: " << error.what() << "\n";
        return 1;
    }
}

} // namespace perennia::cli
