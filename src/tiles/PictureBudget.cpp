/*
 * Keeps the caches together under one byte limit by comparing the oldest unheld stamp each member
 * offers and dropping the lowest.
 */
#include "tiles/PictureBudget.h"

PictureBudget::PictureBudget(qint64 limit)
    : m_limit(limit)
{
}

PictureBudget& PictureBudget::shared()
{
    static PictureBudget budget;
    return budget;
}

void PictureBudget::setLimit(qint64 bytes)
{
    m_limit = bytes;
    shrink();
}

void PictureBudget::join(Member* member)
{
    if (!m_members.contains(member))
        m_members.append(member);
}

void PictureBudget::leave(Member* member)
{
    m_members.removeAll(member);
}

void PictureBudget::shrink()
{
    // Each drop lowers m_bytes through subtract(), so every pass scans the members afresh.
    while (m_bytes > m_limit) {
        Member* oldest = nullptr;
        quint64 oldestStamp = 0;
        for (Member* member : std::as_const(m_members)) {
            const std::optional<quint64> stamp = member->oldestUnheld();
            if (stamp && (!oldest || *stamp < oldestStamp)) {
                oldest = member;
                oldestStamp = *stamp;
            }
        }
        // Only held pictures are left; stopping here avoids an endless loop above the limit.
        if (!oldest)
            return;
        oldest->dropOldestUnheld();
    }
}
