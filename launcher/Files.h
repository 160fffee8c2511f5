// The one way the program replaces a file, and the folders it makes. Every file Lumora writes
// (the ledger, the preferences, the autostart entry, a CSV export, a profile's config.toml,
// catalog and terminal script) is put in place by put(), which either leaves the new bytes
// there whole or the old file exactly as it was, and says why not.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace Launcher::Files {

// What came of a write: `code` is 0 when the file was put in place, else the errno value of the
// step that failed (ENOSPC, EACCES, ELOOP for a refused symbolic link, ...).
struct Written
{
    int code = 0;
    explicit operator bool() const { return code == 0; }
};

// What the path's last component may be.
enum class Link {
    // The program's own files: a symbolic link there is refused (ELOOP), never written through
    // and never replaced, whatever it points at.
    Refuse,
    // A path the user chose (an export): a symbolic link is followed and its target replaced.
    Follow,
};

// Replaces the file at `path` with `bytes`. The bytes go to a temporary file beside it, named
// ".<name>.lumora-<6 characters>", written with plain write(2) calls whose every result is
// checked, then fsync(2) and close(2) checked, and only then renamed over `path`; the folder is
// synced after. On any failure the temporary file is removed and `path` is untouched (the old
// bytes, or no file). Temporaries of this name pattern beside `path` that an earlier, killed
// run left are removed first. `mode` is the new file's mode; without one an existing file's
// mode is kept and a new file gets 0666 less the umask. An existing `path` must be a regular
// file (a folder: EISDIR; a device, pipe or socket: EINVAL).
Written put(const QString &path, const QByteArray &bytes, Link link = Link::Refuse,
            std::optional<mode_t> mode = 0600) noexcept;

// The failure `code` in the user's words: "磁盘空间不足", "没有写入权限", ...
QString reason(int code);

// The notice that `what` could not be saved for `code`: "磁盘空间不足，使用记录未能保存。"
QString unsaved(int code, const QString &what);

// Throws Issue with reason(code).
[[noreturn]] void fail(int code);

// Makes `path` and every missing parent, new folders with mode 0700; existing ones are left as
// they are. folders() says what failed; makePath() throws it as fail() does.
Written folders(const QString &path);
void makePath(const QString &path);

// put() with mode 0600 for one of a profile's files; a failure is thrown as Issue carrying
// unsaved(code, what).
void replace(const QString &path, const QByteArray &bytes, const QString &what, mode_t mode = 0600);

} // namespace Launcher::Files
