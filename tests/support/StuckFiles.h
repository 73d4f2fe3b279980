#pragma once

// Files that hang a careless reader: a named pipe with no writer under a picture's name,
// and a way to see that a call returns without one.

#include <QFile>
#include <QString>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StuckFiles {

inline QString makeFifo(const QString& path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make the named pipe %s", qPrintable(path));
    return path;
}

// Gives the pipe a writer that goes away at once: a reader stuck in open() or read() on
// it gets free.
inline void release(const QString& fifo)
{
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

// Whether `call` returns within `limit`. When it does not, the pipe at `fifo` is given a
// writer that goes away at once, so a reader stuck in open() or read() gets free and the
// test can fail instead of hanging.
inline bool returnsPromptly(const QString& fifo, const std::function<void()>& call,
    std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool prompt = done.wait_for(limit) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        release(fifo);
    thread.join();
    return prompt;
}

} // namespace StuckFiles
