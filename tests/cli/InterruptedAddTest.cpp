#include "CliFolders.h"
#include "FixtureServer.h"

#include <Calendar.h>
#include <Commissions.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

// perennia-cli run as a process of its own, killed at each of its saves in turn and then run again with the
// same command line, as a person or a cron retry would.
class InterruptedAddTest : public ::testing::Test
{
protected:
    // The folder of the add command's tests: "Main" holds 5,000 dollars of cash and PG, with a fixed
    // commission of 7; the fixture server knows KO.
    void MakeDataFolder()
    {
        fs::remove_all(Data());
        test::WriteAddFolder(Data(), server_.Address());
    }

    fs::path Data() const { return folder_.Path() / "PerenniaData"; }

    // The exit code of the command, or minus the signal that ended it. With aKillAtRename the process is
    // killed just before that rename.
    static int RunProcess(const std::vector<std::string> &aArguments, int aKillAtRename)
    {
        // Everything the child needs is made before the fork: after it only exec may follow.
        std::vector<std::string> arguments = {PERENNIA_CLI};
        arguments.insert(arguments.end(), aArguments.begin(), aArguments.end());
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        std::string sanitizerOptions;
        for (char **variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0)
                sanitizerOptions = *variable + 13;
            else if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0)
                variables.emplace_back(*variable);
        }
        if (aKillAtRename > 0) {
            variables.push_back("LD_PRELOAD=" PERENNIA_RENAME_KILL_HOOK);
            variables.push_back("PERENNIA_KILL_AT_RENAME=" + std::to_string(aKillAtRename));
            // An address-sanitized build would refuse a library loaded before its run-time.
            sanitizerOptions = "verify_asan_link_order=0:" + sanitizerOptions;
        }
        if (!sanitizerOptions.empty())
            variables.push_back("ASAN_OPTIONS=" + sanitizerOptions);
        std::vector<char *> envp;
        for (std::string &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        const pid_t child = ::fork();
        if (child == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }

    perennia::test::TempFolder folder_;
    perennia::test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
};

TEST_F(InterruptedAddTest, AKillAtAnySaveThenTheSameAddLeavesOnePurchaseAndItsHolding)
{
    server_.ServeFile("/finance?q=NYSE:KO", "google/info-KO.html");
    const std::vector<std::string> add
        = {"--data", Data().string(), "--today", "2024-06-15", "add",       "KO", "--shares",
           "10",     "--price",       "25",      "--date",     "2024-06-03"};
    int killed = 0;
    for (int rename = 1; rename < 60; ++rename) {
        MakeDataFolder();
        const int first = RunProcess(add, rename);
        if (first != -SIGKILL) {
            // The command made fewer renames than this: it was killed at every one of them before.
            EXPECT_EQ(first, 0);
            break;
        }
        ++killed;
        const int again = RunProcess(add, 0);
        // Done already, the retry is refused ("KO is already in the portfolio") and changes nothing.
        EXPECT_TRUE(again == 0 || again == 1) << "killed at rename " << rename << ", again " << again;

        auto history = MakeDataset("cdsPurchaseHistory");
        LoadDataSetFile(Data() / "Main" / "purchasehistory.xml", *history);
        int purchases = 0;
        for (size_t i = 0; i < history->RecordCount(); ++i) {
            history->MoveTo(i);
            if (history->AsString("symbol") != "KO")
                continue;
            ++purchases;
            EXPECT_EQ(history->AsFloat("shares"), 10) << "killed at rename " << rename;
        }
        EXPECT_EQ(purchases, 1) << "killed at rename " << rename;
        auto holdings = MakeDataset("cds");
        LoadDataSetFile(Data() / "Main" / "Portfolio.bin", *holdings);
        ASSERT_TRUE(holdings->Locate("ticker", Value("KO"))) << "killed at rename " << rename;
        EXPECT_EQ(holdings->AsFloat("stocks"), 10) << "killed at rename " << rename;
        ASSERT_TRUE(holdings->Locate("ticker", Value("USD")));
        EXPECT_EQ(holdings->AsFloat("price_bought"), 5000 - 250 - 7) << "killed at rename " << rename;
        // Nothing a killed save left behind survives the retry.
        for (const auto &entry : fs::recursive_directory_iterator(Data()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << entry.path() << ", killed at rename " << rename;
        EXPECT_FALSE(fs::exists(Data() / ".Perennia.journal")) << "killed at rename " << rename;
    }
    EXPECT_GE(killed, 3) << "the add saves several files";
}

} // namespace
} // namespace perennia::cli
