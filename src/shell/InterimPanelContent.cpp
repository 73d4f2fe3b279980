/*
 * Shows a search field above a scrolling set of theme cards and opens a folder when its row is
 * clicked. Cards keeps its own laid-out copy of the store's themes and folders; relayout()
 * rebuilds it on store changes and on resize, while painting and hit testing read only that copy.
 * Search text runs both ways between the field and the model, and an event filter reports the
 * field's focus to the model.
 */
#include "shell/InterimPanelContent.h"

#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "platform/Symbols.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The themes in their columns' order, each as a card listing its folders.
class Cards : public QWidget {
public:
    explicit Cards(AppModel& model)
        : m_model(&model)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        connect(&model.store(), &FolderStore::foldersChanged, this, [this] { relayout(); });
        connect(&model.store(), &FolderStore::themesChanged, this, [this] { relayout(); });
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor text = palette().color(QPalette::WindowText);
        QColor card = text;
        // A faint tint of the text colour, so the cards follow light and dark palettes alike.
        card.setAlphaF(0.06);
        QFont title = font();
        title.setPixelSize(13);
        title.setWeight(QFont::DemiBold);
        QFont row = font();
        row.setPixelSize(13);
        for (const Card& c : m_cards) {
            QPainterPath path;
            path.addRoundedRect(c.frame, 16, 16);
            p.fillPath(path, card);
            Symbols::draw(p, QRectF(c.frame.left() + 14, c.frame.top() + 12, 18, 18), c.symbol, text, 15);
            p.setFont(title);
            p.setPen(text);
            p.drawText(QRectF(c.frame.left() + 38, c.frame.top() + 10, c.frame.width() - 50, 22),
                Qt::AlignLeft | Qt::AlignVCenter, c.title);
            p.setFont(row);
            for (const Row& r : c.rows) {
                Symbols::draw(p, QRectF(r.frame.left(), r.frame.top() + 2, 18, 18), QStringLiteral("folder.fill"),
                    QColor(10, 132, 255), 14);
                p.drawText(r.frame.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    p.fontMetrics().elidedText(r.name, Qt::ElideMiddle, int(r.frame.width()) - 24));
            }
        }
        if (m_cards.isEmpty()) {
            p.setPen(text);
            p.drawText(rect(), Qt::AlignCenter, tr("No folders yet"));
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Row frames and the event position are both in this widget's coordinates, so scrolling
        // needs no correction. A release on a title or between rows matches nothing.
        for (const Card& c : m_cards)
            for (const Row& r : c.rows)
                if (r.frame.contains(event->position()) && m_model)
                    m_model->open(r.id, AppModel::openMode(event->modifiers()));
    }

private:
    struct Row {
        QUuid id;
        QString name;
        QRectF frame;
    };
    struct Card {
        QString title;
        QString symbol;
        QRectF frame;
        QList<Row> rows;
    };

    // Rebuilds all cards from the model. Rows must be collected before a card's height is known,
    // and the height before the next card in that column can be placed.
    void relayout()
    {
        if (!m_model)
            return;
        m_cards.clear();
        // At least one column, which also keeps the division below from hitting zero. A width of
        // 600 gives 2 columns of (600 - 42) / 2 = 279 each.
        const int columns = std::max(1, width() / 280);
        const qreal gap = 14;
        const qreal cardWidth = (width() - gap * (columns + 1)) / columns;
        // The y at which the next card of each column starts.
        QList<qreal> bottoms(columns, gap);
        const QList<QList<Theme>> themeColumns = m_model->themeColumns();
        QSet<QUuid> known;
        for (const Theme& theme : m_model->store().themes())
            known.insert(theme.id);
        // A folder without a theme, or whose theme is no longer in the store, is listed under the
        // inbox.
        auto themeOf = [&known](const FolderItem& folder) {
            return folder.themeID && known.contains(*folder.themeID) ? *folder.themeID : Theme::inboxID();
        };
        int next = 0;
        for (const QList<Theme>& column : themeColumns) {
            for (const Theme& theme : column) {
                Card card { theme.name, theme.symbol, {}, {} };
                for (const FolderItem& folder : m_model->store().folders())
                    if (themeOf(folder) == theme.id)
                        card.rows.append({ folder.id, folder.displayName(), {} });
                // Cards are dealt out in turn, whatever model column they came from: with 2
                // columns the third card lands below the first.
                const int at = next++ % columns;
                // Three rows give 42 + 72 + 10 = 124; the last row ends at 110, which leaves 14
                // below it. A theme without folders still gets a card, 52 high.
                const qreal height = 42 + card.rows.size() * 24 + 10;
                card.frame = QRectF(gap + at * (cardWidth + gap), bottoms[at], cardWidth, height);
                for (int i = 0; i < card.rows.size(); ++i)
                    card.rows[i].frame = QRectF(card.frame.left() + 16, card.frame.top() + 40 + i * 24,
                        card.frame.width() - 32, 22);
                bottoms[at] += height + gap;
                m_cards.append(card);
            }
        }
        // The longest column, its closing gap included, sets the height from which the scroll area
        // starts to scroll.
        setMinimumHeight(int(*std::max_element(bottoms.begin(), bottoms.end())));
        update();
    }

    // Becomes null when the model is destroyed, hence the checks before each use.
    QPointer<AppModel> m_model;
    QList<Card> m_cards;
};

} // namespace

InterimPanelContent::InterimPanelContent(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 12);
    layout->setSpacing(10);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(tr("Search folders"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, &model, &AppModel::setQuery);
    // The comparison ends the round trip of a typed change, and spares the field a setText() that
    // would move the cursor to the end.
    connect(&model, &AppModel::queryChanged, m_search, [this] {
        if (m_model && m_search->text() != m_model->query())
            m_search->setText(m_model->query());
    });
    connect(&model, &AppModel::searchFocusRequestChanged, m_search, [this] { m_search->setFocus(); });
    layout->addWidget(m_search);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the cards follow the viewport's width, which triggers their relayout.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(new Cards(model));
    // Has to follow setWidget(), which turns background filling on.
    scroll->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    setFocusProxy(m_search);
}

bool InterimPanelContent::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event goes on to the field, which still handles its own focus change.
    if (watched == m_search && m_model) {
        if (event->type() == QEvent::FocusIn)
            m_model->setIsSearchFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_model->setIsSearchFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}
