#pragma once

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

// Tests that measure text use the font the screenshots use, so widths are the same everywhere.
inline QFont pinnedFont(int pixelSize = 13)
{
    QFont font(QFontDatabase::families().contains(QStringLiteral("Inter")) ? QStringLiteral("Inter")
                                                                         : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

inline void pinApplicationFont()
{
    QApplication::setFont(pinnedFont());
}
