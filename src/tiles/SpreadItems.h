#pragma once

#include "insights/SpreadContents.h"
#include "library/Theme.h"
#include "tiles/SpreadThumbnails.h"

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The spread's two kinds of item, drawn by the spread view into cached pixmaps: a subfolder
// as a hanging drawer with its name and item count, a file as a small card with its picture
// (a print, a page or its icon), its name and how long ago it was used.
namespace SpreadTexts {

// "%n items" for any count but 0, "Empty" for 0.
QString itemCount(int count);
// `date` relative to `now` (both seconds since 2001-01-01 UTC), the way people say it:
// "now", "5 minutes ago", "yesterday", "last week", "in 3 days".
QString relativeDate(double date, double now);
// The footer: "%n more in the file manager".
QString more(int count);

} // namespace SpreadTexts

// How an item is drawn right now.
struct SpreadItemLook {
    qreal hot = 0; // 0 at rest … 1 hovered or focused (a spring may pass 1 briefly)
    bool focused = false;
    bool dark = false;
    QColor accent; // the focus ring
    qreal thumbnailOpacity = 1; // a thumbnail that has just arrived fades in
};

// One subfolder of the spread, 230 × 54.
struct DrawerFolder {
    static constexpr QSizeF size { 230, 54 };
    static constexpr qreal tab = 1.0 / 6; // 9 high on the 54 of a drawer
    static constexpr qreal lift = 7; // up while hot

    SpreadContents::Subfolder subfolder;
    ThemeTint tint = ThemeTint::Blue;
    int depth = 0; // 0 for the newest, the front drawer
    qreal tabAt = 0;

    // The outline, tab included: also where the pointer hits it. In the drawer's own frame.
    QPainterPath outline(qreal hot = 0) const;
    // Paints the drawer into its frame at the origin (it reaches beyond it by its shadow and lift).
    void paint(QPainter& painter, const SpreadItemLook& look) const;
};

// One file of the spread, 94 × 144.
struct SpreadPaper {
    static constexpr QSizeF size { 94, 144 };

    SpreadContents::File file;
    qreal tilt = 0; // degrees
    SpreadThumbnails::EntryPtr thumbnail;
    double now = 0; // the moment the date is written relative to
    QString dateText;

    // The card's face and texts into its frame at the origin.
    void paint(QPainter& painter, const SpreadItemLook& look) const;
};

// How far an item's drawing may reach beyond its frame (shadow, lift, hot scale).
constexpr qreal kSpreadItemBleed = 12;
