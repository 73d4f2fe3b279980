#pragma once

#include "library/FolderLocation.h"

#include <QWidget>

// Where a folder lives, on one line in the secondary colour: the symbol of its place (home,
// iCloud Drive, a disk, the computer) and the longest location text that fits — the path label
// ("Documents › Work"), else the parent folder's name, else that name truncated in the middle.
class LocationLabel : public QWidget {
    Q_OBJECT
public:
    explicit LocationLabel(QWidget* parent = nullptr);
    LocationLabel(const FolderLocation& location, qreal size, QWidget* parent = nullptr);

    FolderLocation location() const { return m_location; }
    void setLocation(const FolderLocation& location);

    static QString symbolName(FolderLocation::Place place);
    // The text shown when `textWidth` logical pixels are left for it after the symbol.
    static QString fittedText(const FolderLocation& location, const QFont& font, qreal textWidth);
    static constexpr qreal kSpacing = 3;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont textFont() const;
    qreal symbolWidth() const;

    FolderLocation m_location;
    qreal m_size = 10;
};
