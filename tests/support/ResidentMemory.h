#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The resident memory of a process in KiB (VmRSS), from /proc: of this one when `pid` is 0.
// -1 when it cannot be read.
inline qint64 residentKiB(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The highest resident memory this process has had so far in KiB (VmHWM); -1 when unknown.
inline qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The memory only this process holds in KiB: Private_Clean + Private_Dirty from
// /proc/<pid>/smaps_rollup (its heap, its stacks, the pages of libraries it wrote to), what
// another program would not share; of this one when `pid` is 0. -1 when it cannot be read.
inline qint64 privateKiB(qint64 pid = 0)
{
    QFile rollup(pid ? QStringLiteral("/proc/%1/smaps_rollup").arg(pid) : QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    bool found = false;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:")) {
            total += line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
            found = true;
        }
    }
    return found ? total : -1;
}
