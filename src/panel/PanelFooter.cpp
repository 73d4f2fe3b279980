/*
 * Builds and paints the panel's bottom bar: one line about the folder in play with the keys that
 * act on it, and a badge while an update waits. Model signals lead to refresh(), which settles the
 * badge, asks row() for the content and picks the widest variant that fits beside the badge. A row
 * is a list of variants, a variant a list of items, an item a list of runs; measuring and painting
 * walk the same runs, so their widths must agree. When a hover or selection change brings another
 * row, the former one is kept until the fade ends.
 */
#include "panel/PanelFooter.h"

#include "insights/FolderInsights.h"
#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/PanelButton.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/KeyCombo.h"
#include "model/Springs.h"
#include "panel/PanelStyle.h"
#include "panel/ViewTransitions.h"
#include "platform/DesktopEntries.h"
#include "platform/HotKeyCodes.h"
#include "platform/OutsideText.h"
#include "platform/Symbols.h"
#include "tiles/AuroraBackground.h"
#include "tiles/GlyphRenderer.h"
#include "tiles/LocationLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The bar's text; its symbols are drawn at the same size.
constexpr TextStyle kBar = TypeScale::caption;
constexpr qreal kBarPixels = kBar.pixels;
constexpr qreal kCapPaddingX = 5;
constexpr qreal kCapPaddingY = 1;
constexpr qreal kKeyHintSpacing = 4;

using Run = PanelFooter::Run;
using Item = PanelFooter::Item;
using Variant = PanelFooter::Variant;

QFont faceFont(const QFont& base, Run::Face face)
{
    switch (face) {
    case Run::Face::Bar: return TypeScale::font(base, kBar);
    case Run::Face::Name:
    case Run::Face::Strong: return TypeScale::font(base, TypeScale::captionStrong);
    case Run::Face::Cap: return TypeScale::font(base, TypeScale::footnoteStrong);
    }
    return TypeScale::font(base, kBar);
}

// Only the Kind ink comes from the run itself, where contentsItem() stored it. The others are
// looked up at each paint, so they follow a change of appearance with a plain repaint.
QColor inkColor(const Run& run)
{
    const Appearance* a = Appearance::instance();
    switch (run.ink) {
    case Run::Ink::Tertiary: return PanelFooter::hintInk();
    case Run::Ink::Secondary: return Palette::secondary();
    case Run::Ink::Orange: return a->color(SystemColor::Orange);
    case Run::Ink::Red: return a->color(SystemColor::Red);
    case Run::Ink::Kind: return run.color;
    }
    return PanelFooter::hintInk();
}

// paintRuns() advances by these same widths, so a change to how a run is drawn must be made here
// too. A cap whose text is 20 wide takes 20 + 2 * 5 = 30; a dot takes the 6 of its ellipse.
qreal runWidth(const Run& run, const QFont& base)
{
    switch (run.kind) {
    case Run::Kind::Text: return QFontMetricsF(faceFont(base, run.face)).horizontalAdvance(run.text);
    case Run::Kind::Symbol: return Symbols::boxSize(kBarPixels);
    case Run::Kind::Cap:
        return QFontMetricsF(faceFont(base, Run::Face::Cap)).horizontalAdvance(run.text) + 2 * kCapPaddingX;
    case Run::Kind::Dot: return 6;
    }
    return 0;
}

// Every run brings its own leading gap, so nothing is added between runs here. A key hint with a
// cap of 30 and a label of 40 is 30 + 4 + 40 = 74 wide.
qreal itemWidth(const Item& item, const QFont& base)
{
    qreal w = 0;
    for (const Run& run : item.runs)
        w += run.gapBefore + runWidth(run, base);
    return w;
}

Run text(const QString& s, Run::Ink ink = Run::Ink::Tertiary, Run::Face face = Run::Face::Bar, qreal gap = 0)
{
    Run run;
    run.kind = Run::Kind::Text;
    run.text = s;
    run.ink = ink;
    run.face = face;
    run.gapBefore = gap;
    return run;
}

