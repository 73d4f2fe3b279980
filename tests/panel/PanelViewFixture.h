#pragma once

// The panel's row, banner and first-run views on the real model: the model fixture, a pinned
// font (Inter, as in the gallery) and the light appearance, so that widths are the same on
// every machine.

#include "insights/InsightDate.h"
#include "support/ModelFixture.h"
#include "kit/Appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSignalSpy>

namespace panelviews {

// Inter at 13 px for the whole application; false when Inter is not installed.
inline bool pinFont()
{
    if (!QFontDatabase::families().contains(QStringLiteral("Inter")))
        return false;
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    Appearance::instance()->setOverride(false);
    return true;
}

// Insights that answer with `insight` for every folder, in place of the fixture's empty ones,
// on a new model.
inline void useInsight(ModelFixture& f, const FolderInsight& insight)
{
    f.useInsights(true, [insight](const QString&) -> std::optional<FolderInsight> { return insight; });
    f.makeModel();
}

// Scans every kept folder and waits until the insights are in.
inline bool scanAll(ModelFixture& f)
{
    QSignalSpy changed(f.insights.get(), &FolderInsights::byPathChanged);
    f.insights->refresh(f.store->folders(), {}, true);
    return QTest::qWaitFor(
        [&] {
            for (const FolderItem& folder : f.store->folders()) {
                if (!f.insights->insight(folder))
                    return false;
            }
            return true;
        },
        5000);
}

} // namespace panelviews
