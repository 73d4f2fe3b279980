#pragma once

#include <QWidget>
#include <functional>

// A tip of the first-run screen: an icon and a short text on a glass capsule. The icon is drawn
// by `icon` into a box `iconWidth` wide and the tip's full height.
class OnboardingHint : public QWidget {
    Q_OBJECT
public:
    using Icon = std::function<void(QPainter&, const QRectF&)>;

    OnboardingHint(const QString& text, Icon icon, qreal iconWidth, QWidget* parent = nullptr);

    // A system symbol in the tips' secondary colour, at 12.
    static Icon symbolIcon(const QString& name);

    QString text() const { return m_text; }
    QFont textFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Icon m_icon;
    qreal m_iconWidth;
};
