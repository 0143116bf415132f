#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace perennia::cli::test {

// Every file below aFolder with its bytes, by full path, but the data folder's lock, which holds no data.
std::map<std::string, std::string> FilesOf(const std::filesystem::path &aFolder);

// The data folder of the add command's tests: portfolio "Main" holds 5,000 dollars of cash and PG, with a
// fixed commission of 7; the screener holds PG; every source address is aServer.
void WriteAddFolder(const std::filesystem::path &aData, const std::string &aServer);

} // namespace perennia::cli::test
