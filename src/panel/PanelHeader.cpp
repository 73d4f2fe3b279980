/*
 * Builds the panel's top row and keeps it in step with the model. Text typed into the field goes
 * to the model as the query, clicks call the model, and the model's signals come back through
 * syncQuery and refresh, which set the widgets. Two event filters sit on the field: one turns key
 * presses into panel actions, the other reports focus to the model. The glass is painted by the
 * header itself, from cached pictures, so it lies beneath the child widgets. The model may be null
 * or destroyed first, so each use checks it.
 */
#include "panel/PanelHeader.h"

#include "intelligence/FolderIntelligence.h"
#include "kit/Appearance.h"
#include "kit/Glass.h"
#include "kit/PanelButton.h"
#include "kit/SymbolMotion.h"
#include "kit/TypeScale.h"
#include "model/AppUpdater.h"
#include "panel/PanelKeyboard.h"
#include "panel/SearchField.h"
#include "platform/Symbols.h"
#include "tiles/Shadows.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

QColor accent(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}

// The text of a key sequence as this desktop writes it ("Ctrl+,").
QString shortcutText(const QKeySequence& sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace

// ---- The search icon ----

class PanelHeader::SearchIcon : public QWidget {
public:
    // The fixed width keeps the field from shifting when the symbol changes, and mouse events pass
    // through to the capsule beneath.
    explicit SearchIcon(QWidget* parent)
        : QWidget(parent)
    {
        setFixedWidth(20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QString symbol() const { return m_symbol.symbol(); }
    void setSymbol(const QString& symbol)
    {
        if (m_symbol.setSymbol(symbol))
            update();
    }
    // Breathes while the model searches.
    void setPulsing(bool pulsing) { m_symbol.setBreathing(pulsing); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(Appearance::isDarkPalette(palette()) ? 0.6 : 0.55);
        // The painter's opacity multiplies the ink's alpha: at a breath of 0.5 in a dark palette
        // the symbol is drawn at 0.5 × 0.6 = 0.3.
        painter.setOpacity(m_symbol.breath());
        m_symbol.draw(painter, QRectF(rect()), ink, 16);
    }

private:
    SymbolMotion m_symbol { this };
};

// ---- PanelHeader ----

PanelHeader::PanelHeader(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_capsule = new QWidget(this);
    m_capsule->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    m_icon = new SearchIcon(m_capsule);
    // A null model is allowed here: the field then gets no scheduler.
    m_field = new SearchField(model ? model->environment().scheduler : nullptr, m_capsule);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setAccessibleName(tr("Search folders"));
    m_field->setFont(TypeScale::font(m_field->font(), TypeScale::searchField));
    // The palette and the style sheet both clear the field's background, so the capsule glass
    // painted by the header shows through.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_clear = new PanelButton(QString(), PanelButton::Look::Clear, m_capsule);
    m_clear->setSymbol(QStringLiteral("xmark.circle.fill"));
    m_clear->setAccessibleName(tr("Clear search"));
    row->addWidget(m_icon);
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);

    // Round glass buttons: the header draws their glass, they draw their symbols. None takes
    // the keyboard focus: the search field keeps it.
    const auto roundButton = [this](const QString& symbol, const QString& help) {
        auto* button = new PanelButton(QString(), PanelButton::Look::Circle, this);
        button->setSymbol(symbol);
        button->setHelp(help);
        return button;
    };
    m_sort = roundButton(QStringLiteral("sparkles"), tr("Sort folders with on-device AI"));
    m_add = roundButton(QStringLiteral("plus"), tr("Add folders…"));
    // The help text starts empty because refresh sets it, along with the symbol, from the pinned
    // state.
    m_pin = roundButton(QStringLiteral("pin"), QString());
    m_settings = roundButton(QStringLiteral("gearshape"), tr("Settings, updates, quit"));
    m_settings->setMenu([this](QMenu& menu) { fillSettingsMenu(menu); });

    auto* layout = new QHBoxLayout(this);
    // Room for the glass shapes' soft shadows, which the header paints.
    layout->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_capsule, 1);
    layout->addWidget(m_sort);
    layout->addWidget(m_add);
    layout->addWidget(m_pin);
    layout->addWidget(m_settings);
    m_capsule->setFixedHeight(kHeight);

    m_keyboard = new PanelKeyboard(model, this);
    // Qt runs the filter installed last first, so the header's own filter sees an event before the
    // keyboard does. It must let every event through, or the keyboard would miss key presses.
    m_field->installEventFilter(m_keyboard);
    // After the keyboard, so the mirror sees the focus events the field gets.
    m_field->installEventFilter(this);

    // The buttons' glass is painted by the header, so a change of a button's look has to repaint
    // the header and not just the button.
    for (PanelButton* button : { m_sort, m_add, m_pin, m_settings })
        connect(button, &PanelButton::lookChanged, this, [this] { update(); });

    // Only the model's query is cleared here; the field empties when queryChanged brings the new
    // query back through syncQuery.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setQuery(QString());
    });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_model)
            m_model->setQuery(text);
    });
    connect(m_sort, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->sortController().sortAll();
    });
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->chooseFoldersToAdd(std::nullopt);
    });
    connect(m_pin, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setIsPinnedOpen(!m_model->isPinnedOpen());
    });

    // Each of these signals changes something that refresh or syncQuery reads. A new model value
    // used in either needs its own connection here, or the header would show it late.
    if (model) {
        connect(&model->search(), &SearchState::queryChanged, this, &PanelHeader::syncQuery);
        connect(&model->search(), &SearchState::isIntelligenceSearchingChanged, this, &PanelHeader::refresh);
        connect(&model->sorting(), &SortState::isSortingChanged, this, &PanelHeader::refresh);
        connect(model, &AppModel::isPinnedOpenChanged, this, &PanelHeader::refresh);
        connect(&model->store(), &FolderStore::foldersChanged, this, &PanelHeader::refresh);
        connect(&model->intelligence(), &FolderIntelligence::statusChanged, this, &PanelHeader::refresh);
        // Focus is taken only when the panel becomes visible; the same signal on hiding is
        // ignored.
        connect(model, &AppModel::isPanelVisibleChanged, this, [this] {
            if (m_model && m_model->isPanelVisible())
                takeFocus();
        });
        connect(&model->search(), &SearchState::searchFocusRequestChanged, this, &PanelHeader::takeFocus);
        // Until the header first reports, the field counts as not focused.
        model->search().setIsSearchFocused(false);
    }
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // The signals report changes only, so the state the model already has is read once by hand.
    syncQuery();
    // Without a model syncQuery returns early, so this call is what sets the clear button's state
    // in that case.
    m_clear->setShown(model && !model->search().query().isEmpty(), false);
    refresh();
}

