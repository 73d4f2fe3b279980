#pragma once

#include "library/Theme.h"
#include "panel/BannerCard.h"

#include <QList>
#include <QString>

class AppModel;
class PanelButton;
class QLabel;
struct SortReport;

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
