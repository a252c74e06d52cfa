// Preloaded into a child process (LD_PRELOAD): records every fsync, fdatasync and rename it makes,
// in the order made, one line each, to the file named by SYNC_RECORD_FILE:
//   fsync <path of the descriptor>
//   rename <old path> <new path>
// so that a test can check what reaches the disk before and after a rename.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void record(const std::string &line)
{
    const char *path = std::getenv("SYNC_RECORD_FILE");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + '\n';
    if (::write(fd, text.data(), text.size()) < 0) {
        // nothing to report to: the test sees the line missing
    }
    ::close(fd);
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length < 0 ? std::string("?") : std::string(target, size_t(length));
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const int result = real(fd);
    if (result == 0)
        record("fsync " + pathOf(fd));
    return result;
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    if (result == 0)
        record("fsync " + pathOf(fd));
    return result;
}

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const int result = real(from, to);
    if (result == 0)
        record(std::string("rename ") + from + ' ' + to);
    return result;
}
