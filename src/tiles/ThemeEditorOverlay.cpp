/*
 * Runs an editor card laid over a panel, in which one theme is renamed, tinted, given a symbol,
 * locked or deleted. Clicks on the controls go to the model, and the result comes back through the
 * store into setTheme() and themeChanged(), so the controls end up showing the stored theme and
 * not the click. The typed name stays in the field until commit() hands it over. m_closed is the
 * shared gate: once it is set, the actions no longer call the model. One animated value drives
 * both the backdrop's opacity and the card's pose, and m_leaving decides what its finish means.
 */
#include "tiles/ThemeEditorOverlay.h"

#include "kit/AnimatedValue.h"

#include "kit/Appearance.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/PoseEffect.h"
#include "kit/TypeScale.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/CrossFade.h"
#include "tiles/InlineNameField.h"
#include "tiles/LockTitle.h"
#include "tiles/OverlayCard.h"
#include "tiles/SymbolCell.h"
#include "tiles/ThemeBadge.h"
#include "tiles/ThemeSwatch.h"
#include "tiles/ToggleSwitch.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Width of the visible card alone; placeCard() adds the shadow margins to get the widget's width.
constexpr qreal kCardWidth = 502;
constexpr int kCardPadding = 24;
constexpr qreal kBadgeSize = 40;
// With the 30 entries of symbols() this gives three full rows.
constexpr int kSymbolColumns = 10;

// Looked up at each call and not kept, so a repaint after Appearance::changed picks up the new
// colours.
QColor color(SystemColor which)
{
    return Appearance::instance()->color(which);
}

bool reducedMotion()
{
    return MotionPreference::instance()->reduceMotion();
}

} // namespace

// ---- Parts of the card ----

// The card; it draws the badge itself (its shadow reaches beyond the badge's slot) and keeps
// clicks on itself, while clicks in its shadow fall through to the backdrop.
class ThemeEditorOverlay::Card : public OverlayCard {
public:
    // The fade's callback repaints only the badge and 12 pixels around it, which leaves room for
    // its shadow without redrawing the whole card on each step.
    explicit Card(ThemeEditorOverlay* overlay)
        : OverlayCard(overlay)
        , m_fade(this, [this] { update(badgeRect().toAlignedRect().adjusted(-12, -12, 12, 12)); })
    {
        // The widget is larger than the visible card by the shadow margins, so the layout has to
        // be inset by the shadow and the padding together.
        setContentsMargins(shadowMargins() + QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding));
    }

    // An empty child that only reserves the badge's place in the header layout. It is null until
    // buildCard() sets it, which badgeRect() allows for.
    QWidget* badgeSlot = nullptr;
    QString shownSymbol;
    ThemeTint shownTint = ThemeTint::Blue;
    // The badge being faded out; it stays empty until a second badge is shown.
    QString oldSymbol;
    ThemeTint oldTint = ThemeTint::Blue;

    // The slot is a direct child of the card, so its geometry is already in the card's
    // coordinates.
    QRectF badgeRect() const
    {
        if (!badgeSlot)
            return {};
        return QRectF(badgeSlot->geometry());
    }

    void showBadge(const QString& symbol, ThemeTint tint)
    {
        // themeChanged() calls this for a change of name or lock too; without this test such a
        // change would restart the fade with the same badge on both sides.
        if (symbol == shownSymbol && tint == shownTint)
            return;
        oldSymbol = shownSymbol;
        oldTint = shownTint;
        shownSymbol = symbol;
        shownTint = tint;
        // The first badge has no predecessor and appears at once. Going from a folder to a star
        // moves the folder to oldSymbol and starts the fade. A further change during that fade
        // makes the star the old badge, and the folder is dropped.
        if (!oldSymbol.isEmpty())
            m_fade.start();
        // Needed for the first badge as well, where no fade runs to ask for a repaint.
        update(badgeRect().toAlignedRect().adjusted(-12, -12, 12, 12));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        OverlayCard::paintEvent(event);
        if (shownSymbol.isEmpty())
            return;
        QPainter painter(this);
        // The new badge is painted at full strength and the old one over it: at an old opacity of
        // 0.25 a quarter of the old badge still covers the new one.
        const QRectF badge = badgeRect();
        ThemeBadge::paint(painter, badge, shownSymbol, shownTint);
        // The new badge is opaque, so fading the old one out over it never shows a paler disc.
        if (const qreal old = m_fade.oldOpacity(); old > 0 && !oldSymbol.isEmpty()) {
            painter.setOpacity(old);
            ThemeBadge::paint(painter, badge, oldSymbol, oldTint);
        }
    }

    // An ignored mouse event goes on to the parent widget, here the overlay, which treats a press
    // outside cardRect() as one on the backdrop.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (cardRect().contains(event->position()))
            event->accept();
        else
            event->ignore(); // on the shadow: the backdrop's click
    }
    // Qt sends the release to the widget that was pressed, so it must be ignored on the shadow as
    // the press was; otherwise the overlay would see a press with no release and never commit.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->setAccepted(cardRect().contains(event->position()));
    }

