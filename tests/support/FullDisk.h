#pragma once

#include <QString>

// A small file system of its own (tmpfs) that a test fills to the last byte, for the errors
// of a real full disk. It is mounted in a mount namespace of the calling thread (inherited
// by the processes that thread starts), so nothing of it shows outside the test and it goes
// with the test even when the test dies. Mounting needs root (as in the test containers and
// CI); reason() says why it could not be mounted otherwise.
class FullDisk {
public:
    // Mounts a tmpfs of `kibibytes` over `mountPoint`, an existing folder.
    explicit FullDisk(const QString& mountPoint, int kibibytes = 256);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_mountPoint; }

    // Takes every free byte with a file of its own; whether nothing is left afterwards.
    bool fill();
    // Gives the space taken by fill() back.
    void release();

private:
    QString m_mountPoint;
    QString m_reason;
    bool m_mounted = false;
};
