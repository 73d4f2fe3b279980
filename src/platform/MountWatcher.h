#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when a volume is mounted, unmounted or moved to another mount point. The kernel
// marks /proc/self/mountinfo as having an exceptional condition whenever the mount table
// changes; the watcher then reads it again and reports a real change once.
class MountWatcher : public QObject {
    Q_OBJECT

public:
    // Watches Volumes::mountInfoPath() unless another file is given.
    explicit MountWatcher(QObject* parent = nullptr, const QString& mountInfoPath = QString());
    ~MountWatcher() override;

    QString mountInfoPath() const { return m_path; }
    bool isWatching() const { return m_notifier != nullptr; }

public slots:
    // Reads the table again and reports it when it differs from the last one read.
    void check();

signals:
    void mountsChanged();

private:
    QByteArray readTable();

    QString m_path;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_lastTable;
};
