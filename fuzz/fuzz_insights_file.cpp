// The insights file (insights.json): what each kept folder held at its last scan.

#include "FuzzSupport.h"

#include "insights/FolderInsights.h"
#include "insights/InsightDate.h"
#include "platform/Json.h"

#include <cmath>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QHash<QString, FolderInsight> records;
    try {
        records = FolderInsights::decodeFile(Fuzz::bytes(data, size));
    } catch (const Json::Error&) {
        return 0;
    }

    // What the glyphs and badges compute from a record.
    const double now = InsightDate::fromUnix(1767225600, 0); // 2026-01-01
    for (const FolderInsight& record : std::as_const(records)) {
        // Counts past what a 64-bit sum holds saturate: the shares are then no longer exact.
        long double entries = 0;
        for (auto it = record.kinds.cbegin(); it != record.kinds.cend(); ++it)
            entries += it.key() == ContentKind::Folders ? 0 : it.value();
        const bool exact = entries <= std::numeric_limits<qint64>::max();
        double sum = 0;
        for (const GlyphContents::StripPart& part : record.stripParts()) {
            Fuzz::check(std::isfinite(part.share) && part.share >= 0 && part.share <= 1,
                "a part of the kind strip is no share", QStringLiteral("0 … 1"), QString::number(part.share));
            sum += part.share;
        }
        Fuzz::check(!exact || sum <= 1.000001, "the parts of the kind strip add up to more than the whole",
            QStringLiteral("at most 1"), QString::number(sum));
        const qint64 arrivals = record.arrivalCount(InsightDate::distantPast, now);
        Fuzz::check(arrivals >= 0 && arrivals <= record.arrivals.size(), "more new arrivals than arrivals");
    }

    // What was read is written, and reads back the same.
    const QByteArray written = FolderInsights::encodeFile(records);
    QHash<QString, FolderInsight> again;
    try {
        again = FolderInsights::decodeFile(written);
    } catch (const Json::Error& error) {
        Fuzz::fail("the insights written do not read back", QString(), error.description());
    }
    Fuzz::check(again == records, "the insights differ after writing and reading back", QString(),
        QString::fromUtf8(written.left(2000)));
    return 0;
}
