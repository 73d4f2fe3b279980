// The tray icon on the bars it meets: a light tray and a dark tray (the colour follows the
// desktop's colour scheme), a tray that names its icons' colour itself
// (_NET_SYSTEM_TRAY_COLORS), trays that name nothing (the colour read from behind the icon),
// and StatusNotifierItem bars that draw the icon as it is.

#include "Gallery.h"

#include "platform/TrayAppearance.h"
#include "shell/StatusItemController.h"

#include <QApplication>
#include <QPainter>

namespace {

class TrayBars : public QWidget {
public:
    explicit TrayBars(qreal scale)
        : m_scale(scale)
    {
        resize(300, kBars * kBar + (kBars + 1) * kGap);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using Scheme = TrayAppearance::ColorScheme;
        struct Bar {
            const char* caption;
            QColor background;
            std::optional<QColor> trayForeground;
            Scheme scheme;
            // What the icon takes its colour from beyond the tray's colours and the scheme.
            enum { scheme_, behind, statusNotifier } from = scheme_;
        };
        const Bar bars[kBars] = {
            { "light tray", QColor(0xf2, 0xf2, 0xf2), std::nullopt, Scheme::light },
            { "dark tray", QColor(0x24, 0x24, 0x24), std::nullopt, Scheme::dark },
            { "tray colours #f0c674", QColor(0x30, 0x34, 0x3b), QColor(0xf0, 0xc6, 0x74), Scheme::noPreference },
            { "dark tray, nothing named", QColor(0x10, 0x10, 0x10), std::nullopt, Scheme::noPreference, Bar::behind },
            { "light tray, nothing named", QColor(0xd0, 0xd0, 0xd0), std::nullopt, Scheme::noPreference, Bar::behind },
            { "black bar (StatusNotifierItem)", QColor(0, 0, 0), std::nullopt, Scheme::noPreference, Bar::statusNotifier },
            { "white bar (StatusNotifierItem)", QColor(255, 255, 255), std::nullopt, Scheme::noPreference,
                Bar::statusNotifier },
        };
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fallback = QApplication::palette().color(QPalette::WindowText);
        int y = kGap;
        for (const Bar& bar : bars) {
            const QRect strip(kGap, y, width() - 2 * kGap, kBar);
            p.fillRect(strip, bar.background);
            const QColor colour = TrayAppearance::iconColour(bar.trayForeground,
                bar.from == Bar::behind ? std::optional(bar.background) : std::nullopt, bar.scheme, fallback);
            const QPixmap icon = bar.from == Bar::statusNotifier ? StatusItemController::statusNotifierPixmap(m_scale)
                                                                 : StatusItemController::iconPixmap(colour, m_scale);
            p.drawPixmap(strip.right() - 8 - 22, strip.top() + (kBar - 22) / 2, icon);
            // Neighbours, as other programs' icons would sit beside it.
            p.setPen(Qt::NoPen);
            p.setBrush(bar.background.lightness() < 128 ? QColor(255, 255, 255, 90) : QColor(0, 0, 0, 70));
            p.drawEllipse(QRect(strip.right() - 8 - 22 - 30, strip.top() + 9, 14, 14));
            p.drawEllipse(QRect(strip.right() - 8 - 22 - 54, strip.top() + 9, 14, 14));
            p.setPen(bar.background.lightness() < 128 ? QColor(230, 230, 230) : QColor(40, 40, 40));
            p.drawText(strip.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(bar.caption));
            y += kBar + kGap;
        }
    }

private:
    static constexpr int kBars = 7;
    static constexpr int kBar = 32;
    static constexpr int kGap = 8;
    qreal m_scale;
};

} // namespace

GALLERY_STATE("tray-icon")
{
    return std::make_unique<TrayBars>(context.scale);
}

namespace {

// The hop, frame by frame: the icon at moments of its 0.35 s, on a light and a dark tray, each
// above the time it shows.
class HopFrames : public QWidget {
public:
    explicit HopFrames(qreal scale)
        : m_scale(scale)
    {
        resize(kGap + int(std::size(kMoments)) * kStep, 2 * (kBar + kCaption) + 3 * kGap);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using Scheme = TrayAppearance::ColorScheme;
        const struct {
            QColor background;
            Scheme scheme;
        } bars[] = { { QColor(0xf2, 0xf2, 0xf2), Scheme::light }, { QColor(0x24, 0x24, 0x24), Scheme::dark } };
        QPainter p(this);
        const QColor fallback = QApplication::palette().color(QPalette::WindowText);
        int y = kGap;
        for (const auto& bar : bars) {
            const QColor colour = TrayAppearance::iconColour(std::nullopt, std::nullopt, bar.scheme, fallback);
            int x = kGap;
            for (const qreal moment : kMoments) {
                const QRect cell(x, y, kStep - kGap, kBar);
                p.fillRect(cell, bar.background);
                const qreal lift = StatusItemController::hopLift(moment);
                p.drawPixmap(cell.center().x() - 11, cell.top() + (kBar - 22) / 2,
                    StatusItemController::iconPixmap(colour, m_scale, lift));
                p.setPen(fallback);
                p.drawText(QRect(x, y + kBar, kStep - kGap, kCaption), Qt::AlignCenter,
                    QStringLiteral("%1 ms").arg(qRound(moment * StatusItemController::hopSeconds * 1000)));
                x += kStep;
            }
            y += kBar + kCaption + kGap;
        }
    }

private:
    static constexpr qreal kMoments[] = { 0, 0.175, 0.35, 0.525, 0.7, 0.85, 1 };
    static constexpr int kBar = 32;
    static constexpr int kCaption = 18;
    static constexpr int kStep = 52;
    static constexpr int kGap = 8;
    qreal m_scale;
};

} // namespace

GALLERY_STATE("tray-hop")
{
    return std::make_unique<HopFrames>(context.scale);
}
