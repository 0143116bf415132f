#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia::bench {

// How a program run as a process of its own ended: its exit code (-1 when it did not exit by itself) and
// the largest resident size it reached.
struct ChildExit
{
    int code = -1;
    double maxRssMb = 0;
};

// Starts aLine (the program first) as a process of its own, the way a person or a script starts it, with
// its output and errors thrown away and aSettings ("NAME=value") in place of those names in this process's
// environment, and waits for it to end. Nothing when it could not be started.
inline std::optional<ChildExit> RunToEnd(std::vector<std::string> aLine,
                                         const std::vector<std::string> &aSettings = {})
{
    std::vector<char *> arguments;
    for (std::string &word : aLine)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    std::vector<std::string> environment = aSettings;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        bool replaced = false;
        for (const std::string &setting : aSettings)
            replaced
                = replaced || text.substr(0, text.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
        if (!replaced)
            environment.emplace_back(text);
    }
    std::vector<char *> variables;
    for (std::string &variable : environment)
        variables.push_back(variable.data());
    variables.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const bool started
        = posix_spawn(&child, arguments.front(), &actions, nullptr, arguments.data(), variables.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return std::nullopt;
    return ChildExit{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                     static_cast<double>(usage.ru_maxrss) / 1024.0};
}

} // namespace perennia::bench
