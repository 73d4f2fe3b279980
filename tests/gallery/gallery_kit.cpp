// States of the shared drawing kit: the colour tables.

#include "Gallery.h"

#include "kit/Appearance.h"

#include <QPainter>

namespace {

class Swatches : public QWidget {
public:
    // Thirteen colours at a pitch of 44 plus a margin of 8 on both sides make 588 px, and two rows
    // of 56 plus the same margins make 128. A colour added to the longer table needs this width
    // raised too, or its swatch is cut off.
    Swatches() { resize(13 * 44 + 16, 2 * 56 + 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const SystemColor colors[] = { SystemColor::Blue, SystemColor::Indigo, SystemColor::Purple, SystemColor::Pink,
            SystemColor::Red, SystemColor::Orange, SystemColor::Yellow, SystemColor::Green, SystemColor::Mint,
            SystemColor::Teal, SystemColor::Cyan, SystemColor::Brown, SystemColor::Gray };
        const SystemColor labels[] = { SystemColor::Label, SystemColor::SecondaryLabel, SystemColor::TertiaryLabel,
            SystemColor::QuaternaryLabel, SystemColor::Separator, SystemColor::ControlBackground };
        const Appearance* look = Appearance::instance();
        int x = 8;
        for (const SystemColor color : colors) {
            p.setPen(Qt::NoPen);
            p.setBrush(look->color(color));
            p.drawEllipse(QRectF(x + 4, 8, 32, 32));
            x += 44;
        }
        // The second row starts again at the left margin, with its squares at 64, one row height
        // of 56 below the circles. The pen stays off from the first loop.
        x = 8;
        for (const SystemColor color : labels) {
            p.setBrush(look->color(color));
            p.drawRoundedRect(QRectF(x + 4, 64, 32, 32), 6, 6);
            x += 44;
        }
    }
};

} // namespace

GALLERY_STATE("kit-colors")
{
    return std::make_unique<Swatches>();
}
