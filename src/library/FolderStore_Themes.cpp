// Theme lookups, theme changes and the placement of theme cards in columns.

#include "library/FolderStore.h"

#include "platform/TextFold.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

// A linear scan in stored order, which need not be display order. The result is a position in
// m_themes and holds only until that list changes; -1 covers an unknown id and also the inbox,
// which is never stored.
qsizetype FolderStore::themeIndex(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_themes.size(); ++i) {
        if (m_themes.at(i).id == id)
            return i;
    }
    return -1;
}

// The inbox is answered before the lookup because it is built on demand and has no entry in
// m_themes. An absent id gives no theme, not the inbox, so a caller with an unsorted folder must
// make that step itself.
std::optional<Theme> FolderStore::theme(const std::optional<QUuid>& id) const
{
    if (!id)
        return std::nullopt;
    if (*id == Theme::inboxID())
        return Theme::inbox();
    const qsizetype index = themeIndex(*id);
    if (index < 0)
        return std::nullopt;
    return m_themes.at(index);
}

namespace {

// Names that differ only in case, diacritics or their Unicode spelling are one name.
QString themeNameKey(const QString& name)
{
    return TextFold::foldComposed(name, TextFold::CaseAndDiacritics);
}

} // namespace

// Both sides are folded before comparing, and the first match in stored order wins. The inbox is
// not searched, so its title does not count as a taken name.
std::optional<Theme> FolderStore::theme(const QString& named) const
{
    const QString key = themeNameKey(named);
    for (const Theme& theme : m_themes) {
        if (themeNameKey(theme.name) == key)
            return theme;
    }
    return std::nullopt;
}

// The skipped value is a position in m_themes, not in the sorted list. The move methods use this
// to lift one theme out before putting it back elsewhere.
QList<Theme> FolderStore::sortedThemesExcept(qsizetype skipped) const
{
    QList<Theme> list;
    for (qsizetype index : sortedThemeIndexes()) {
        if (index != skipped)
            list.append(m_themes.at(index));
    }
    return list;
}

// Sorts positions instead of copies, so that placeThemesInColumns can write back through them. The
// sort must stay stable: themes with equal order keep their stored sequence, which nextThemeOrder
// relies on when it cannot count any higher.
QList<qsizetype> FolderStore::sortedThemeIndexes() const
{
    QList<qsizetype> indexes(m_themes.size());
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    std::stable_sort(indexes.begin(), indexes.end(),
        [this](qsizetype a, qsizetype b) { return m_themes.at(a).order < m_themes.at(b).order; });
    return indexes;
}

QList<Theme> FolderStore::sortedThemes() const
{
    QList<Theme> result;
    result.reserve(m_themes.size());
    for (qsizetype index : sortedThemeIndexes())
        result.append(m_themes.at(index));
    return result;
}

// With three columns a stored 5 is read as 2 and a stored -1 as 0. A column count of zero still
// yields column 0, so the bounds given to std::clamp never cross.
qint64 FolderStore::clampedColumn(qint64 column) const
{
    // A hand-edited file may hold a negative column, and a shrunk board leaves columns
    // past the last one: both are read as the nearest column that exists.
    const qint64 last = std::max<qint64>(m_columnCount - 1, 0);
    return std::clamp<qint64>(column, 0, last);
}

QList<Theme> FolderStore::themes(qint64 inColumn) const
{
    QList<Theme> result;
    for (qsizetype index : sortedThemeIndexes()) {
        const Theme& theme = m_themes.at(index);
        // A theme not yet placed is shown in column 0. The stored value is left alone, so a theme
        // from column 5 returns there once the board is wide enough again.
        if (clampedColumn(theme.column.value_or(0)) == inColumn)
            result.append(theme);
    }
    return result;
}

// Estimates the height of each column in rows and returns the index of the lowest. Themes without
// a column add nothing, so placing several in a row takes a fresh call after each one.
qint64 FolderStore::emptiestColumn(bool countingInbox) const
{
    const qint64 n = std::max<qint64>(m_columnCount, 1);
    std::vector<double> heights(size_t(n), 0.0);
    // A card is about one row per three folders plus its title.
    const auto cardHeight = [](qsizetype folderCount) { return std::ceil(double(folderCount) / 3.0) + 1.5; };
    for (const Theme& theme : m_themes) {
        if (!theme.column)
            continue;
        heights[size_t(clampedColumn(*theme.column))] += cardHeight(folders(theme.id).size());
    }
    if (countingInbox) {
        // The inbox card sits at the end of the last column while it holds folders.
        const qsizetype unsorted = unsortedFolders().size();
        if (unsorted > 0)
            heights[size_t(n - 1)] += cardHeight(unsorted);
    }
    qint64 best = 0;
    for (qint64 column = 1; column < n; ++column) {
        // The strict comparison leaves ties to the leftmost column, so an empty board gives column
        // 0.
        if (heights[size_t(column)] < heights[size_t(best)])
            best = column;
    }
    return best;
}