Run symbol(const QString& name, Run::Ink ink, qreal gap = 0)
{
    Run run;
    run.kind = Run::Kind::Symbol;
    run.text = name;
    run.ink = ink;
    run.gapBefore = gap;
    return run;
}

Item plainText(const QString& s)
{
    Item item;
    item.role = Item::Role::Text;
    item.label = s;
    item.runs = { text(s) };
    return item;
}

// The cap's ink is left unset because paintRuns() draws caps in the hint ink whatever the run
// says. The gap belongs to the label, so it falls between cap and label.
Item keyHint(const QString& key, const QString& label)
{
    Item item;
    item.role = Item::Role::KeyHint;
    item.key = key;
    item.label = label;
    Run cap;
    cap.kind = Run::Kind::Cap;
    cap.text = key;
    cap.face = Run::Face::Cap;
    item.runs = { cap, text(label, Run::Ink::Tertiary, Run::Face::Bar, kKeyHintSpacing) };
    return item;
}

constexpr quint64 Ctrl = HotKeyCodes::CommandFlag;
constexpr quint64 Alt = HotKeyCodes::OptionFlag;

// A key as the desktop writes it, the way the hot key is shown ("Ctrl+Return", "Esc").
QString keyText(Qt::Key key, quint64 modifiers = 0)
{
    return KeyCombo::withModifiers(modifiers, KeyCombo::keyName(key));
}

// The name is cut before it is measured, so a very long name cannot by itself push the row to a
// narrower variant.
Item nameItem(const QString& name)
{
    Item item;
    item.role = Item::Role::Name;
    item.label = PanelFooter::cutName(name);
    item.runs = { text(item.label, Run::Ink::Secondary, Run::Face::Name) };
    return item;
}

// A missing folder gets an orange warning in place of its location. An id listed as missing but no
// longer in the store falls through to the ordinary lookup, and if that finds nothing either the
// item is absent and assemble() leaves it out.
std::optional<Item> locationItem(const AppModel& model, const QUuid& id)
{
    Item item;
    item.role = Item::Role::Location;
    const FolderStore& store = model.store();
    if (store.missingFolderIDs().contains(id)) {
        if (const std::optional<FolderItem> folder = store.folder(id)) {
            QString label;
            QString glyph;
            if (const std::optional<QString> volume = folder->volumePath()) {
                // Takes the last non-empty part of the path, so a trailing slash does no harm:
                // "/media/disk/" gives "disk".
                const QString volumeName = volume->section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
                label = PanelFooter::tr("%1 not connected").arg(OutsideText::inSentence(volumeName));
                glyph = QStringLiteral("externaldrive.badge.xmark");
            } else {
                label = PanelFooter::tr("Not found");
                glyph = QStringLiteral("questionmark.folder");
            }
            item.label = label;
            item.runs = { symbol(glyph, Run::Ink::Orange), text(label, Run::Ink::Orange, Run::Face::Bar, 4) };
            return item;
        }
    }
    const std::optional<FolderLocation> location = model.location(id);
    if (!location)
        return std::nullopt;
    // The root of a disk has a fixed text instead of a trail; elsewhere the ancestors are joined
    // in the order the model gives them.
    const QString where = location->isDiskRoot ? PanelFooter::tr("External disk")
                                               : location->ancestors.join(QStringLiteral(" \u203A "));
    item.label = PanelFooter::cutLocation(where);
    item.runs = { symbol(LocationLabel::symbolName(location->place), Run::Ink::Secondary),
        text(item.label, Run::Ink::Secondary, Run::Face::Bar, 4) };
    return item;
}