private:
    CrossFade m_fade;
};

// A section's caption: an upper-cased title after a symbol, as the panel's sections have.
class ThemeEditorOverlay::Caption : public QWidget {
public:
    Caption(const QString& title, const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_title(title)
        , m_symbol(symbol)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Measures the same upper-cased text in the same font as paintEvent() draws, plus the symbol
    // and the gap of 4. Rounding up keeps the last letter from being cut.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(captionFont());
        return QSize(int(std::ceil(Symbols::boxSize(11) + 4 + metrics.horizontalAdvance(m_title.toUpper()))),
            int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = Symbols::boxSize(11);
        const QColor ink = color(SystemColor::SecondaryLabel);
        Symbols::draw(painter, QRectF(0, (height() - side) / 2, side, side), m_symbol, ink, 11);
        painter.setFont(captionFont());
        painter.setPen(ink);
        painter.drawText(QRectF(side + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_title.toUpper());
    }

private:
    QFont captionFont() const
    {
        QFont f = TypeScale::font(font(), TypeScale::captionStrong);
        // The spacing belongs to the font so that measuring and drawing both include it: "COLOR"
        // becomes 1.5 pixels wider over its five letters.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        return f;
    }
    QString m_title;
    QString m_symbol;
};

// The card's entrance and exit: its picture fades and grows about its centre. It lives only
// while the card moves; at rest the card paints itself with nothing in between.
PoseEffect* ThemeEditorOverlay::makeMotion()
{
    // The guarded pointer covers an effect that outlives the overlay: the pose then falls back to
    // fully shown.
    auto* motion = new PoseEffect(m_card, [overlay = QPointer<ThemeEditorOverlay>(this)](const QSizeF&) {
        const double p = overlay ? overlay->presentation() : 1;
        // Halfway in, at p = 0.5, the scale is 0.92 + 0.08 * 0.5 = 0.96. With reduced motion it
        // stays 1 and only the fade is left.
        const qreal scale = reducedMotion() ? 1 : kHiddenScale + (1 - kHiddenScale) * p;
        // Only the opacity is clamped. When the spring passes its end, say p = 1.05, the opacity
        // stays 1 while the scale goes on to 1.004.
        return PoseEffect::Pose { std::clamp(p, 0.0, 1.0), scale, {}, 0 };
    });
    // Room for the spring's small overshoot.
    motion->setReach(
        [](const QRectF& rect) {
            // Two percent on each side has room for a scale of 1.04, which the pose reaches only
            // at p = 1.5.
            return rect.adjusted(
                -rect.width() * 0.02, -rect.height() * 0.02, rect.width() * 0.02, rect.height() * 0.02);
        },
        PoseEffect::Covers::View);
    return motion;
}

// ---- The overlay ----

const QStringList& ThemeEditorOverlay::symbols()
{
    // Built once and returned by reference. The order fixes the place in the grid, so inserting an
    // entry moves the cells after it.
    static const QStringList list {
        QStringLiteral("folder.fill"),
        QStringLiteral("briefcase.fill"),
        QStringLiteral("person.2.fill"),
        QStringLiteral("building.2.fill"),
        QStringLiteral("eurosign.circle.fill"),
        QStringLiteral("dollarsign.circle.fill"),
        QStringLiteral("doc.text.fill"),
        QStringLiteral("paintpalette.fill"),
        QStringLiteral("photo.fill"),
        QStringLiteral("film.fill"),
        QStringLiteral("music.note"),
        QStringLiteral("chevron.left.forwardslash.chevron.right"),
        QStringLiteral("hammer.fill"),
        QStringLiteral("graduationcap.fill"),
        QStringLiteral("house.fill"),
        QStringLiteral("heart.fill"),
        QStringLiteral("airplane"),
        QStringLiteral("cart.fill"),
        QStringLiteral("book.fill"),
        QStringLiteral("camera.fill"),
        QStringLiteral("gamecontroller.fill"),
        QStringLiteral("leaf.fill"),
        QStringLiteral("star.fill"),
        QStringLiteral("archivebox.fill"),
        QStringLiteral("tray.full.fill"),
        QStringLiteral("externaldrive.fill"),
        QStringLiteral("icloud.fill"),
        QStringLiteral("sparkles"),
        QStringLiteral("lightbulb.fill"),
        QStringLiteral("flag.fill"),
    };
    return list;
}

// The order matters: m_theme is set first because the cells read its tint, buildCard() makes the
// controls, and themeChanged() then fills them. The presentation starts at 1, so an overlay that
// never plays its entrance is simply shown. Without a model the card still appears, but its
// actions do nothing.
ThemeEditorOverlay::ThemeEditorOverlay(AppModel* model, const Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    buildCard();
    m_nameField->setText(theme.name);
    themeChanged(theme);

    // A fade with motion reduced too; the host may set it off before the overlay shows.
    m_presentation = new AnimatedValue(this, 1, [this] {
        // The effect exists only while the card moves; at rest the pointer is null and only the
        // backdrop needs the repaint.
        if (m_motion)
            m_motion->update();
        update();
    });
    m_presentation->setMovesWhenMotionReduced(true);
    m_presentation->setRunsWhileHidden(true);
    m_presentation->setOnFinish([this] { motionFinished(); });

    if (model) {
        // This is how a chosen tint, symbol or lock returns to the card, and how changes made
        // elsewhere reach it.
        connect(&model->store(), &FolderStore::themesChanged, this, &ThemeEditorOverlay::refreshFromStore);
        connect(model, &AppModel::editingThemeIDChanged, this, [this] {
            // Closed by anyone: nothing typed or clicked from now on reaches the library.
            if (m_model && m_model->editingThemeID() != m_theme.id)
                m_closed = true;
        });
    }
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        rebuildBackdrop();
        m_nameField->setPalette(Appearance::standardPalette(Appearance::instance()->isDark()));
        m_lock->setPalette(Appearance::standardPalette(Appearance::instance()->isDark()));
        update();
        // The search is recursive, so widgets nested inside the card's controls are repainted in
        // the new colours too.
        const auto children = m_card->findChildren<QWidget*>();
        for (QWidget* child : children)
            child->update();
        m_card->update();
    });
}

