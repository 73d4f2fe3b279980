#pragma once

#include "insights/FolderDiscovery.h"

#include <QAbstractButton>
#include <QFont>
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
