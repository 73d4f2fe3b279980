/*
 * Offers suggested folders in a strip of chips built from the model; the chips live in the layout
 * alone, with no second list to keep in step.
 */
#pragma once

#include "insights/FolderDiscovery.h"

#include <QList>
#include <QString>
#include <QWidget>

class AppModel;
class LayoutGlide;
class QHBoxLayout;
class QScrollArea;

// Folders suggested from recent use, each offered with Add and Not interested.
class SuggestionsRow : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionsRow(AppModel* model, QWidget* parent = nullptr);

    class Chip;
    // Read from the layout on each call, in the order shown.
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