ThemeEditorOverlay::~ThemeEditorOverlay() = default;

// Called once from the constructor, before m_presentation exists, so nothing here may ask for the
// presentation. The widgets are children of the card and go with it.
void ThemeEditorOverlay::buildCard()
{
    m_card = new Card(this);
    auto* column = new QVBoxLayout(m_card);
    column->setSpacing(18);
    // Keeps the layout from forcing its own size limits on the card; placeCard() alone decides the
    // geometry.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    // Header: the badge and the name.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_card->badgeSlot = new QWidget(m_card);
    m_card->badgeSlot->setFixedSize(int(kBadgeSize), int(kBadgeSize));
    m_card->badgeSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The slot paints nothing of its own, so the badge the card draws beneath it stays visible.
    m_card->badgeSlot->setAttribute(Qt::WA_NoSystemBackground);
    header->addWidget(m_card->badgeSlot, 0, Qt::AlignVCenter);
    m_nameField = new QLineEdit(m_card);
    InlineNameField::markAsNameField(m_nameField);
    m_nameField->setPlaceholderText(tr("Theme name"));
    m_nameField->setFrame(false);
    m_nameField->setFont(TypeScale::font(font(), TypeScale::largeTitle));
    m_nameField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_nameField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_nameField->setPalette(Appearance::standardPalette(Appearance::instance()->isDark()));
    // Return and Escape typed in the field have to be caught before the line edit handles them;
    // see eventFilter().
    m_nameField->installEventFilter(this);
    header->addWidget(m_nameField, 1, Qt::AlignVCenter);
    column->addLayout(header);

    // Colour.
    auto* colour = new QVBoxLayout;
    colour->setSpacing(8);
    colour->addWidget(new Caption(tr("Color"), QStringLiteral("paintpalette"), m_card));
    auto* swatches = new QHBoxLayout;
    swatches->setSpacing(4);
    for (ThemeTint tint : ThemeTints::allCases()) {
        auto* swatch = new ThemeSwatch(tint, m_card);
        connect(swatch, &QAbstractButton::clicked, this, [this, tint] { chooseTint(tint); });
        swatches->addWidget(swatch);
        m_swatches.append(swatch);
    }
    swatches->addStretch(1);
    colour->addLayout(swatches);
    column->addLayout(colour);

    // Symbol.
    auto* symbolSection = new QVBoxLayout;
    symbolSection->setSpacing(8);
    symbolSection->addWidget(new Caption(tr("Symbol"), QStringLiteral("star"), m_card));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const QStringList& all = symbols();
    for (int i = 0; i < all.size(); ++i) {
        // The cell is given a function and not a colour, so it finds the current tint whenever it
        // is repainted.
        auto* cell = new SymbolCell(all[i], [this] { return m_theme.tint; }, m_card);
        const QString symbol = all[i];
        connect(cell, &QAbstractButton::clicked, this, [this, symbol] { chooseSymbol(symbol); });
        // Entry 12, the hammer, lands in row 12 / 10 = 1 and column 12 % 10 = 2, both counted from
        // zero.
        grid->addWidget(cell, i / kSymbolColumns, i % kSymbolColumns);
        m_cells.append(cell);
    }
    // The empty column after the last one takes the spare width, which keeps the cells packed to
    // the left.
    grid->setColumnStretch(kSymbolColumns, 1);
    symbolSection->addLayout(grid);
    column->addLayout(symbolSection);

    // The lock.
    auto* lockRow = new QHBoxLayout;
    lockRow->setSpacing(16);
    auto* lockText = new QVBoxLayout;
    lockText->setSpacing(2);
    m_lockTitle = new LockTitle(m_card);
    lockText->addWidget(m_lockTitle);
    auto* note = new QLabel(tr("Automatic sorting will not rename it, delete it, or take folders out of it."), m_card);
    // Wrapping makes the card's height depend on its width, which is why placeCard() asks the
    // layout for a height at a given width.
    note->setWordWrap(true);
    note->setFont(TypeScale::font(font(), TypeScale::caption));
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    note->setObjectName(QStringLiteral("lockNote"));
    const auto paintNote = [note] { Palette::setTextColor(note, Palette::secondary()); };
    paintNote();
    // The label is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(Appearance::instance(), &Appearance::changed, note, paintNote);
    lockText->addWidget(note);
    lockRow->addLayout(lockText, 1);
    m_lock = new ToggleSwitch(m_card);
    m_lock->setAccessibleName(tr("Lock this theme"));
    m_lock->setPalette(Appearance::standardPalette(Appearance::instance()->isDark()));
    // clicked() and not toggled(): Qt's setChecked() emits only the latter, so bringing the switch
    // in line with the theme does not count as a request to lock.
    connect(m_lock, &QAbstractButton::clicked, this, [this](bool checked) { setLocked(checked); });
    lockRow->addWidget(m_lock, 0, Qt::AlignVCenter);
    column->addLayout(lockRow);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    auto* remove = new PanelButton(tr("Delete Theme"), PanelButton::Look::CardGlass, m_card);
    remove->setDestructive(true);
    remove->setLabelPadding(4);
    remove->setHeight(30);
    connect(remove, &QAbstractButton::clicked, this, &ThemeEditorOverlay::deleteTheme);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* done = new PanelButton(tr("Done"), PanelButton::Look::Prominent, m_card);
    done->setLabelPadding(4);
    done->setHeight(30);
    connect(done, &QAbstractButton::clicked, this, &ThemeEditorOverlay::commit);
    buttons->addWidget(done);
    column->addLayout(buttons);
    m_delete = remove;
    m_done = done;

    // Focus given to the overlay goes to the name field, although the overlay itself takes none by
    // click or Tab.
    setFocusProxy(m_nameField);
}

