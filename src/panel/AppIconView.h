#pragma once

#include <QWidget>

// The application's icon at 30 × 30, or a blue folder when it has none: the first-run greeting's.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    explicit AppIconView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
