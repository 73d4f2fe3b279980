#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <unistd.h>

// What a process has cost so far, read from /proc: the CPU time of all its threads, and how
// often each thread was switched out, whether it went to sleep (and was woken again: each
// timer that fires, each socket read) or was preempted.
struct ProcessCost {
    double cpuSeconds = 0;
    qint64 wakeups = 0;
    // The switches by thread, keyed by thread id, with the thread's name.
    struct Thread {
        QString name;
        qint64 wakeups = 0;
    };
    QMap<qint64, Thread> threads;

    static std::optional<ProcessCost> of(qint64 pid)
    {
        ProcessCost cost;
        const QString proc = QStringLiteral("/proc/%1").arg(pid);
        QFile stat(proc + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The fields after the command's name, which may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return std::nullopt;
        // utime and stime (fields 14 and 15 of the whole line) count the whole process.
        const double ticks = double(sysconf(_SC_CLK_TCK));
        cost.cpuSeconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
        const QStringList tasks = QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            QFile status(proc + QStringLiteral("/task/") + task + QStringLiteral("/status"));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            Thread thread;
            for (const QByteArray& row : status.readAll().split('\n')) {
                if (row.startsWith("Name:"))
                    thread.name = QString::fromUtf8(row.mid(5).trimmed());
                else if (row.startsWith("voluntary_ctxt_switches:") || row.startsWith("nonvoluntary_ctxt_switches:"))
                    thread.wakeups += row.mid(row.indexOf(':') + 1).trimmed().toLongLong();
            }
            cost.wakeups += thread.wakeups;
            cost.threads.insert(task.toLongLong(), thread);
        }
        return cost;
    }

    // The switches between two readings by thread name (threads of one name together; one
    // that came and went in between counts from zero), the busiest first.
    struct Kind {
        QString name;
        int threads = 0;
        qint64 wakeups = 0;
    };
    static QList<Kind> wakeupsByName(const ProcessCost& before, const ProcessCost& after)
    {
        QMap<QString, Kind> byName;
        for (auto it = after.threads.cbegin(); it != after.threads.cend(); ++it) {
            Kind& kind = byName[it->name];
            kind.name = it->name;
            kind.threads += 1;
            kind.wakeups += it->wakeups - before.threads.value(it.key()).wakeups;
        }
        QList<Kind> sorted = byName.values();
        std::sort(sorted.begin(), sorted.end(), [](const Kind& a, const Kind& b) { return a.wakeups > b.wakeups; });
        return sorted;
    }
};
