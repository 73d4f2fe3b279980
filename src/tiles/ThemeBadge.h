#pragma once

#include "library/Theme.h"

#include <QMarginsF>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// A theme's symbol, white, on a disc of the theme's tint that brightens towards the top, with a
// fine light rim and a soft shadow in the tint. Drawn from a pixmap cached per symbol, tint,
// size, appearance and device pixel ratio, so cards and the editor blit it.
class ThemeBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeaderSize = 26;

    explicit ThemeBadge(const QString& symbol = {}, ThemeTint tint = ThemeTint::Blue, qreal size = kHeaderSize,
        QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    ThemeTint tint() const { return m_tint; }
    void setTint(ThemeTint tint);

    // The disc's rectangle in this widget; the rest of the widget holds the shadow.
    QRectF badgeRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws a badge whose disc fills `rect` (a square); its shadow reaches shadowMargins()
    // beyond it. Uses the current appearance and the painter's device pixel ratio.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbol, ThemeTint tint);
    // The same, for a given appearance.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbol, ThemeTint tint, bool dark);
    // Draws without any cache: what the cached pixmaps hold.
    static void render(QPainter& painter, const QRectF& rect, const QString& symbol, ThemeTint tint, bool dark);
    // The cached badge of `size` with its shadow around it (shadowMargins(size) on each side).
    static QPixmap pixmap(const QString& symbol, ThemeTint tint, qreal size, qreal devicePixelRatio, bool dark);
    // How far the shadow reaches beyond the disc.
    static QMarginsF shadowMargins(qreal size);
    // The symbol a badge shows: the given one when the symbol set knows it, else the folder.
    static QString displayedSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    ThemeTint m_tint;
    qreal m_size;
};
