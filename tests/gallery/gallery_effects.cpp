// States of the visual effects at fixed moments: the glow, the aurora, the intelligence text,
// the sparkle burst, the entrance, the float and the overlay card.

#include "Gallery.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "platform/MotionPreference.h"
#include "tiles/AuroraBackground.h"
#include "tiles/IntelligenceGlow.h"
#include "tiles/IntelligenceText.h"
#include "tiles/Levitate.h"
#include "tiles/OverlayCard.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/SparkleBurst.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A stand-in for the panel's content: a few plates the effects sit on or around.
class Backdrop : public QWidget {
public:
    // Only an initial size is set and no layout is installed, so an effect made as a child stays
    // where its own setGeometry or move puts it.
    explicit Backdrop(QSize size)
    {
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Colours are looked up on each paint rather than kept, so the picture follows the
        // appearance in force when it is taken.
        const Appearance* look = Appearance::instance();
        p.fillPath(Drawing::continuousRoundedRect(QRectF(rect()), 16), look->color(SystemColor::WindowBackground));
        QColor plate = look->isDark() ? QColor(255, 255, 255, 18) : QColor(255, 255, 255, 150);
        const int columns = 3;
        const qreal gap = 14;
        // There is one gap more than there are plates, which leaves the same margin at both ends.
        // At 480 px wide this gives (480 - 56) / 3 = 141.3 for each plate, and the third one ends
        // at 466, 14 short of the edge.
        const qreal w = (width() - gap * (columns + 1)) / columns;
        for (int i = 0; i < columns; ++i)
            p.fillPath(Drawing::continuousRoundedRect(QRectF(gap + i * (w + gap), 56, w, height() - 56 - gap), 14),
                plate);
        QFont title = font();
        title.setPixelSize(15);
        title.setWeight(QFont::DemiBold);
        p.setFont(title);
        p.setPen(look->color(SystemColor::Label));
        p.drawText(QRectF(gap + 4, 14, width(), 28), Qt::AlignVCenter, QStringLiteral("Sorting your folders…"));
    }
};

// A glow over a backdrop, as the panel would show it.
std::unique_ptr<QWidget> glowOver(QSize size, bool active, double atSeconds)
{
    // The clock is pinned before the glow is made and switched on, so nothing in the setup happens
    // at a moment left over from another state.
    gallery::setTime(atSeconds);
    auto backdrop = std::make_unique<Backdrop>(size);
    // The backdrop owns the glow as its Qt parent, so returning the backdrop alone keeps both
    // alive and later deletes both.
    auto* glow = new IntelligenceGlow(backdrop.get());
    glow->setCornerRadius(16);
    glow->setGeometry(backdrop->rect());
    glow->setActive(active);
    // With the clock held still, a fade begun by setActive would get no time to run. Ending it
    // here pictures the settled glow, on or off, and so has to come after setActive.
    glow->finishFade();
    return backdrop;
}

// A plain card for the entrance states. It draws itself with no child widgets, and the tint is a
// finished QColor chosen by the caller, while the plate and the text colour are looked up at paint
// time.
class Card : public QWidget {
public:
    Card(const QString& title, QColor tint)
        : m_title(title)
        , m_tint(tint)
    {
        setFixedSize(180, 110);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::instance()->isDark();
        // The inset of 1 px keeps the antialiased edge of the plate inside the widget, where it
        // isn't clipped.
        p.fillPath(Drawing::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14),
            dark ? QColor(255, 255, 255, 24) : QColor(255, 255, 255));
        p.setBrush(m_tint);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(12, 12, 24, 24));
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(Appearance::instance()->color(SystemColor::Label));
        // The title starts right of the dot, which ends at 36, and its box runs from 44 to 174 on
        // the 180 px card, leaving 6 px free at the right.
        p.drawText(QRectF(44, 12, width() - 50, 24), Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
    QColor m_tint;
};

} // namespace

GALLERY_STATE("glow-active")
{
    return glowOver(QSize(480, 320), true, 0);
}

GALLERY_STATE("glow-active-later")
{
    // 1.5 s later the colours have turned by 165°.
    return glowOver(QSize(480, 320), true, 1.5);
}

GALLERY_STATE("glow-inactive")
{
    return glowOver(QSize(480, 320), false, 0);
}

GALLERY_STATE("glow-small-radius")
{
    return glowOver(QSize(300, 120), true, 0.7);
}

GALLERY_STATE("aurora-default-tints")
{
    gallery::setTime(0);
    auto backdrop = std::make_unique<Backdrop>(QSize(480, 320));
    auto* aurora = new AuroraBackground(backdrop.get());
    // The aurora is given the backdrop's full rectangle once. No layout ties the two together, so
    // a later resize of the backdrop would not carry over.
    aurora->setGeometry(backdrop->rect());
    aurora->setActive(true);
    aurora->lower();
    return backdrop;
}

GALLERY_STATE("aurora-theme-tints")
{
    gallery::setTime(20);
    auto backdrop = std::make_unique<Backdrop>(QSize(480, 320));
    auto* aurora = new AuroraBackground(backdrop.get());
    // The aurora gets plain QColor values looked up at this moment, so the appearance has to be
    // chosen before the state is built.
    aurora->setTints({ Appearance::instance()->color(SystemColor::Orange),
        Appearance::instance()->color(SystemColor::Pink), Appearance::instance()->color(SystemColor::Green) });
    aurora->setGeometry(backdrop->rect());
    aurora->setActive(true);
    return backdrop;
}

