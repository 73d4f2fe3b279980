// States of the theme editor over the panel: the panel's content blurred behind the card, a
// theme as it is opened, a locked one, and a frame of the entrance.

#include "Gallery.h"
#include "GalleryModel.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "panel/PanelStyle.h"
#include "platform/Symbols.h"
#include "tiles/ThemeBadge.h"
#include "tiles/ThemeEditorOverlay.h"

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>

namespace {

// Used for the drawn picture and for the overlay alike, so that the backdrop matches the editor's
// size. Column widths follow from it, while the glows and the heights of the cards are fixed
// numbers.
const QSize kPanel(880, 620);

// A card that is only painted: its folders are mere labels, and nothing of it reaches the store or
// the model.
struct CardSketch {
    QString name;
    QString symbol;
    ThemeTint tint;
    QStringList folders;
};

// The panel's content as it would stand behind the editor: the glass, the search field and
// three columns of theme cards with their folders.
QImage panelPicture(bool dark, qreal ratio)
{
    // The image is sized in device pixels and then told its ratio, so that all the drawing below
    // is in the panel's own units: at a ratio of 2 it holds 1760 by 1240 pixels. It must be
    // cleared, since a new QImage has undefined content and the corners outside the rounded shape
    // are never painted.
    QImage image((QSizeF(kPanel) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Colours come from the application's appearance, while `dark` only picks the strength of the
    // tints. The two have to agree for the picture to look right.
    const Appearance* look = Appearance::instance();
    const QRectF panel(QPointF(0, 0), QSizeF(kPanel));
    const QPainterPath shape = Drawing::continuousRoundedRect(panel, 30);
    p.fillPath(shape, look->color(SystemColor::WindowBackground));
    p.save();
    // Each glow fills the whole rectangle, so the clip is what keeps it out of the rounded
    // corners. The restore below lifts it again.
    p.setClipPath(shape);
    const QList<std::pair<QPointF, ThemeTint>> glows { { { 120, 80 }, ThemeTint::Blue },
        { { 760, 140 }, ThemeTint::Purple }, { { 460, 560 }, ThemeTint::Teal } };
    for (const auto& [at, tint] : glows) {
        QRadialGradient glow(at, 420);
        QColor c = look->tint(tint);
        c.setAlphaF(dark ? 0.2f : 0.13f);
        glow.setColorAt(0, c);
        // The end colour is the same tint at no opacity, so the glow fades without changing hue,
        // and past its radius of 420 it adds nothing.
        c.setAlphaF(0);
        glow.setColorAt(1, c);
        p.fillRect(panel, glow);
    }
    p.restore();

    // The search field.
    const QRectF search(18, 16, kPanel.width() - 36, 40);
    p.fillPath(Drawing::capsule(search), Palette::plate(0.08));
    // The glyph is centred in the field: 11 above, 18 for itself, 11 below, 40 in all. The text
    // starts at 42, which is 10 after the glyph's right edge.
    Symbols::draw(p, QRectF(search.left() + 14, search.top() + 11, 18, 18), QStringLiteral("magnifyingglass"),
        look->color(SystemColor::SecondaryLabel), 15);
    QFont font = QApplication::font();
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(look->color(SystemColor::TertiaryLabel));
    p.drawText(search.adjusted(42, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Search folders"));

    // The outer list runs from left to right, each inner one from top to bottom. The column width
    // below is divided by a fixed 3, so another column here needs that changed too.
    const QList<QList<CardSketch>> columns {
        { { "Work", "briefcase.fill", ThemeTint::Blue, { "Invoices", "Clients", "Contracts", "Reports", "Taxes 2024" } },
            { "Photos", "photo.fill", ThemeTint::Orange, { "Brittany", "Family", "Scans" } } },
        { { "Code", "chevron.left.forwardslash.chevron.right", ThemeTint::Green,
              { "cubbyhold", "dotfiles", "website", "scripts" } },
            { "Music", "music.note", ThemeTint::Pink, { "Demos", "Samples" } } },
        { { "Home", "house.fill", ThemeTint::Teal, { "Insurance", "Recipes", "Garden" } },
            { "To sort", "tray.fill", ThemeTint::Graphite, { "Downloads", "Desktop" } } },
    };
    const qreal gap = 16;
    // The panel's width less the two side margins and the two gaps between columns: (880 - 36 -
    // 32) / 3, about 270.7.
    const qreal columnWidth = (kPanel.width() - 2 * 18 - 2 * gap) / 3;
    QFont title = QApplication::font();
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    QFont count = QApplication::font();
    count.setPixelSize(12);
    count.setWeight(QFont::Medium);
    QFont label = QApplication::font();
    label.setPixelSize(11);
    for (int c = 0; c < columns.size(); ++c) {
        qreal y = 72;
        const qreal x = 18 + c * (columnWidth + gap);
        for (const CardSketch& card : columns[c]) {
            const int perRow = 3;
            // Rounded up, so that a part-filled row counts in full: 5 folders give 7 / 3 = 2 rows,
            // and none give 0.
            const int rows = int((card.folders.size() + perRow - 1) / perRow);
            // Padding, badge, space, rows of tiles, padding. Two rows make 12 + 26 + 10 + 164 + 12
            // = 224, so the first card of the "Work" column ends at 296 and the next begins at
            // 312.
            const QRectF face(x, y, columnWidth, 12 + 26 + 10 + rows * 82 + 12);
            const QPainterPath plate = Drawing::continuousRoundedRect(face, 24);
            p.fillPath(plate, QColor::fromRgbF(1, 1, 1, dark ? 0.055f : 0.38f));
            QLinearGradient wash(face.topLeft(), face.topLeft() + QPointF(face.width() * 0.6, face.height() * 0.7));
            QColor tint = look->tint(card.tint);
            tint.setAlphaF(dark ? 0.2f : 0.14f);
            wash.setColorAt(0, tint);
            tint.setAlphaF(0);
            wash.setColorAt(1, tint);
            p.fillPath(plate, wash);
            ThemeBadge::paint(p, QRectF(face.left() + 16, face.top() + 12, 26, 26), card.symbol, card.tint);
            p.setFont(title);
            p.setPen(look->color(SystemColor::Label));
            // Measured in the font the name is drawn with, because the count is placed after it:
            // the name starts at 51 and the count at 60 plus this width, 9 beyond its end.
            const qreal nameWidth = QFontMetricsF(title).horizontalAdvance(card.name);
            p.drawText(QRectF(face.left() + 51, face.top() + 12, nameWidth + 2, 26), Qt::AlignVCenter, card.name);
            p.setFont(count);
            p.setPen(look->color(SystemColor::SecondaryLabel));
            p.drawText(QRectF(face.left() + 60 + nameWidth, face.top() + 12, 40, 26), Qt::AlignVCenter,
                QString::number(card.folders.size()));
            const qreal tileWidth = (face.width() - 24) / perRow;
            for (int i = 0; i < card.folders.size(); ++i) {
                // Tiles fill row by row, starting at 48, the 12 + 26 + 10 counted into the card's
                // height. The fifth folder (i = 4) lands in the second column of the second row.
                const QRectF tile(face.left() + 12 + (i % perRow) * tileWidth, face.top() + 48 + (i / perRow) * 82,
                    tileWidth, 82);
                PanelStyle::paintFolder(p, QRectF(tile.center().x() - 26, tile.top() + 6, 52, 46),
                    look->tint(card.tint));
                p.setFont(label);
                p.setPen(look->color(SystemColor::Label));
                p.drawText(QRectF(tile.left(), tile.top() + 56, tile.width(), 16), Qt::AlignCenter, card.folders[i]);
            }
            y = face.bottom() + gap;
        }
    }
    return image;
}

struct Editing {
    QString name;
    QString symbol;
    ThemeTint tint;
    bool locked;
};

// Adds the theme to a store of its own, marks it as being edited and lays the editor over the
// drawn panel. Without `entranceAt` the entrance is never played. With it, the value is a reading
// of the gallery's clock, not a time added to the current one.
std::unique_ptr<QWidget> editor(const gallery::Context& context, const Editing& editing,
    std::optional<double> entranceAt = std::nullopt)
{
    auto host = std::make_unique<gallery::ModelHost>();
    // Replaces the host's usual margins of 16, so that the editor reaches the edges of the
    // picture.
    host->layout->setContentsMargins(0, 0, 0, 0);
    ModelFixture& f = *host->fixture;
    const Theme theme = f.store->addTheme(editing.name, editing.symbol, editing.tint, editing.locked);
    f.model->setEditingThemeID(theme.id);
    auto* overlay = new ThemeEditorOverlay(host->model(), theme, host.get());
    overlay->setFixedSize(kPanel);
    // Drawn at the scale of the picture being taken, so that the backdrop has as many pixels as
    // the editor over it.
    overlay->setBackdrop(panelPicture(context.dark, context.scale));
    host->layout->addWidget(overlay);
    if (entranceAt) {
        // The entrance has to start before the clock is set, or no time would have passed in it.
        overlay->playEntrance();
        gallery::setTime(*entranceAt);
    }
    return host;
}

} // namespace

GALLERY_STATE("editor-work")
{
    return editor(context, { QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, false });
}

GALLERY_STATE("editor-locked-graphite")
{
    return editor(
        context, { QStringLiteral("Ideas & Research"), QStringLiteral("lightbulb.fill"), ThemeTint::Graphite, true });
}

// A symbol the set does not know: the badge shows the folder and no cell is highlighted.
GALLERY_STATE("editor-unknown-symbol")
{
    return editor(context, { QStringLiteral("Archive"), QStringLiteral("no.such.symbol"), ThemeTint::Brown, false });
}

GALLERY_STATE("editor-entrance-early")
{
    return editor(
        context, { QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, false }, 0.06);
}
