// The write shim of tests/support/mounts.sh, for machines where a test cannot mount a tmpfs.
// $LUMORA_FULL_MARKS names a file of folders, one a line, that Disk::fill() marks full; a write
// to a file below one of them fails with ENOSPC, as the kernel answers on a full tmpfs. Only the
// calls that put bytes into a file are answered; opening, renaming and removing work as on a
// full tmpfs too.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int full(int fd)
{
    const char *marks = getenv("LUMORA_FULL_MARKS");
    if (!marks || !*marks) return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = 0;
    // Read with the raw calls: stdio could come back here.
    const int saved = errno;
    const int in = open(marks, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        errno = saved;
        return 0;
    }
    char list[8192];
    const ssize_t got = read(in, list, sizeof list - 1);
    close(in);
    errno = saved;
    if (got <= 0) return 0;
    list[got] = 0;
    for (char *line = strtok(list, "\n"); line; line = strtok(nullptr, "\n")) {
        const size_t len = strlen(line);
        if (len && strncmp(path, line, len) == 0 && path[len] == '/') return 1;
    }
    return 0;
}

// The C library's own call of that name.
template <typename Call> Call next(Call &kept, const char *name)
{
    if (!kept) kept = reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
    return kept;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buf, size_t count)
{
    static ssize_t (*real)(int, const void *, size_t) = nullptr;
    if (count && full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(real, "write")(fd, buf, count);
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    static ssize_t (*real)(int, const struct iovec *, int) = nullptr;
    if (count && full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(real, "writev")(fd, iov, count);
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off_t offset)
{
    static ssize_t (*real)(int, const void *, size_t, off_t) = nullptr;
    if (count && full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(real, "pwrite64")(fd, buf, count, offset);
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    return pwrite64(fd, buf, count, offset);
}

} // extern "C"
