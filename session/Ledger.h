// The account's ledger: every history entry the relay has shown this account, kept on disk so
// that the history page can sum more than the relay's latest list and the sums survive sign-out
// and restarts. One file per profile, $XDG_DATA_HOME/Ferrow/Ledger/<profile id>, readable by the
// user only; it holds the four fields of each entry and nothing else (no token, no password).
//
// The relay sends its latest entries, newest first, with every account record; the window
// slides as new entries come. Each list is laid over the ledger's newest entries where they
// overlap longest and only what lies beyond the overlap is added, so an entry sent again is not
// counted twice while two genuine equal entries are both kept.
#pragma once

#include "service/API.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Ledger
{
public:
    // Entries older than this are dropped when the ledger is written.
    static constexpr qint64 keptDays = 400;

    // The folder of the ledgers: "Ferrow/Ledger" under $XDG_DATA_HOME when it is an absolute
    // path, else under ~/.local/share.
    static QString folder();

    // A ledger in `folder` (tests name their own); nothing is read until open().
    explicit Ledger(QString folder = Ledger::folder());

    // Reads the ledger of `profile`, unless it is the one already open. A file that cannot be
    // read, or that is not a ledger of this profile, is set aside under a new name beside it
    // (never deleted) and a fresh ledger is started in its place.
    void open(const QString &profile);
    QString profile() const { return id; }
    // The file of the open profile.
    QString path() const;

    // The ledger's entries, oldest first.
    const std::vector<API::Entry> &entries() const { return kept; }
    // Moves on whenever the entries change (another profile opened, entries added or dropped).
    quint64 revision() const { return turns; }

    // Takes the relay's latest list (newest first) as it came with an account record: drops
    // what is older than the bound at `now` (seconds), adds what lies beyond the overlap and,
    // when anything changed, writes the file. Returns how many entries were added.
    int take(const QList<API::Entry> &latest, qint64 now);

    // How many of `latest` (oldest first) the ledger `kept` (oldest first) already ends with:
    // the longest k for which the last k of `kept` equal the first k of `latest`.
    static qsizetype overlap(const std::vector<API::Entry> &kept,
                             const std::vector<API::Entry> &latest);

    // The file of `entries` for `profile`, and back. read() gives nothing for anything that is
    // not such a file, whole.
    static QByteArray write(const QString &profile, const std::vector<API::Entry> &entries);
    static std::optional<std::vector<API::Entry>> read(const QString &profile,
                                                       const QByteArray &bytes);

    // The name the file at `path` is set aside under: "<name>.unreadable-<UTC time>", with a
    // counter where that is taken.
    static QString aside(const QString &path);

    // Writes the file of the open profile now (every change does this by itself). Returns 0 when
    // it was written, else the errno value of the failed step; the file is then as it was and
    // the entries stay in memory. Nothing is written, and 0 returned, without an open profile or
    // for a file that is left alone (see `stuck`).
    int save();
    // Told after every write of the file, with what save() returned.
    std::function<void(int)> written;

private:
    QString dir;
    QString id;
    std::vector<API::Entry> kept;
    // The file could be neither read nor set aside: it is left alone, and this ledger is kept
    // in memory only.
    bool stuck = false;
    quint64 turns = 0;
};
