#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class AppModel;
class AnimatedValue;

// The one-line bar at the bottom of the panel: a hint about the folder being dealt with (the
// spread one, else the hovered one, else the selected one, else none) with its name, where it
// lives, what it holds and the keys and clicks that act on it, in the widest form that fits;
// and, while an update waits, a badge that starts it. It holds no state of its own.
class PanelFooter : public QWidget {
    Q_OBJECT
public:
    // Which row the bar shows.
    enum class RowKind { Spread, Hover, Selection, Idle };

    // One piece of a row: a run of text, a symbol, a key cap or a coloured dot.
    struct Run {
        enum class Kind { Text, Symbol, Cap, Dot };
        enum class Ink { Tertiary, Secondary, Orange, Red, Kind };
        enum class Face { Bar, Name, Cap, Strong };
        Kind kind = Kind::Text;
        QString text; // the text, the key text or the symbol's name
        Ink ink = Ink::Tertiary;
        Face face = Face::Bar;
        QColor color; // for Ink::Kind dots
        qreal gapBefore = 0; // room before the run inside its item
    };
    // One item of a row (a name, a location, the contents, a key hint, a plain text).
    struct Item {
        enum class Role { Name, Location, Contents, KeyHint, Text };
        Role role = Role::Text;
        QList<Run> runs;
        QString key; // key hints: the key text
        QString label; // key hints: the label; texts: the text
    };
    using Variant = QList<Item>;

    struct Row {
        RowKind kind = RowKind::Idle;
        std::optional<QUuid> id;
        QList<Variant> variants; // widest first; the idle row has one
    };

    explicit PanelFooter(AppModel* model, QWidget* parent = nullptr);

    // The row for the model's present state, with every width variant.
    static Row row(const AppModel& model);
    // The width of a variant with the fonts of `base`.
    static qreal width(const Variant& variant, const QFont& base);
    // The first variant that fits `available`, the last when none does.
    static int chooseVariant(const Row& row, const QFont& base, qreal available);

    // The colour of the hints and key caps: the tertiary text, made opaque enough to read at
    // 4.5:1 over whatever lies behind the bar (the glass, washed by the aurora in any tint).
    static QColor hintInk();

    // A name of 29 characters or more: its first 26 and "…".
    static QString cutName(const QString& name);
    // A location text of 41 characters or more: "…" and its last 38.
    static QString cutLocation(const QString& text);

    RowKind shownRow() const { return m_row.kind; }
    int shownVariant() const { return m_variant; }
    // The room the hint row has at the bar's present width.
    qreal hintRoom() const;
    QAbstractButton* updateBadge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal kItemSpacing = 12;
    static constexpr qreal kBarSpacing = 14;
    static constexpr qreal kMinimumSpacer = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh(bool animated);
    void placeBadge();
    static void paintVariant(
        QPainter& painter, const Variant& variant, const QFont& base, qreal x, qreal centreY, qreal maxWidth);

    AppModel* m_model;
    Row m_row;
    int m_variant = 0;
    Row m_previous; // fading out
    int m_previousVariant = 0;
    AnimatedValue* m_fade; // the new row's opacity
    QAbstractButton* m_badge;
};