QWidget* ThemeEditorOverlay::card() const
{
    return m_card;
}

// The resting place in the overlay's coordinates, without the shadow; the scale of the entrance or
// exit is not included.
QRectF ThemeEditorOverlay::cardRect() const
{
    return m_card->cardRect().translated(m_card->pos());
}

// Centres the visible card, not the widget with its shadow, so uneven shadow margins do not push
// it off centre. In an overlay 800 wide the card starts at (800 - 502) / 2 = 149 and the widget
// further left by the left shadow. In one only 400 wide the start is -51, and the card is cut
// equally on both sides.
void ThemeEditorOverlay::placeCard()
{
    const QMargins shadow = OverlayCard::shadowMargins();
    const int width = int(kCardWidth) + shadow.left() + shadow.right();
    QLayout* layout = m_card->layout();
    // Brings pending layout changes up to date before the height is read.
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    const int cardHeight = height - shadow.top() - shadow.bottom();
    const int x = int(std::lround((this->width() - kCardWidth) / 2)) - shadow.left();
    const int y = int(std::lround((this->height() - cardHeight) / 2.0)) - shadow.top();
    m_card->setGeometry(x, y, width, height);
}

void ThemeEditorOverlay::setTheme(const Theme& theme)
{
    if (theme == m_theme)
        return;
    const Theme previous = m_theme;
    // Must come before themeChanged(), which reads the new state from m_theme.
    m_theme = theme;
    themeChanged(previous);
}