// Gives nothing when the setting is off, when the id is not a folder of the store, or when no
// insight is at hand yet. In the last case the byPathChanged signal refreshes the bar, and the
// item can appear then.
std::optional<Item> contentsItem(const AppModel& model, const QUuid& id)
{
    if (!model.settings().showsFolderContents())
        return std::nullopt;
    const std::optional<FolderItem> folder = model.store().folder(id);
    if (!folder)
        return std::nullopt;
    const std::optional<FolderInsight> insight = model.insights().insight(*folder);
    if (!insight)
        return std::nullopt;
    Item item;
    item.role = Item::Role::Contents;
    // English has no plural form tables here: the one case is spelled out.
    const QString count = insight->itemCount == 1 ? PanelFooter::tr("1 item")
                                                  : PanelFooter::tr("%n items", "", int(insight->itemCount));
    item.label = count;
    item.runs = { text(count, Run::Ink::Secondary) };
    int chips = 0;
    for (const GlyphContents::StripPart& part : insight->stripParts()) {
        // Skipped before the counter moves, so Other does not use up one of the three places.
        // Parts A, Other, B, C, D give dots for A, B and C: the counter goes 0, 1, 2 and is 3 when
        // D is reached, which ends the loop.
        if (part.kind == ContentKind::Other)
            continue;
        if (chips++ == 3)
            break;
        Run dot;
        dot.kind = Run::Kind::Dot;
        dot.ink = Run::Ink::Kind;
        dot.color = ContentKinds::color(part.kind, Appearance::instance()->isDark());
        dot.gapBefore = 8;
        item.runs.append(dot);
        item.runs.append(text(ContentKinds::label(part.kind), Run::Ink::Secondary, Run::Face::Bar, 3));
    }
    const qint64 fresh = model.insights().newItemCount(*folder);
    // The count of new items is a run of this same item, not an item of its own, so it disappears
    // together with the contents in the variants that omit them.
    if (fresh >= 1)
        item.runs.append(text(PanelFooter::tr("%n new", "", int(fresh)), Run::Ink::Red, Run::Face::Strong, 8));
    return item;
}

// Absent items vanish without a trace: spacing is added between the items that remain, so no
// double gap is left where one was missing.
Variant assemble(std::initializer_list<std::optional<Item>> items)
{
    Variant variant;
    for (const std::optional<Item>& item : items) {
        if (item)
            variant.append(*item);
    }
    return variant;
}

// Paints one row at `x`, cutting the text that runs past `maxWidth` with an ellipsis.
void paintRuns(QPainter& painter, const Variant& variant, const QFont& base, qreal x, qreal centreY, qreal maxWidth)
{
    // The limit is a fixed edge while `x` moves on with each gap and run. With x = 10 and a
    // maxWidth of 200 nothing starts at 210 or beyond.
    const qreal right = x + maxWidth;
    bool first = true;
    for (const Item& item : variant) {
        if (!first)
            x += PanelFooter::kItemSpacing;
        first = false;
        for (const Run& run : item.runs) {
            x += run.gapBefore;
            // Leaves the whole row, not just this item, since everything after this point would
            // start further right still.
            if (x >= right)
                return;
            const qreal w = runWidth(run, base);
            const QColor ink = inkColor(run);
            switch (run.kind) {
            case Run::Kind::Text: {
                const QFont f = faceFont(base, run.face);
                const QFontMetricsF metrics(f);
                QString shown = run.text;
                // Only the run that crosses the edge is shortened. `x` still advances by the full
                // width afterwards, so the next run starts past the edge and ends the row.
                if (x + w > right)
                    shown = metrics.elidedText(run.text, Qt::ElideRight, right - x);
                painter.setFont(f);
                painter.setPen(ink);
                const qreal h = metrics.height();
                painter.drawText(QRectF(x, centreY - h / 2, w + 1, h), Qt::AlignLeft | Qt::AlignVCenter, shown);
                break;
            }
            case Run::Kind::Symbol: {
                const qreal side = Symbols::boxSize(kBarPixels);
                Symbols::draw(painter, QRectF(x, centreY - side / 2, side, side), run.text, ink, kBarPixels);
                break;
            }
            case Run::Kind::Cap: {
                // A key cap is drawn whole or not at all, because half a key name would mislead;
                // the label behind it is dropped with it.
                if (x + w > right)
                    return;
                const QFont f = faceFont(base, Run::Face::Cap);
                const QFontMetricsF metrics(f);
                const qreal h = metrics.height() + 2 * kCapPaddingY;
                const QRectF cap(x, centreY - h / 2, w, h);
                painter.setPen(QPen(PanelFooter::hintInk(), 0.75));
                painter.setBrush(Qt::NoBrush);
                // The outline is 0.75 wide and is centred on its path, so moving the path in by
                // half of that, 0.375, keeps the stroke inside the measured cap.
                painter.drawPath(Drawing::continuousRoundedRect(cap.adjusted(0.375, 0.375, -0.375, -0.375), 4));
                painter.setFont(f);
                painter.setPen(PanelFooter::hintInk());
                painter.drawText(cap, Qt::AlignCenter, run.text);
                break;
            }
            case Run::Kind::Dot:
                painter.setPen(Qt::NoPen);
                painter.setBrush(ink);
                painter.drawEllipse(QRectF(x, centreY - 3, 6, 6));
                break;
            }
            x += w;
        }
    }
}

