// The account's ledger: every history entry the relay has shown this account, kept on disk so
// that the history page can sum more than the relay's latest list and the sums survive sign-out
// and restarts. One file per profile, $XDG_DATA_HOME/Ferrow/Ledger/<profile id>, readable by the
// user only; it holds the four fields of each entry (and whatever a later version of the
// program added to them), never a token or a password.
//
// The relay sends its latest entries, newest first, with every account record. Entries carry no
// id, so the ledger does not guess which of them it has seen: the relay's list is the truth for
// the time it covers. Every entry of the ledger from the list's oldest second on is replaced by
// the list; what is older stays. The oldest second itself may be cut by the relay's window
// (it lists a fixed number of entries, and equal seconds fall on both sides of its edge), so
// there the ledger keeps what it had and adds only what the list shows beyond it, unless the
// list is shorter than one seen before and so holds all the relay has back to that second.
// An empty list says nothing and changes nothing.
//
// The ledger is kept in time order, oldest first; entries of one second in the order of the
// latest list that showed them.
#pragma once

#include "service/API.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class Ledger
{
public:
    // Entries this much older than the newest entry (or the clock, if that is earlier) are
    // dropped when a ledger is opened.
    static constexpr qint64 keptDays = 400;

    // The folder of the ledgers: "Ferrow/Ledger" under $XDG_DATA_HOME when it is an absolute
    // path, else under ~/.local/share.
    static QString folder();

    // A ledger in `folder` (tests name their own); nothing is read until open().
    explicit Ledger(QString folder = Ledger::folder());

    // Reads the ledger of `profile`, unless it is the one already open, and drops what is
    // beyond the bound at `now` (seconds), unless the clock is more than a day behind the
    // newest entry. Lines it cannot read are skipped and kept in a file beside it
    // ("<name>.damaged-<UTC time>"); a file that is not a ledger of this profile at all is set
    // aside under a new name beside it (never deleted) and a fresh ledger is started.
    void open(const QString &profile, qint64 now);
    QString profile() const { return id; }
    // The file of the open profile.
    QString path() const;
    // Where the last open() set the file aside, once: empty after it has been asked.
    QString takeAside();

    // The ledger's entries, oldest first.
    const std::vector<API::Entry> &entries() const { return kept; }
    // Moves on whenever the entries change (another profile opened, entries replaced or added).
    quint64 revision() const { return turns; }

    // Takes the relay's latest list (newest first) as it came with an account record, by the
    // rule above, and writes the file when anything changed. Entries of the list beyond the
    // bound are not taken; nothing of the ledger is dropped for its age here. Returns whether
    // the entries changed.
    bool take(const QList<API::Entry> &latest, qint64 now);
    // The entries the last take() looked at, compared or moved: a measure of its work that
    // grows with the lengths of the list and the part of the ledger it covers, never their
    // product.
    qint64 work() const { return steps; }

    // A ledger file as read: the entries, each one's line where it holds members of its own
    // (written back exactly as read), the first line where this program may not write its own
    // (a later version's, or one with members of its own), the lines of a later version that
    // are not entries this version knows (written back after the first line, as read), and the
    // lines of this version that could not be read.
    struct File
    {
        bool ours = false; // false: not a ledger of this profile at all
        QByteArray head;
        std::vector<API::Entry> entries;
        std::vector<QByteArray> lines;
        QList<QByteArray> foreign;
        QList<QByteArray> damaged;
    };
    static File read(const QString &profile, const QByteArray &bytes);
    static QByteArray write(const QString &profile, const File &file);

    // The name the file at `path` is set aside under: "<name>.<what>-<UTC time>", with a
    // counter where that is taken.
    static QString beside(const QString &path, const QString &what);

    // Writes the file of the open profile now (every change does this by itself). Returns 0 when
    // it was written, else the errno value of the failed step; the file is then as it was and
    // the entries stay in memory. Nothing is written, and 0 returned, without an open profile or
    // for a file that is left alone (see `stuck`).
    int save();
    // Told after every write of the file, with what save() returned.
    std::function<void(int)> written;

private:
    void prune(qint64 now);

    QString dir;
    QString id;
    std::vector<API::Entry> kept;
    // Parallel to `kept`: the line as read, for an entry that came with members of its own.
    std::vector<QByteArray> lines;
    QByteArray head;
    QList<QByteArray> foreign;
    // The most entries one list has held since the ledger was opened.
    qsizetype longest = 0;
    // The file could be neither read nor set aside: it is left alone, and this ledger is kept
    // in memory only.
    bool stuck = false;
    QString aside;
    quint64 turns = 0;
    qint64 steps = 0;
};
