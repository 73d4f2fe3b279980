#pragma once

#include <QString>
#include <QWidget>

// The "sparkles" symbol filled with the intelligence colours.
class GradientSymbol : public QWidget {
    Q_OBJECT
public:
    GradientSymbol(const QString& symbol, qreal pixels, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_pixels;
};
