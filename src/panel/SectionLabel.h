#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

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
