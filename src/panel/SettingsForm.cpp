#include "panel/SettingsForm.h"

#include "kit/Appearance.h"
#include "kit/Palette.h"

namespace SettingsForm {

QColor plateColor(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    // A pale plate on a grey window in light; a lifted plate on a dark window in dark.
    return Appearance::isDarkPalette(palette) ? window.lighter(125) : palette.color(QPalette::Base);
}

QColor hairlineColor(const QPalette& palette)
{
    return Palette::withAlpha(palette.color(QPalette::WindowText), Appearance::isDarkPalette(palette) ? 0.12 : 0.09);
}

QColor secondaryTextColor(const QPalette& palette)
{
    // Small print still to be read: 4.5:1 or more on the window, light or dark.
    return Palette::withAlpha(palette.color(QPalette::WindowText), 0.72);
}

} // namespace SettingsForm
