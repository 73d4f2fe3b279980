#pragma once

#include <QString>

class AnimatedValue;
class FrameDriver;
class QColor;
class QPainter;
class QRectF;
class QWidget;

// A symbol's own motion in a view: a new symbol cross-fades with the old one, shrinking out as
// the new one grows in, and the symbol breathes (a slow fade out and back) while something runs.
// What a button's symbol and the search field's magnifier share. The motion is made when first
// needed: most symbols never move.
class SymbolMotion {
public:
    explicit SymbolMotion(QWidget* owner);
    ~SymbolMotion();
    SymbolMotion(const SymbolMotion&) = delete;
    SymbolMotion& operator=(const SymbolMotion&) = delete;

    QString symbol() const { return m_symbol; }
    // False when it is the symbol already shown. The cross-fade plays only while the owner is seen.
    bool setSymbol(const QString& symbol);
    void setBreathing(bool breathing);
    // How strong the breathing symbol is now: between 0.35 and 1, and 1 while it does not breathe.
    double breath() const;
    // The symbol in `box`, cross-fading from the one before while a change plays, at the
    // painter's opacity.
    void draw(QPainter& painter, const QRectF& box, const QColor& ink, double pixels) const;

private:
    QWidget* m_owner;
    QString m_symbol;
    QString m_previous;
    AnimatedValue* m_replace = nullptr;
    FrameDriver* m_breath = nullptr;
    double m_phase = 0;
};
