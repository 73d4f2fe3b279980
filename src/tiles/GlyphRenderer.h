#pragma once

#include "insights/GlyphContents.h"
#include "kit/CachedPicture.h"
#include "model/Spring.h"
#include "model/Springs.h"

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

class AnimatedValue;

// The colour a kind of file is shown in (kind strip, footer).
namespace ContentKinds {
QColor color(ContentKind kind, bool dark);
}

// The drawn folder that stands for a kept folder: a back panel with a tab, what the folder
// holds peeking out of it (papers, hanging subfolders or one blank sheet), a front flap with
// cover, emoji and kind strip, and a red badge for new arrivals. All lengths are fractions of
// the frame (W × H, H = W / 1.2), so it scales with its frame.
namespace GlyphShapes {
QPainterPath back(const QRectF& rect);
QPainterPath front(const QRectF& rect, qreal top = 0.4);
// A hanging folder: `tab` is the tab height as a fraction of the height, `tabAt` 0 puts the tab
// at the left, 1 at the right. The spread's drawers use it too.
QPainterPath hangingFolder(const QRectF& rect, qreal tab, qreal tabAt);
} // namespace GlyphShapes

// The inputs of a glyph. Contents none draws one blank sheet and no strip, cover or badge.
struct GlyphInputs {
    QColor tint;
    QString emoji;
    bool isOpen = false;
    bool isMissing = false;
    std::optional<GlyphContents> contents;
    bool isPeeking = false;
    bool isEmptied = false;

    bool operator==(const GlyphInputs&) const = default;
};

// Where the animated inputs stand right now: 0 is off, 1 on; springs may overshoot.
struct GlyphPose {
    qreal open = 0;
    qreal peek = 0;
    qreal emptied = 0;
    qreal badge = 0; // 0 hidden, 1 shown
    // The paper layout moving from `fromCount` papers (and top line `fromTop`) to the inputs'
    // count: 0 at the old layout, 1 at the new one.
    qreal papers = 1;
    int fromCount = 0;
    qreal fromTop = 0;

    bool operator==(const GlyphPose&) const = default;
};

// Draws glyphs, and keeps one glyph's animated state and its picture. Each state is drawn once
// into a pixmap at the device pixel ratio (shadow baked in) and reused until its inputs, size,
// appearance or pose change; while a spring runs the picture is redrawn per frame on the
// owner's frame driver, and nothing ticks once every spring has come to rest or while motion is
// reduced.
class GlyphRenderer : public QObject {
    Q_OBJECT
public:
    // Springs of each input change.

    // `owner` is repainted (its update() over the glyph's bounds) when the picture changes.
    explicit GlyphRenderer(QWidget* owner);
    ~GlyphRenderer() override;

    // Animates the change with the springs above, unless `animated` is false or motion is
    // reduced.
    void setInputs(const GlyphInputs& inputs, bool animated = true);
    GlyphPose pose() const;
    bool isAnimating() const;

    // Paints the glyph for `frame` (in the painter's coordinates) from the cached picture.
    void paint(QPainter& painter, const QRectF& frame, bool dark);
    // What the glyph may paint beyond its frame (shadow, badge, rising papers); `peek` is how
    // far its contents fan out (0 at rest, 1 peeking): the widest by default.
    static QRectF bounds(const QRectF& frame, qreal peek = 1);

    // The papers that are drawn: none at fullness 0, else 1 below 0.16, 2 below 0.34, else 3.
    static int shownPaperCount(const std::optional<GlyphContents>& contents);
    static QList<GlyphContents::Paper> shownPapers(const std::optional<GlyphContents>& contents);
    // "%1" below 100, else "99+".
    static QString badgeText(qint64 count);
    static bool showsBadge(const GlyphInputs& inputs);

    // Draws a glyph directly, without cache: the whole stack with its shadow and the badge.
    static void render(QPainter& painter, const QRectF& frame, const GlyphInputs& inputs, const GlyphPose& pose,
        bool dark, qreal devicePixelRatio);

    // Pictures drawn since creation (for tests and benchmarks); a picture taken from another
    // glyph with the same inputs is not drawn.
    int renderCount() const { return m_renderCount; }
    // Forgets the pictures kept for sharing between glyphs (tests; the panel once hidden).
    static void dropSharedPictures();
    // Lets go of the picture; the next paint draws it again.
    void dropCache() { m_cache.clear(); }
    bool hasCache() const { return !m_cache.kept().isNull(); }

signals:
    void changed();

private:
    // The papers have come to rest in the new layout, which is the one to move from next.
    void settlePapers();

    QPointer<QWidget> m_owner;
    GlyphInputs m_inputs;
    AnimatedValue* m_open;
    AnimatedValue* m_peek;
    AnimatedValue* m_emptied;
    AnimatedValue* m_badge;
    AnimatedValue* m_papers;
    int m_fromCount = 0;
    qreal m_fromTop = 0;

    // Keyed by the frame's size, the appearance and the pose.
    CachedPicture m_cache;
    int m_renderCount = 0;
};
