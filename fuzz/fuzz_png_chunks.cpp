// Pictures in kept folders, which any download can bring: the folder scan reads their
// PNG chunks (screenshot tags) and judges their looks for the cover choice.

#include "FuzzSupport.h"

#include "insights/FolderInsight.h"
#include "platform/ImageScore.h"
#include "platform/Screenshots.h"

#include <QDir>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    QDir().mkpath(Fuzz::workDirectory() + QStringLiteral("/scan"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeFile(QStringLiteral("scan/photo.png"), Fuzz::bytes(data, size));

    (void)Screenshots::hasScreenshotSoftwareTag(path);
    (void)Screenshots::isScreenshot(path);
    if (const auto observation = ImageScore::score(path))
        Fuzz::check(std::isfinite(observation->overallScore) && std::abs(observation->overallScore) <= 1,
            "a picture's score is out of range", QStringLiteral("-1 … 1"),
            QString::number(observation->overallScore));

    // The scan of a folder holding it, cover choice included.
    const auto insight = FolderInsight::scan(Fuzz::workDirectory() + QStringLiteral("/scan"));
    Fuzz::check(insight.has_value(), "a readable folder was not scanned");
    if (insight->suggestedCover)
        Fuzz::check(*insight->suggestedCover == path, "a cover that is not in the folder", path,
            *insight->suggestedCover);
    return 0;
}
