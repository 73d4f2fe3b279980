/*
 * Puts a message handler in front of the installed one, which stores each line under a mutex and
 * then passes it on, so captured output still reaches the earlier handler.
 */
#include "support/LogCapture.h"

#include <QStringList>

namespace {
LogCapture* g_current = nullptr;
}

LogCapture::LogCapture()
{
    // The static handler finds its object through this pointer, so it is set before the handler
    // goes in and cleared after it is taken out.
    g_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_current = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (LogCapture* self = g_current) {
        QMutexLocker lock(&self->m_mutex);
        self->m_lines.append({type, QString::fromUtf8(context.category ? context.category : ""), message});
        if (self->m_previous)
            self->m_previous(type, context, message);
    }
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::messages(const QString& category) const
{
    QMutexLocker lock(&m_mutex);
    QStringList result;
    for (const Line& line : m_lines) {
        if (line.category == category)
            result.append(line.message);
    }
    return result;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
