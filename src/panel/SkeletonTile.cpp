/*
 * Paints a rounded plate whose opacity swells and fades while its frame driver runs. The driver
 * only calls update(); each paint works out the opacity afresh from the motion clock and the
 * tile's index, so tiles stay in step without sharing any state.
 */
#include "panel/SkeletonTile.h"

#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "panel/CandidateTile.h"
#include "platform/MotionPreference.h"

#include <QPainter>
#include <cmath>

SkeletonTile::SkeletonTile(int index, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
{
    const int margin = CandidateTile::kMargin;
    setFixedSize(CandidateTile::kSize.grownBy(QMargins(margin, margin, margin, margin)));
    setAttribute(Qt::WA_NoSystemBackground);
    m_driver = new FrameDriver(this, 30, FrameDriver::ReduceMotion::Stops, [this](double) { update(); });
    m_driver->setWanted(true);
}

bool SkeletonTile::isAnimating() const
{
    return m_driver->isRunning();
}

qreal SkeletonTile::fillOpacity(int index, double t)
{
    // 0.9 s each way, ease in-out, each tile 0.06 s after the one before it.
    const double local = t - index * 0.06;
    // The second fmod keeps the cycle within 0 to 1.8 for negative times too. Tile 3 at t = 0 has
    // local -0.18, so cycle 1.62 and linear 2 - 1.8 = 0.2.
    const double cycle = std::fmod(std::fmod(local, 1.8) + 1.8, 1.8);
    const double linear = cycle < 0.9 ? cycle / 0.9 : 2 - cycle / 0.9;
    const double eased = Easing::easeInOut().valueForProgress(linear);
    return 0.03 + (0.1 - 0.03) * eased;
}

void SkeletonTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With reduced motion the plate keeps one fixed opacity, whatever its index.
    const qreal opacity
        = MotionPreference::instance()->reduceMotion() ? 0.06 : fillOpacity(m_index, MotionClock::now());
    const int margin = CandidateTile::kMargin;
    const QRectF plate = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    painter.fillPath(Drawing::continuousRoundedRect(plate, 20), Palette::plate(opacity));
}
