#pragma once

#include <QWidget>

class FrameDriver;

// A placeholder tile that pulses while discovery runs.
class SkeletonTile : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonTile(int index, QWidget* parent = nullptr);
    int index() const { return m_index; }
    bool isAnimating() const;
    // 0.03 … 0.1 over the dark glass, at time t.
    static qreal fillOpacity(int index, double t);
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    FrameDriver* m_driver;
};