// Brings the controls in line with m_theme. The name field is left out on purpose: a store change,
// such as a new tint, would otherwise wipe out what is being typed.
void ThemeEditorOverlay::themeChanged(const Theme&)
{
    // The badge gets the symbol as displayed, while the cells below compare the stored one; a
    // theme whose symbol is not in the list leaves no cell checked.
    m_card->showBadge(ThemeBadge::displayedSymbol(m_theme.symbol), m_theme.tint);
    // The casts hold because buildCard() puts only ThemeSwatch objects in this list and only
    // SymbolCell objects in m_cells.
    for (QAbstractButton* swatch : std::as_const(m_swatches))
        swatch->setChecked(static_cast<ThemeSwatch*>(swatch)->tint() == m_theme.tint);
    for (QAbstractButton* cell : std::as_const(m_cells)) {
        cell->setChecked(static_cast<SymbolCell*>(cell)->symbol() == m_theme.symbol);
        cell->update(); // the highlight takes the tint
    }
    m_lockTitle->setLocked(m_theme.isLocked);
    if (m_lock->isChecked() != m_theme.isLocked)
        m_lock->setCheckedAnimated(m_theme.isLocked);
}

void ThemeEditorOverlay::refreshFromStore()
{
    if (!m_model)
        return;
    // When the store no longer has the theme, the last known state stays on the card, for instance
    // while a deleted theme's editor fades out.
    if (const std::optional<Theme> current = m_model->store().theme(m_theme.id); current && current->id == m_theme.id)
        setTheme(*current);
}

// ---- Actions ----

void ThemeEditorOverlay::commit()
{
    if (m_closed || !m_model)
        return;
    // Set before the model call, so anything that call sets off, or a second Return or click,
    // finds the editor already closed.
    m_closed = true;
    // The host may take the overlay away as soon as the editor closes: nothing of it is used
    // after this call.
    const QUuid id = m_theme.id;
    m_model->finishEditingTheme(id, m_nameField->text());
}

void ThemeEditorOverlay::cancel()
{
    if (m_closed || !m_model)
        return;
    m_closed = true;
    // The keyboard goes back to the search field, where the panel's Escape steps continue.
    const QUuid id = m_theme.id;
    // No value means that there is no name to apply, which differs from passing an empty text.
    m_model->finishEditingTheme(id, std::nullopt);
}

void ThemeEditorOverlay::chooseTint(ThemeTint tint)
{
    if (m_closed || !m_model)
        return;
    // Stays in scope during the model call, so changes that come back from the store within it
    // happen under this spring.
    AnimationContext animation(Springs::themeChange);
    m_model->setThemeTint(m_theme.id, tint);
}

void ThemeEditorOverlay::chooseSymbol(const QString& symbol)
{
    if (m_closed || !m_model)
        return;
    AnimationContext animation(Springs::themeChange);
    m_model->setThemeSymbol(m_theme.id, symbol);
}

// The switch has already flipped when this runs. If the model accepts the lock, m_theme has
// followed and nothing more happens; if the theme is still unlocked, the test below finds a
// checked switch and moves it back. This also holds after closing, when the model is not asked.
void ThemeEditorOverlay::setLocked(bool locked)
{
    if (!m_closed && m_model) {
        AnimationContext animation(Springs::themeChange);
        m_model->setThemeLocked(m_theme.id, locked);
    }
    // The switch shows the library's answer, which is the old state when nothing changed.
    if (m_lock->isChecked() != m_theme.isLocked)
        m_lock->setCheckedAnimated(m_theme.isLocked);
}

void ThemeEditorOverlay::deleteTheme()
{
    if (m_closed || !m_model)
        return;
    m_closed = true;
    // Model and id are copied because ending the edit can make the host remove the overlay; from
    // there on only locals are used. The guarded pointer is tested again in case the model went
    // away during that call.
    const QPointer<AppModel> model = m_model;
    const QUuid id = m_theme.id;
    AnimationContext animation(Springs::themeDeletion);
    model->setEditingThemeID(std::nullopt);
    if (model)
        model->deleteTheme(id);
}

