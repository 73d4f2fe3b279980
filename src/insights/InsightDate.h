#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Dates in folder insights: seconds since 2001-01-01 00:00:00 UTC, as a double with its
// fraction of a second. They stay doubles from the file system's nanosecond stamps to
// the insights file and back, so a folder's stored modification date compares exactly
// with a fresh reading of it; a QDateTime (milliseconds) would lose that.
namespace InsightDate {

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr double referenceUnix = 978307200.0;
// A date earlier than any real one (year 1 of the common era), for entries without dates.
constexpr double distantPast = -63114076800.0;

inline double fromUnix(qint64 seconds, qint64 nanoseconds)
{
    return double(seconds - qint64(referenceUnix)) + double(nanoseconds) * 1e-9;
}

inline double fromDateTime(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - qint64(referenceUnix) * 1000) / 1000.0;
}

double now();

// The content-modification date of a file or folder (following symbolic links); none
// when it cannot be read.
std::optional<double> modificationDate(const QString& path);

} // namespace InsightDate
