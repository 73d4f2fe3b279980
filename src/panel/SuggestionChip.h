/*
 * Holds one suggestion together with its two buttons. The data is set once in the constructor; the
 * row reads it back to decide whether the chip can stay, and connects the buttons itself.
 */
#pragma once

#include "insights/FolderDiscovery.h"
#include "panel/SuggestionsRow.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

// A suggested folder: its glyph, name and what tells it apart, with Add and Not interested.
class SuggestionsRow::Chip : public QWidget {
    Q_OBJECT
public:
    Chip(const FolderDiscovery::Candidate& candidate, const QString& name, const QString& difference,
        QWidget* parent = nullptr);

    const FolderDiscovery::Candidate& candidate() const { return m_candidate; }
    QString name() const { return m_name; }
    // Empty when there is no pill to draw; it then takes no width either.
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
