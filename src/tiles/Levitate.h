#pragma once

#include <QObject>
#include <QTransform>

class FrameDriver;
class QWidget;

// A gentle float for a view while something works on it (tiles while a sort runs): up 5 pt and
// down 3 pt, turning ±1.5°, in an endless ease-in-out whose length and start depend on the seed,
// so neighbours float out of step. The owner paints its content through transform(); Levitate
// asks the owner to repaint while it moves. It ignores the reduce-motion setting: its users
// decide when it runs.
class Levitate : public QObject {
    Q_OBJECT
public:
    struct Pose {
        qreal dy = 0; // points, negative is up
        qreal degrees = 0; // clockwise
        bool operator==(const Pose&) const = default;
    };

    Levitate(QWidget* owner, int seed = 0);

    bool isActive() const { return m_active; }
    void setActive(bool active);

    Pose pose() const;
    // Offset and turn about the centre of `bounds`.
    QTransform transform(const QRectF& bounds) const;
    bool isAnimating() const;

    // The pose `elapsed` seconds after becoming active.
    static Pose poseAt(int seed, double elapsed);
    static double swingDuration(int seed);
    static double startDelay(int seed);

signals:
    void poseChanged();

private:
    QWidget* m_owner;
    int m_seed;
    bool m_active = false;
    double m_activeSince = 0;
    FrameDriver* m_driver;
};