// The badge that starts a waiting update.
PanelButton* newUpdateBadge(QWidget* parent)
{
    auto* badge = new PanelButton(QString(), PanelButton::Look::Tinted, parent);
    badge->setSymbol(QStringLiteral("arrow.down.circle.fill"));
    return badge;
}


} // namespace

QColor PanelFooter::hintInk()
{
    // The hints name keys and what they do: text to read, lifted from the tertiary level to
    // 4.5:1 wherever the aurora lies, and no further, so they stay the bar's quietest text.
    const bool dark = Appearance::instance()->isDark();
    // One colour for light (index 0) and one for dark (index 1), each worked out on first use and
    // then kept for the life of the program. A default QColor is invalid, which marks the entry as
    // not yet computed.
    static QColor lifted[2];
    QColor& ink = lifted[dark];
    if (!ink.isValid())
        ink = Palette::liftedFor(Palette::tertiary(), AuroraBackground::washedBackdrops(dark), 4.5);
    return ink;
}

PanelFooter::PanelFooter(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_badge(newUpdateBadge(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts hidden so that the refresh() at the end of the constructor sees a waiting update as a
    // change and shows the badge.
    m_badge->hide();
    connect(m_badge, &QAbstractButton::clicked, this, [this] { m_model->checkForUpdates(); });

    // The fade rests at 1, meaning the current row is fully shown. The former row is dropped only
    // once the spring has stopped, as an animating value may reach 1 before it settles; an empty
    // m_previous then tells resizing and painting that no fade is under way.
    m_fade = new AnimatedValue(this, 1.0, [this] {
        if (!m_fade->isAnimating() && m_fade->value() >= 1)
            m_previous = Row {};
        update();
    });

    // Moving the pointer or the selection may cross-fade. The signals about data and settings
    // replace the text in place.
    const auto animated = [this] { refresh(true); };
    const auto plain = [this] { refresh(false); };
    connect(model, &AppModel::hoveredFolderIDChanged, this, animated);
    connect(model, &AppModel::selectionChanged, this, animated);
    connect(&model->spreading(), &SpreadState::spreadChanged, this, plain);
    connect(&model->search(), &SearchState::diskResultsChanged, this, plain);
    connect(&model->store(), &FolderStore::missingFolderIDsChanged, this, plain);
    connect(&model->store(), &FolderStore::foldersChanged, this, plain);
    connect(&model->settings(), &AppSettings::showsFolderContentsChanged, this, plain);
    connect(&model->settings(), &AppSettings::terminalBundleIDChanged, this, plain);
    connect(&model->insights(), &FolderInsights::byPathChanged, this, plain);
    connect(&model->updater(), &AppUpdater::pendingVersionChanged, this, plain);
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    refresh(false);
}

// A name of 28 graphemes stays whole; one of 29 becomes its first 26 and an ellipsis, 27 in all.
// Counting graphemes keeps a combined character or emoji from being split.
QString PanelFooter::cutName(const QString& name)
{
    if (PanelStyle::graphemeCount(name) >= 29)
        return PanelStyle::firstGraphemes(name, 26) + QStringLiteral("…");
    return name;
}

// Cuts at the front, so the end of the trail stays readable. Up to 40 graphemes pass unchanged; 41
// become an ellipsis and the last 38.
QString PanelFooter::cutLocation(const QString& text)
{
    if (PanelStyle::graphemeCount(text) >= 41)
        return QStringLiteral("…") + PanelStyle::lastGraphemes(text, 38);
    return text;
}

// The first state that applies wins: spread, then hover, then selection, then idle. A state whose
// id has no name in the model is passed over and the next one is tried. Variants must run from
// widest to narrowest, because chooseVariant() takes the first that fits.
PanelFooter::Row PanelFooter::row(const AppModel& model)
{
    // Where the alternate app is not installed, Alt opens the folder as a plain click does:
    // the rows offer nothing for it.
    const auto alternateHint = [&model](const QString& keys) -> std::optional<Item> {
        if (!DesktopEntries::find(model.settings().terminalBundleID()))
            return std::nullopt;
        return keyHint(keys, tr("In %1").arg(OutsideText::inSentence(model.settings().terminalName())));
    };
    Row row;

    if (model.spreading().spread()) {
        const QUuid id = model.spreading().spread()->folderID;
        if (const std::optional<QString> name = model.name(id)) {
            row.kind = RowKind::Spread;
            row.id = id;
            const Item n = nameItem(*name);
            // The narrower form gives up only the Enclosing Folder hint; the keys for choosing,
            // opening and putting back stay.
            row.variants = {
                { n, keyHint(keyText(Qt::Key_Tab), tr("Choose")), keyHint(keyText(Qt::Key_Return), tr("Open")),
                    keyHint(keyText(Qt::Key_Return, Ctrl), tr("Enclosing Folder")),
                    keyHint(keyText(Qt::Key_Escape), tr("Put Back")) },
                { n, keyHint(keyText(Qt::Key_Tab), tr("Choose")), keyHint(keyText(Qt::Key_Return), tr("Open")),
                    keyHint(keyText(Qt::Key_Escape), tr("Put Back")) },
            };
            return row;
        }
    }
    if (const std::optional<QUuid>& id = model.hoveredFolderID()) {
        if (const std::optional<QString> name = model.name(*id)) {
            row.kind = RowKind::Hover;
            row.id = *id;
            const Item n = nameItem(*name);
            const std::optional<Item> where = locationItem(model, *id);
            const std::optional<Item> holds = contentsItem(model, *id);
            const Item click = keyHint(tr("Click"), tr("Open"));
            const Item reveal = keyHint(KeyCombo::withModifiers(Ctrl, tr("Click")), tr("Enclosing Folder"));
            const std::optional<Item> alternate = alternateHint(KeyCombo::withModifiers(Alt, tr("Click")));
            // With less room the plain click hint goes first, then the remaining hints together,
            // then the contents. Name and location stay to the end. Optional items that are absent
            // can make two neighbouring variants equal, which only means the second is never
            // chosen.
            row.variants = {
                assemble({ n, where, holds, click, reveal, alternate }),
                assemble({ n, where, holds, reveal, alternate }),
                assemble({ n, where, holds }),
                assemble({ n, where }),
            };
            return row;
        }
    }
    if (const std::optional<QUuid>& id = model.selection()) {
        if (const std::optional<QString> name = model.name(*id)) {
            row.kind = RowKind::Selection;
            row.id = *id;
            // Look Inside is offered only for an id the store holds as a folder, and only while
            // showing folder contents is switched on.
            const bool looksInside = model.store().folder(*id).has_value() && model.settings().showsFolderContents();
            const Item n = nameItem(*name);
            const std::optional<Item> where = locationItem(model, *id);
            const std::optional<Item> holds = contentsItem(model, *id);
            const Item open = keyHint(keyText(Qt::Key_Return), tr("Open"));
            const std::optional<Item> inside
                = looksInside ? std::optional<Item>(keyHint(keyText(Qt::Key_Space), tr("Look Inside"))) : std::nullopt;
            const Item reveal = keyHint(keyText(Qt::Key_Return, Ctrl), tr("Enclosing Folder"));
            const std::optional<Item> alternate = alternateHint(keyText(Qt::Key_Return, Alt));
            // Here the keys outlast the description, the reverse of the hover row: contents go
            // first, then the alternate app, Enclosing Folder and finally the location. Name, Open
            // and Look Inside remain longest.
            row.variants = {
                assemble({ n, where, holds, open, inside, reveal, alternate }),
                assemble({ n, where, open, inside, reveal, alternate }),
                assemble({ n, where, open, inside, reveal }),
                assemble({ n, where, open, inside }),
                assemble({ n, open, inside }),
            };
            return row;
        }
    }
    // Idle has no id and a single variant, so in a narrow bar its text is cut by the painter
    // rather than replaced.
    row.kind = RowKind::Idle;
    row.variants = { { plainText(tr("Type to search")), keyHint(tr("↑↓←→"), tr("Choose a folder")),
        plainText(tr("Drop files on a folder to move them into it")) } };
    return row;
}

qreal PanelFooter::width(const Variant& variant, const QFont& base)
{
    qreal w = 0;
    for (const Item& item : variant)
        w += itemWidth(item, base);
    // Spacing lies only between items: three items have two gaps. The size check keeps an empty
    // variant at 0 instead of a negative width.
    if (variant.size() > 1)
        w += kItemSpacing * (variant.size() - 1);
    return w;
}

// For widths 600, 450 and 300, a room of 460 gives index 1. A room of 200 fits none and gives the
// last, index 2, which paintRuns() then cuts at the edge. With no variants the result is 0, so
// callers that may hold an empty row read it with value(), which returns an empty variant instead
// of failing.
int PanelFooter::chooseVariant(const Row& row, const QFont& base, qreal available)
{
    for (int i = 0; i < row.variants.size(); ++i) {
        if (width(row.variants[i], base) <= available)
            return i;
    }
    return qMax(0, int(row.variants.size()) - 1);
}

qreal PanelFooter::hintRoom() const
{
    const QMargins m = contentsMargins();
    // The qualified name is needed because the static width() of this class hides the widget's
    // own.
    qreal room = QWidget::width() - m.left() - m.right() - kBarSpacing - kMinimumSpacer;
    // isHidden() tells whether the badge itself was hidden, not whether it is on screen, so the
    // room is already right before the window is shown.
    if (!m_badge->isHidden())
        room -= kBarSpacing + m_badge->sizeHint().width();
    return qMax<qreal>(0, room);
}

// Settles the badge before the row, because hintRoom() depends on whether the badge is hidden and
// how wide its text is. Choosing the variant first would measure against the old room.
void PanelFooter::refresh(bool animated)
{
    const std::optional<QString>& pending = m_model->updater().pendingVersion();
    if (pending) {
        m_badge->setText(tr("Version %1 available").arg(*pending));
        m_badge->resize(m_badge->sizeHint());
    }
    placeBadge();
    // True only when the badge is out of step: hidden with an update pending, or shown with none.
    // A repeated refresh in the same state therefore starts no second animation.
    if (m_badge->isHidden() == pending.has_value()) {
        // The badge grows from nothing and fades in, and leaves the same way.
        const Spring spring = AnimationContext::current().value_or(Springs::footerBadge);
        if (pending) {
            m_badge->show();
            ViewTransitions::enter(m_badge, { 0, 0.00001, {}, {} }, spring);
        } else {
            // The leaving transition starts while the badge is still shown. Hiding it right after
            // makes hintRoom() below give its space back to the row at once, without waiting for
            // the animation.
            ViewTransitions::leave(m_badge, { 0, 0.00001, {}, {} }, spring);
            m_badge->hide();
        }
    }

    Row next = row(*m_model);
    // Only a different kind or folder counts as another row. New contents for the same hovered
    // folder change the text but cause no fade.
    const bool changedRow = next.kind != m_row.kind || next.id != m_row.id;
    if (animated && changedRow && ViewTransitions::canAnimate(this)) {
        // The row and its variant must be saved before they are overwritten below. If a fade is
        // still running, the row that was coming in becomes the one going out and the older one is
        // dropped.
        m_previous = m_row;
        m_previousVariant = m_variant;
        m_fade->launch(0, 1, Springs::footerRow);
    }
    m_row = std::move(next);
    m_variant = chooseVariant(m_row, font(), hintRoom());
    update();
}

void PanelFooter::placeBadge()
{
    const QSize s = m_badge->sizeHint();
    const QRect inside = contentsRect();
    // QRect::right() is the last pixel inside, hence the + 1. For a contents rectangle from 10
    // with width 300, right() is 309, and a badge 80 wide starts at 310 - 80 = 230.
    m_badge->setGeometry(
        inside.right() + 1 - s.width(), inside.top() + (inside.height() - s.height()) / 2, s.width(), s.height());
}

void PanelFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBadge();
    m_variant = chooseVariant(m_row, font(), hintRoom());
    // A row still fading out is fitted to the new width as well, as painting gives both rows the
    // same room.
    if (!m_previous.variants.isEmpty())
        m_previousVariant = chooseVariant(m_previous, font(), hintRoom());
}

QSize PanelFooter::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The height rests on the strong caption font and a fixed 8, not on the row's content, so the
    // bar keeps its height when the row changes.
    const qreal line = QFontMetricsF(TypeScale::font(font(), TypeScale::captionStrong)).height() + 8;
    // The first variant is the widest, so the preferred width has room for every hint of the
    // current row.
    const qreal w = m_row.variants.isEmpty() ? 0 : width(m_row.variants.first(), font());
    return QSize(int(std::ceil(w + kBarSpacing + kMinimumSpacer)) + m.left() + m.right(),
        int(std::ceil(line)) + m.top() + m.bottom());
}

