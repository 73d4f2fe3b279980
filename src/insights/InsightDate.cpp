/*
 * Reads the wall clock and files' modification stamps, both converted by fromUnix, so the results
 * compare directly.
 */
#include "insights/InsightDate.h"

#include <QFile>
#include <ctime>
#include <sys/stat.h>

namespace InsightDate {

double now()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return fromUnix(ts.tv_sec, ts.tv_nsec);
}

std::optional<double> modificationDate(const QString& path)
{
    struct stat st { };
    // A dangling link also gives nullopt, since stat follows links.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

} // namespace InsightDate