// The child widgets and the keyboard have Qt parents, which delete them, so nothing is freed by
// hand.
PanelHeader::~PanelHeader() = default;

QSize PanelHeader::sizeHint() const
{
    // The height is 44 for the capsule plus 8 of shadow room above and below, 60 in all.
    return { 640, kHeight + 2 * kShadowRoom };
}

QSize PanelHeader::minimumSizeHint() const
{
    // Four buttons with the gap before each take 4 × (44 + 10) = 216; with 160 for the capsule and
    // 16 for the side margins the least width is 392.
    return { 4 * (kButtonSize + kSpacing) + 160 + 2 * kShadowRoom, kHeight + 2 * kShadowRoom };
}

QString PanelHeader::searchPrompt() const
{
    if (m_model && m_model->intelligence().status() == FolderIntelligence::Status::Ready)
        return tr("Search or describe a folder…");
    return tr("Search folders…");
}

QString PanelHeader::searchSymbol() const
{
    return m_model && m_model->search().isIntelligenceSearching() ? QStringLiteral("sparkles")
                                                                  : QStringLiteral("magnifyingglass");
}

void PanelHeader::fillSettingsMenu(QMenu& menu) const
{
    // Shortcuts are shown after a tab, as text only: the search field handles the keys, and a
    // live shortcut would run them a second time.
    QAction* settings
        = menu.addAction(tr("Settings…") + QLatin1Char('\t') + shortcutText(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    // The lambda holds a guarded pointer, which turns null if the model is destroyed while the
    // menu is open. Using the header as context also drops the connection when the header goes.
    connect(settings, &QAction::triggered, this, [model = m_model] {
        if (model)
            model->openSettingsWindow();
    });
    // A build without an update feed offers no check.
    if (m_model && m_model->updater().hasFeed()) {
        // A pending version changes only the label: both forms of the item call checkForUpdates.
        // The version is read when the menu is filled.
        const std::optional<QString> pending = m_model->updater().pendingVersion();
        QAction* update
            = menu.addAction(pending ? tr("Install Version %1…").arg(*pending) : tr("Check for Updates…"));
        connect(update, &QAction::triggered, this, [model = m_model] {
            if (model)
                model->checkForUpdates();
        });
    }
    menu.addSeparator();
    QAction* quit
        = menu.addAction(tr("Quit Cubbyhold") + QLatin1Char('\t') + shortcutText(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // Runs the same callback as Ctrl+Q does in the keyboard, looked up at the click, so both ways
    // of quitting stay alike.
    connect(quit, &QAction::triggered, this, [keyboard = QPointer<PanelKeyboard>(m_keyboard)] {
        if (keyboard && keyboard->quit)
            keyboard->quit();
    });
}

// Sets everything that depends on the model except the query, always from its present state, so it
// can be called at any time and in any order.
void PanelHeader::refresh()
{
    if (!m_model)
        return;
    m_field->setPlaceholderText(searchPrompt());
    m_icon->setSymbol(searchSymbol());
    m_icon->setPulsing(m_model->search().isIntelligenceSearching());

    m_sort->setBusy(m_model->sorting().isSorting());
    // Sorting needs at least one folder, and the button stays disabled during a sort so that a
    // second one cannot be started from it.
    m_sort->setEnabled(!m_model->store().folders().isEmpty() && !m_model->sorting().isSorting());
    const bool pinned = m_model->isPinnedOpen();
    m_pin->setSymbol(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
    m_pin->setHelp(pinned ? tr("Let the panel close")
                          : tr("Keep the panel open, to drag files from the file manager onto your folders"));
    m_pin->setOn(pinned);
}

void PanelHeader::syncQuery()
{
    if (!m_model)
        return;
    const QString& query = m_model->search().query();
    // The comparison ends the loop between field and model: typing sets the query, which calls
    // this again with equal text. Without it setText would run after each keystroke and move the
    // cursor to the end, even when editing in the middle.
    if (m_field->text() != query)
        m_field->setText(query);
    m_clear->setShown(!query.isEmpty(), isVisible());
}

void PanelHeader::takeFocus()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

void PanelHeader::mirrorFocus()
{
    if (m_model)
        m_model->search().setIsSearchFocused(m_field->hasFocus());
}

// The first show needs its own step, because the model may have been visible before this header
// was connected and would then send no change. Later shows rely on isPanelVisibleChanged.
void PanelHeader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_model && m_model->isPanelVisible())
        takeFocus();
    // Reports the focus even if taking it sent no focus event, so the model does not keep the
    // false set in the constructor.
    mirrorFocus();
}

bool PanelHeader::eventFilter(QObject* watched, QEvent* event)
{
    // Qt moves the focus before it sends these events, so hasFocus already gives the new state for
    // both.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        mirrorFocus();
    return QWidget::eventFilter(watched, event);
}

void PanelHeader::changeEvent(QEvent* event)
{
    // The glass depends on the palette's darkness and highlight colour. Both are part of the
    // picture's key, so a repaint is enough and no cache has to be emptied.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

QRect PanelHeader::capsuleRect() const
{
    // The capsule is a direct child, so its geometry is already in the header's coordinates.
    return m_capsule->geometry();
}

void PanelHeader::paintGlass(QPainter& painter, const QRect& rect, bool on, CachedPicture& picture)
{
    const bool dark = Appearance::isDarkPalette(palette());
    const QColor tint = accent(this);
    // The glass with room for its shadow around it.
    const ShadowStyle shadow { QColor(0, 0, 0, dark ? 70 : 28), 10, QPointF(0, 2) };
    // Rounded up with 2 pixels to spare, so the shadow's soft edge is not cut off at the border of
    // the picture.
    const int margin = int(std::ceil(Shadows::margin(shadow))) + 2;
    const QSizeF size(rect.width() + 2 * margin, rect.height() + 2 * margin);
    // Everything the drawing depends on must be in the size, the pixel ratio or this hash; an
    // input left out would leave an outdated picture on screen. The position is not included, so
    // moving a shape redraws nothing.
    const QPixmap& pixmap
        = picture.picture(size, devicePixelRatioF(), qHashMulti(0, dark, on, tint.rgba()), [&](QPainter& p) {
              p.setRenderHint(QPainter::Antialiasing);
              const QRectF shape(margin, margin, rect.width(), rect.height());
              Shadows::drawRoundedRect(p, shape, shape.height() / 2.0, shadow);
              Glass::raised(dark, on, tint).paint(p, shape);
          });
    // Centres the picture on the shape using the size it really has. With a margin of 12, a 44
    // wide button at x = 400 has a 68 wide picture, drawn at 400 − (68 − 44) / 2 = 388.
    const QSizeF logical = pixmap.deviceIndependentSize();
    const QPointF origin(
        rect.x() - (logical.width() - rect.width()) / 2.0, rect.y() - (logical.height() - rect.height()) / 2.0);
    painter.drawPixmap(origin, pixmap);
}

void PanelHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlass(painter, capsuleRect(), false, m_capsuleGlass);
    // The order matches m_buttonGlass, so each button keeps its own cached picture, and switching
    // the pin on does not disturb the others.
    const std::array<PanelButton*, 4> buttons { m_sort, m_add, m_pin, m_settings };
    for (size_t i = 0; i < buttons.size(); ++i)
        paintGlass(painter, buttons[i]->geometry(), buttons[i]->isOn(), m_buttonGlass[i]);
}
