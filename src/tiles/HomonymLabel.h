#pragma once

#include "kit/TypeScale.h"
#include "library/Homonym.h"

#include <QHash>
#include <QObject>
#include <QWidget>
#include <optional>

// A short text on a faint capsule, truncated at its start when short of room: the part of a
// path that tells a folder apart from others of the same name.
class DifferencePill : public QWidget {
    Q_OBJECT
public:
    // The pill's text; a pill drawn smaller or larger keeps its weight.
    static constexpr TextStyle kStyle = TypeScale::footnoteStrong;

    DifferencePill(const QString& text = {}, qreal size = kStyle.pixels, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // The pill's ideal size for a text, and its painting into any width.
    static QSizeF idealSize(const QString& text, const QFont& baseFont, qreal size);
    static void paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& baseFont, qreal size,
        const QColor& ink);
    static QFont pillFont(const QFont& baseFont, qreal size);
    static constexpr qreal kPaddingX = 5;
    static constexpr qreal kPaddingY = 1;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_size;
};

// Tells apart folders whose names collide: the distinguishing part in a pill, then the rest of
// the path when there is room (and a rest), else the pill alone, shrinking at its start if it
// must.
class HomonymLabel : public QWidget {
    Q_OBJECT
public:
    enum class Form { PillAndRest, Pill, ShrunkPill };

    explicit HomonymLabel(const Homonym& homonym = {}, QWidget* parent = nullptr);

    Homonym homonym() const { return m_homonym; }
    void setHomonym(const Homonym& homonym);

    // The first form that fits `width`.
    static Form form(const Homonym& homonym, const QFont& baseFont, qreal width);
    // How much of `width` that form takes, and the label's height: for views that centre it.
    static qreal shownWidth(const Homonym& homonym, const QFont& baseFont, qreal width);
    static qreal height(const Homonym& homonym, const QFont& baseFont);
    // Paints the form that fits `box`, from its left edge, on one row.
    static void paint(QPainter& painter, const QRectF& box, const Homonym& homonym, const QFont& baseFont);
    // The rest of the path; the pill in its own style, the same size.
    static constexpr TextStyle kRestStyle = TypeScale::footnote;
    static constexpr qreal kSize = kRestStyle.pixels;
    static constexpr qreal kSpacing = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Homonym m_homonym;
};

// The map from a folder's path to its homonym, installed on a view for every view below it
// (the panel installs the model's map). Without an installed map it is empty and no homonym
// label shows.
class Homonyms : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* root, const QHash<QString, Homonym>& map);
    // The map of the nearest ancestor (or the view itself) that has one; null when none has.
    static Homonyms* of(const QWidget* view);
    // The homonym for `path` as seen from `view`; none without a map or entry.
    static std::optional<Homonym> lookUp(const QWidget* view, const QString& path);

    const QHash<QString, Homonym>& map() const { return m_map; }
    void setMap(const QHash<QString, Homonym>& map);

signals:
    void changed();

private:
    explicit Homonyms(QWidget* root);
    QHash<QString, Homonym> m_map;
};
