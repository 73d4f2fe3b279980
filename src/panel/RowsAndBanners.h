#pragma once

#include "insights/FolderDiscovery.h"
#include "library/FolderItem.h"
#include "library/Theme.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppModel;
class LayoutGlide;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class PanelButton;
struct SortReport;

// The card behind the two banners: a faint plate with a hairline in the intelligence colours.
class BannerCard : public QWidget {
    Q_OBJECT
public:
    BannerCard(qreal strokeOpacity, QWidget* parent = nullptr);

    static constexpr qreal kRadius = 18;

    // A banner comes in from the top edge, fading in, and leaves the same way, on the spring of
    // the change (or the banners' own). For the panel, which shows and hides the banners.
    static void enterFromTop(QWidget* banner);
    static void leaveToTop(QWidget* banner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_strokeOpacity;
};

// The "sparkles" symbol filled with the intelligence colours.
class GradientSymbol : public QWidget {
    Q_OBJECT
public:
    GradientSymbol(const QString& symbol, qreal pixels, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_pixels;
};

// What the last sort changed, with Undo and Keep. Shows nothing while the sort can no longer
// be undone.
class SortUndoBanner : public BannerCard {
    Q_OBJECT
public:
    explicit SortUndoBanner(AppModel* model, QWidget* parent = nullptr);

    // "3 folders moved · new: A, B · removed: X", or "Everything was already in its place.".
    static QString reportText(const SortReport& report, const QList<Theme>& themes);
    static QString noteText(const SortReport& report);

    QString shownText() const;
    QString shownNote() const;
    PanelButton* undoButton() const { return m_undo; }
    PanelButton* keepButton() const { return m_keep; }

    void undo();
    void keep();

private:
    void refresh();

    AppModel* m_model;
    QLabel* m_text;
    QLabel* m_note;
    PanelButton* m_undo;
    PanelButton* m_keep;
};

// A clearer name proposed for one folder.
class AliasSuggestionBanner : public BannerCard {
    Q_OBJECT
public:
    AliasSuggestionBanner(AppModel* model, const FolderItem& folder, const QString& name, QWidget* parent = nullptr);

    // "Rename “<name on disk>” to “<name>”?"
    static QString question(const FolderItem& folder, const QString& name);

    QString shownText() const;
    PanelButton* notNowButton() const { return m_notNow; }
    PanelButton* renameButton() const { return m_rename; }

    void notNow();
    void rename();

private:
    AppModel* m_model;
    QLabel* m_text;
    PanelButton* m_notNow;
    PanelButton* m_rename;
};

// The panel's small section title: an upper-cased caption after a symbol.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    SectionLabel(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont captionFont() const;
    QString m_title;
    QString m_symbol;
};

// Folders suggested from recent use, each offered with Add and Not interested.
class SuggestionsRow : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionsRow(AppModel* model, QWidget* parent = nullptr);

    class Chip;
    QList<Chip*> chips() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    void add(const FolderDiscovery::Candidate& candidate);
    void dismiss(const FolderDiscovery::Candidate& candidate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    AppModel* m_model;
    QScrollArea* m_scroll;
    QWidget* m_strip;
    QHBoxLayout* m_chips;
    LayoutGlide* m_glide;
};

class SuggestionsRow::Chip : public QWidget {
    Q_OBJECT
public:
    Chip(const FolderDiscovery::Candidate& candidate, const QString& name, const QString& difference,
        QWidget* parent = nullptr);

    const FolderDiscovery::Candidate& candidate() const { return m_candidate; }
    QString name() const { return m_name; }
    QString difference() const { return m_difference; }
    QAbstractButton* addButton() const { return m_add; }
    QAbstractButton* dismissButton() const { return m_dismiss; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont nameFont() const;
    FolderDiscovery::Candidate m_candidate;
    QString m_name;
    QString m_difference;
    QAbstractButton* m_add;
    QAbstractButton* m_dismiss;
};
