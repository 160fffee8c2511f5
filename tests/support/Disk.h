// A small file system that a test fills up: a tmpfs mounted over a temporary folder, so that a
// write there really ends with ENOSPC, as on a full disk. Mounting takes CAP_SYS_ADMIN (the test
// machine runs its tests as root); binaries that use it are registered with MOUNTS, which runs
// them in a mount namespace of their own, so the mount ends with the test whatever happens.
// Where no namespace can be made, the folder is a plain one that the preloaded write shim
// (tests/support/FullDisk.cpp) answers with ENOSPC once it is filled.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class Disk
{
public:
    explicit Disk(qint64 bytes = 2 << 20);
    ~Disk();
    Disk(const Disk &) = delete;
    Disk &operator=(const Disk &) = delete;

    bool ready() const { return mounted; }
    QString error() const { return failure; }
    QString path(const QString &relative = {}) const;

    // Takes every byte left with one file of its own; true when a one-byte write into a new
    // file then fails with ENOSPC.
    bool fill();
    // Gives the space back.
    void free();

    // Every file below `folder` (relative paths), for showing that no temporary was left.
    static QStringList files(const QString &folder);

private:
    QTemporaryDir dir;
    bool probe() const;

    bool mounted = false;
    QString failure;
    // The shim's list of full folders, where it stands in for the mount.
    QString marks;
};
