#include "panel/SettingsForm.h"

#include "kit/Palette.h"

namespace SettingsForm {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor plateColor(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    // A pale plate on a grey window in light; a lifted plate on a dark window in dark.
    return isDark(palette) ? window.lighter(125) : palette.color(QPalette::Base);
}

QColor hairlineColor(const QPalette& palette)
{
    return Palette::withAlpha(palette.color(QPalette::WindowText), isDark(palette) ? 0.12 : 0.09);
}

QColor secondaryTextColor(const QPalette& palette)
{
    return Palette::withAlpha(palette.color(QPalette::WindowText), isDark(palette) ? 0.58 : 0.55);
}

} // namespace SettingsForm
