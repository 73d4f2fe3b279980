#pragma once

#include "library/Theme.h"

#include <QAbstractButton>
#include <QString>
#include <functional>

// One symbol of the theme editor's grid on a rounded plate, washed with the theme's tint while
// it is the theme's symbol. The theme decides which cell is checked, never the click.
class SymbolCell : public QAbstractButton {
    Q_OBJECT
public:
    // `tint` tells the theme's tint at paint time.
    SymbolCell(const QString& symbol, std::function<ThemeTint()> tint, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }

    static constexpr int kColumnWidth = 36;
    static constexpr qreal kPlateSize = 34;

protected:
    void nextCheckState() override { }
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF plate() const;

    QString m_symbol;
    std::function<ThemeTint()> m_tint;
};
