// Loaded into a perennia-cli process with LD_PRELOAD by the tests of interrupted commands: the process is
// killed, as a power cut or a kill -9 would end it, just before its PERENNIA_KILL_AT_RENAME-th rename, which
// is the moment an atomic save puts a file in place.

#include <dlfcn.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

int KillAt()
{
    const char *text = std::getenv("PERENNIA_KILL_AT_RENAME");
    return text != nullptr ? std::atoi(text) : 0;
}

} // namespace

extern "C" int rename(const char *aFrom, const char *aTo)
{
    static std::atomic<int> count{0};
    static const int killAt = KillAt();
    if (++count == killAt)
        std::raise(SIGKILL);
    using Rename = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(aFrom, aTo);
}
