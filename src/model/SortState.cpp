/*
 * Compares two sort reports field by field, taking the earlier arrangement by its folder and theme
 * lists.
 */
#include "model/SortState.h"

bool SortReport::operator==(const SortReport& other) const
{
    return before.folders() == other.before.folders() && before.themes() == other.before.themes()
        && version == other.version && movedFrom == other.movedFrom && newThemeIDs == other.newThemeIDs
        && removedThemeNames == other.removedThemeNames;
}