qint64 FolderStore::nextThemeOrder() const
{
    if (m_themes.isEmpty())
        return 0;
    // Starting from the smallest value rather than zero keeps negative orders correct: if the
    // largest is -5, the next is -4.
    qint64 largest = std::numeric_limits<qint64>::min();
    for (const Theme& theme : m_themes)
        largest = std::max(largest, theme.order);
    // A hand-edited file may hold the largest order there is: the new theme then shares
    // it and, appended last, still sorts after it.
    if (largest == std::numeric_limits<qint64>::max())
        return largest;
    return largest + 1;
}

// Names are unique under folding: if one is taken, the existing theme is returned unchanged and
// the other arguments are ignored. Otherwise the new theme goes last in the order, in the given
// column after clamping or in the emptiest one.
Theme FolderStore::addTheme(
    const QString& name, const QString& symbol, ThemeTint tint, bool isLocked, const std::optional<qint64>& column)
{
    if (const std::optional<Theme> existing = theme(name))
        return *existing;

    Theme created;
    created.id = QUuid::createUuid();
    created.name = name;
    created.symbol = symbol;
    created.tint = tint;
    created.order = nextThemeOrder();
    created.isLocked = isLocked;
    created.column = column ? clampedColumn(*column) : emptiestColumn(false);
    created.isPlaceholder = false;

    QList<Theme> themes = m_themes;
    themes.append(created);
    setThemes(themes);
    scheduleSave();
    return created;
}

Theme FolderStore::addNewTheme(const std::optional<qint64>& column)
{
    const QString base = tr("New Theme");
    QString name = base;
    // The name must be free before addTheme is called, or that would hand back the existing theme
    // instead of making one. With "New Theme" and "New Theme 2" taken, the loop stops at "New
    // Theme 3".
    for (qint64 number = 2; theme(name); ++number)
        name = base + QLatin1Char(' ') + QString::number(number);

    QList<ThemeTint> unused;
    QList<ThemeTint> all;
    for (ThemeTint tint : ThemeTints::allCases()) {
        if (tint == ThemeTint::Graphite)
            continue; // the inbox's colour
        all.append(tint);
        const bool used = std::any_of(
            m_themes.cbegin(), m_themes.cend(), [tint](const Theme& theme) { return theme.tint == tint; });
        if (!used)
            unused.append(tint);
    }
    // Colours not in use come first; once every one is taken, all are candidates again. The list
    // is never empty, which the random pick needs, since its upper bound is exclusive.
    const QList<ThemeTint>& candidates = unused.isEmpty() ? all : unused;
    const ThemeTint tint = candidates.at(qsizetype(QRandomGenerator::system()->bounded(quint32(candidates.size()))));

    Theme created = addTheme(
        name, QStringLiteral("folder.fill"), tint, true, column ? column : std::optional<qint64>(emptiestColumn(true)));
    // addTheme always creates with the placeholder mark off, so it is set afterwards on the stored
    // theme, and again on the local copy so that the returned value agrees with it.
    const qsizetype index = themeIndex(created.id);
    if (index >= 0) {
        QList<Theme> themes = m_themes;
        themes[index].isPlaceholder = true;
        setThemes(themes);
    }
    created.isPlaceholder = true;
    bumpArrangementVersion();
    return created;
}

void FolderStore::renameTheme(const QUuid& id, const QString& to)
{
    const qsizetype index = themeIndex(id);
    if (index < 0)
        return;
    QList<Theme> themes = m_themes;
    Theme& renamed = themes[index];
    renamed.name = to;
    renamed.isLocked = true; // named by the person: theirs from now on
    renamed.isPlaceholder = false;
    setThemes(themes);
    bumpArrangementVersion();
    scheduleSave();
}

void FolderStore::updateTheme(const QUuid& id, const std::function<void(Theme&)>& change)
{
    const qsizetype index = themeIndex(id);
    if (index < 0)
        return;
    QList<Theme> themes = m_themes;
    change(themes[index]);
    // Set after the callback has run, so an edit cannot leave the theme unlocked; setThemeLocked
    // is the way to do that.
    themes[index].isLocked = true; // any edit by the person protects the theme from sorting
    setThemes(themes);
    bumpArrangementVersion();
    scheduleSave();
}