GALLERY_STATE("aurora-one-tint")
{
    gallery::setTime(40);
    auto backdrop = std::make_unique<Backdrop>(QSize(480, 320));
    auto* aurora = new AuroraBackground(backdrop.get());
    // A list of a single tint, where the theme state passes three. setActive is not called here,
    // so the aurora is pictured in the activity it was constructed with.
    aurora->setTints({ Appearance::instance()->color(SystemColor::Indigo) });
    aurora->setGeometry(backdrop->rect());
    return backdrop;
}

GALLERY_STATE("intelligence-text")
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(10);
    int i = 0;
    for (const qreal size : { 11.0, 13.0, 17.0, 24.0 }) {
        auto* text = new IntelligenceText(QStringLiteral("Sorting with on-device AI"));
        QFont f = text->font();
        f.setPixelSize(int(size));
        f.setWeight(QFont::DemiBold);
        text->setFont(f);
        // The clock moves on before each line starts animating, so the four start at 0, 0.9, 1.8
        // and 2.7 s. The loop leaves the clock at 2.7, when the first line has been running for
        // 2.7 s and the last for none.
        gallery::setTime(i++ * 0.9);
        text->setAnimating(true);
        layout->addWidget(text);
    }
    return gallery::framed(column);
}

GALLERY_STATE("sparkle-burst")
{
    auto row = std::make_unique<QWidget>();
    // Each burst takes a slot of kSide + 10 after a first margin of 10. The fourth therefore
    // starts at 3 × kSide + 40, and a burst kSide wide ends at 4 × kSide + 40, exactly the width
    // of the row.
    row->resize(4 * SparkleBurst::kSide + 40, SparkleBurst::kSide + 20);
    const qreal steps[] = { 0.0, 0.25, 0.5, 0.8 };
    for (int i = 0; i < 4; ++i) {
        auto* burst = new SparkleBurst(Appearance::instance()->color(SystemColor::Orange), row.get());
        burst->move(10 + i * (SparkleBurst::kSide + 10), 10);
        // Progress is set by hand, from the start to 0.8, so this state doesn't need to pin the
        // clock.
        burst->setProgress(steps[i]);
    }
    return row;
}

static std::unique_ptr<QWidget> revealRow()
{
    // Five cards of one opening, 0.3 s after the panel became visible, 0.07 s apart: the first
    // one nearly in, the last one just starting.
    gallery::setTime(0);
    auto row = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(16, 16, 16, 36);
    layout->setSpacing(12);
    const SystemColor tints[] = { SystemColor::Blue, SystemColor::Orange, SystemColor::Green, SystemColor::Pink,
        SystemColor::Purple };
    std::vector<RevealOnPresent*> reveals;
    for (int i = 0; i < 5; ++i) {
        auto* card = new Card(QStringLiteral("Theme %1").arg(i + 1), Appearance::instance()->color(tints[i]));
        layout->addWidget(card);
        // The delay is the order times the step: i * 2 * 0.035 gives 0, 0.07, 0.14, 0.21 and 0.28
        // s. At 0.3 s the first card has been moving for 0.3 s and the fifth for only 0.02 s.
        reveals.push_back(new RevealOnPresent(card, i * 2, 0.035, RevealOnPresent::Blur::On));
    }
    // All the cards are presented while the clock still stands at 0, so they share one opening.
    // Moving the clock to 0.3 before this loop would make that the moment of the opening and
    // picture the cards at their start.
    for (RevealOnPresent* reveal : reveals)
        reveal->setPresented(true);
    gallery::setTime(0.3);
    return row;
}

GALLERY_STATE("reveal-entrance")
{
    return revealRow();
}

GALLERY_STATE("reveal-entrance-reduced-motion")
{
    // With reduced motion the cards only fade in: no drop, no squash, no blur.
    MotionPreference::instance()->setOverride(true);
    // The row is built after the override is set, so the reveals are made and presented with
    // reduced motion already in force.
    return revealRow();
}

GALLERY_STATE("levitate-poses")
{
    // Seven tiles 0.5 s into a sort, each floating on its own seed.
    gallery::setTime(0);
    class Tile : public QWidget {
    public:
        explicit Tile(int seed)
            : m_float(new Levitate(this, seed))
        {
            setFixedSize(84, 96);
            // The float starts in the constructor, at the clock's time of that moment. The tiles
            // must therefore be made at 0 and the clock moved to 0.5 only after the last one.
            m_float->setActive(true);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // The body is smaller than the 84 by 96 widget, with 14 free at each side, 18 above
            // and 34 below. A widget's painting is clipped to its rectangle, so this is the room
            // the body has to float in.
            const QRectF body(14, 18, 56, 44);
            p.setTransform(m_float->transform(body));
            p.fillPath(Drawing::continuousRoundedRect(body, 8), Appearance::instance()->color(SystemColor::Blue));
        }

    private:
        Levitate* m_float;
    };
    auto row = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(row.get());
    for (int seed = 0; seed < 7; ++seed)
        layout->addWidget(new Tile(seed));
    gallery::setTime(0.5);
    return row;
}

GALLERY_STATE("overlay-card")
{
    auto backdrop = std::make_unique<Backdrop>(QSize(560, 420));
    auto* card = new OverlayCard(backdrop.get());
    // The widget's size is asked of the card itself, from the 360 by 220 wanted for the card. It
    // has to be set before the move below, which centres by the resulting width.
    card->resize(card->sizeForCard(QSize(360, 220)));
    card->move((backdrop->width() - card->width()) / 2, 40);
    auto* layout = new QVBoxLayout(card);
    auto* title = new QLabel(QStringLiteral("Edit Theme"));
    QFont f = title->font();
    f.setPixelSize(17);
    f.setWeight(QFont::Bold);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Colour, symbol and lock of a theme.")));
    // The stretch takes up the spare height, so the two labels stay together at the top.
    layout->addStretch();
    return backdrop;
}