QSize PanelFooter::minimumSizeHint() const
{
    // No minimum width: the bar may shrink freely and answers with narrower variants and then an
    // ellipsis, instead of holding the panel open.
    return QSize(0, sizeHint().height());
}

void PanelFooter::paintVariant(
    QPainter& painter, const Variant& variant, const QFont& base, qreal x, qreal centreY, qreal maxWidth)
{
    paintRuns(painter, variant, base, x, centreY, maxWidth);
}

void PanelFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect inside = contentsRect();
    const qreal centreY = inside.top() + inside.height() / 2.0;
    const qreal room = hintRoom();
    // A spring may overshoot, and painter opacity has to stay between 0 and 1.
    const qreal fade = std::clamp(m_fade->value(), 0.0, 1.0);
    // The two rows are drawn over each other from the same left edge. At a fade of 0.25 the former
    // row has opacity 0.75 and the current one 0.25.
    if (!m_previous.variants.isEmpty() && fade < 1) {
        painter.setOpacity(1 - fade);
        paintVariant(painter, m_previous.variants.value(m_previousVariant), font(), inside.left(), centreY, room);
    }
    if (m_row.variants.isEmpty())
        return;
    // Without a former row the current one is fully opaque, whatever the fade's value is.
    painter.setOpacity(m_previous.variants.isEmpty() ? 1.0 : fade);
    paintVariant(painter, m_row.variants.value(m_variant), font(), inside.left(), centreY, room);
}