void FolderStore::setThemeLocked(const QUuid& id, bool locked)
{
    const qsizetype index = themeIndex(id);
    if (index < 0)
        return;
    QList<Theme> themes = m_themes;
    themes[index].isLocked = locked;
    setThemes(themes);
    bumpArrangementVersion();
    scheduleSave();
}

// Works on the themes first, then on the folders that pointed at the deleted one. Clearing the
// folder's own lock matters as well, since it would otherwise stay marked as placed by hand.
void FolderStore::deleteTheme(const QUuid& id)
{
    QList<Theme> themes = m_themes;
    themes.removeIf([&id](const Theme& theme) { return theme.id == id; });
    setThemes(themes);

    // Its folders go back to the inbox, in place; nobody placed them there by hand.
    QList<FolderItem> folders = m_folders;
    for (FolderItem& folder : folders) {
        if (folder.themeID == id) {
            folder.themeID.reset();
            folder.isThemeLockedByUser = false;
        }
    }
    setFolders(folders);
    bumpArrangementVersion();
    scheduleSave();
}

// Puts one theme directly in front of another and into that one's column. Nothing happens if both
// are the same or either is unknown.
void FolderStore::moveTheme(const QUuid& id, const QUuid& before)
{
    if (id == before)
        return;
    const std::optional<Theme> target = theme(before);
    if (!target)
        return;
    const qsizetype moving = themeIndex(id);
    if (moving < 0)
        return;

    // The position is looked up in the list without the moving theme, so no correction for its old
    // place is needed. Moving D before B in A, B, C, D searches A, B, C, finds 1 and gives A, D,
    // B, C.
    QList<Theme> list = sortedThemesExcept(moving);
    qsizetype at = list.size(); // before the inbox: last of all
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == before) {
            at = i;
            break;
        }
    }
    Theme moved = m_themes.at(moving);
    moved.column = target->column ? clampedColumn(*target->column) : 0;
    list.insert(at, moved);
    renumberThemes(list);
}

void FolderStore::moveTheme(const QUuid& id, qint64 toColumn)
{
    const qsizetype moving = themeIndex(id);
    if (moving < 0)
        return;
    QList<Theme> list = sortedThemesExcept(moving);
    Theme moved = m_themes.at(moving);
    moved.column = clampedColumn(toColumn);
    // Order runs across the whole board, so being last of all also means being last within the
    // column.
    list.append(moved); // the last card of its column
    renumberThemes(list);
}

// Expects the complete list in its new sequence, because it replaces all themes. Orders become 0,
// 1, 2 and so on, which removes gaps and duplicates.
void FolderStore::renumberThemes(const QList<Theme>& themes)
{
    QList<Theme> renumbered = themes;
    for (qsizetype i = 0; i < renumbered.size(); ++i)
        renumbered[i].order = i;
    setThemes(renumbered);
    bumpArrangementVersion();
    scheduleSave();
}

// Gives a column to each theme that lacks one and leaves the others where they are. It returns
// before the signal and the save when there is nothing to place.
void FolderStore::placeThemesInColumns()
{
    const bool allPlaced
        = std::all_of(m_themes.cbegin(), m_themes.cend(), [](const Theme& theme) { return theme.column.has_value(); });
    if (m_themes.isEmpty() || allPlaced)
        return;

    const bool nonePlaced
        = std::none_of(m_themes.cbegin(), m_themes.cend(), [](const Theme& theme) { return theme.column.has_value(); });
    const QList<qsizetype> order = sortedThemeIndexes();
    if (nonePlaced) {
        // Deal the cards across the columns, left to right in turn.
        const qint64 n = std::max<qint64>(m_columnCount, 1);
        // Five themes on three columns get 0, 1, 2, 0, 1, following display order rather than
        // stored order.
        for (qsizetype position = 0; position < order.size(); ++position)
            m_themes[order.at(position)].column = qint64(position) % n;
    } else {
        // Each newcomer goes to the column that is shortest with the ones placed before it.
        for (qsizetype index : order) {
            // The column is written straight into m_themes so that the next emptiestColumn call
            // already counts this card.
            if (!m_themes.at(index).column)
                m_themes[index].column = emptiestColumn(false);
        }
    }
    emit themesChanged();
    scheduleSave();
}