// ---- Entrance and exit ----

double ThemeEditorOverlay::presentation() const
{
    return m_presentation->value();
}

void ThemeEditorOverlay::playEntrance()
{
    // Starts from 0 only when at rest. Called during an exit that has reached 0.4, it turns round
    // and goes from 0.4 back to 1 without a jump.
    if (!m_presentation->isAnimating() && !m_leaving)
        m_presentation->jumpTo(0);
    m_leaving = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (!m_motion) {
        m_motion = makeMotion();
        m_card->setGraphicsEffect(m_motion); // the card owns it
    }
    m_presentation->animateTo(1, Springs::editing);
}

void ThemeEditorOverlay::playExit()
{
    // A repeated call must not start a second exit, as the host would then hear exitFinished()
    // twice.
    if (m_leaving)
        return;
    m_leaving = true;
    // Nothing may be typed into or clicked in an editor on its way out.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The attribute above stops the mouse only; the field may still hold the keyboard.
    m_nameField->setReadOnly(true);
    if (!isVisible()) {
        // A hidden overlay takes no frames: it is gone at once.
        {
            // The jump may itself report a finish. The flag makes motionFinished() ignore it, so
            // the exit is announced once, below. The inner block ends before the signal because
            // restoring the flag writes to a member, and a receiver may delete the overlay.
            const QScopedValueRollback unseen(m_leavingUnseen, true);
            m_presentation->jumpTo(0);
        }
        emit exitFinished();
        return;
    }
    // A finished entrance has dropped its effect, so a new one is made; an exit that interrupts
    // the entrance keeps the one in use.
    if (!m_motion) {
        m_motion = makeMotion();
        m_card->setGraphicsEffect(m_motion);
    }
    m_presentation->animateTo(0, Springs::editing);
}

// Runs when the animated value comes to rest. After an exit the signal is the last thing done,
// since the host may delete the overlay in response. A rest at 0 without an exit, as before an
// entrance, changes nothing.
void ThemeEditorOverlay::motionFinished()
{
    if (m_leavingUnseen)
        return;
    if (m_leaving) {
        update();
        emit exitFinished();
        return;
    }
    if (m_presentation->target() >= 1) {
        // At rest the card paints itself again.
        m_card->setGraphicsEffect(nullptr);
        update();
    }
}

// ---- Events ----

void ThemeEditorOverlay::resizeEvent(QResizeEvent*)
{
    placeCard();
    // The blurred picture is made for one exact size. It is only marked stale here and made again
    // at the next paint.
    rebuildBackdrop();
}

void ThemeEditorOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeCard();
    // Done for the first showing only; hiding and showing the overlay again keeps the text typed
    // so far.
    if (!m_nameTaken) {
        // On appearing the field holds the theme's current name and the keyboard.
        m_nameTaken = true;
        m_nameField->setText(m_theme.name);
        m_nameField->setFocus(Qt::OtherFocusReason);
        m_nameField->selectAll();
    }
}

void ThemeEditorOverlay::mousePressEvent(QMouseEvent* event)
{
    // Everything that reaches the overlay itself lies outside the card: the dimmed backdrop.
    m_pressedOnBackdrop = event->button() == Qt::LeftButton && !cardRect().contains(event->position());
    // Accepted for any button, so that no press goes on to the panel behind.
    event->accept();
}

void ThemeEditorOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool click = m_pressedOnBackdrop && event->button() == Qt::LeftButton;
    // Cleared before commit(), which comes last because the host may take the overlay away during
    // it.
    m_pressedOnBackdrop = false;
    if (click)
        commit();
}

// Gets the keys that the focused child did not use, for example with the focus on a button; the
// name field's Return and Escape are caught earlier in eventFilter().
void ThemeEditorOverlay::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Done is the default action.
        commit();
        return;
    case Qt::Key_Escape:
        cancel();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

bool ThemeEditorOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nameField && event->type() == QEvent::KeyPress) {
        // Handled here and swallowed, so a key that closes the editor acts once.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    // Other keys go on to the field as ordinary typing.
    return QWidget::eventFilter(watched, event);
}

void ThemeEditorOverlay::wheelEvent(QWheelEvent* event)
{
    // The content behind is a picture: nothing under the editor scrolls.
    event->accept();
}
