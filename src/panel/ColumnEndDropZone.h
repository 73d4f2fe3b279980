#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class AppModel;
class ColumnEndZones;
class PanelButton;
class AnimatedValue;

// The end of a theme column, down to the bottom of the board: where a theme card or a folder
// tile is let go to land in (or become a new theme in) that column. It offers "New Theme" —
// in the emptiest column when nothing is dragged, in every column while folders are dragged —
// and outlines itself in the accent colour while a dragged theme card is over it.
//
// The drop itself is the panel's (PanelDropDelegate): the zone only tells `zones` where it
// is, in the coordinates of the panel root (its space), under a token of its own. It keeps that
// entry up to date while it or anything above it moves (scrolling included), withdraws it while
// hidden and removes it when it goes.
class ColumnEndDropZone : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFiller = 10;
    static constexpr int kThemeDragFiller = 90;
    static constexpr qreal kCornerRadius = 24;

    ColumnEndDropZone(
        AppModel* model, int column, bool offersNewTheme, ColumnEndZones* zones, QWidget* parent = nullptr);
    ~ColumnEndDropZone() override;

    int column() const { return m_column; }
    void setOffersNewTheme(bool offers);
    QUuid token() const { return m_token; }

    // Folders are on their way: a tile of the panel is dragged, or folders from outside.
    bool foldersIncoming() const;
    // A theme card is dragged.
    bool themeDragged() const;
    // The drag is over this zone.
    bool isTargeted() const;
    // Whether "New Theme" shows, by the rules (the button may still be fading out).
    bool showsNewTheme() const;
    PanelButton* button() const { return m_button; }

    // The height the zone needs at least: the button when it shows, and the filler below.
    int minimumHeight() const;

    // Reads the model again: the button, the outline, the height.
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void registerFrame();
    void withdraw();
    void watchAncestors();
    void placeButton();

    QPointer<AppModel> m_model;
    int m_column;
    bool m_offersNewTheme;
    QPointer<ColumnEndZones> m_zones;
    QPointer<QWidget> m_space;
    const QUuid m_token = QUuid::createUuid();
    PanelButton* m_button;
    AnimatedValue* m_buttonOpacity;
    AnimatedValue* m_outline;
    QList<QPointer<QWidget>> m_watched;
    bool m_registered = false;
};
