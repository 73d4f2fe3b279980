/*
 * Keeps the map in an object that is a direct child of its view and finds it by walking up the
 * parents, so the nearest map wins.
 */
#include "tiles/Homonyms.h"

Homonyms::Homonyms(QWidget* root)
    : QObject(root)
{
    setObjectName(QStringLiteral("homonyms"));
}

void Homonyms::install(QWidget* root, const QHash<QString, Homonym>& map)
{
    // A deeper search could return, and then overwrite, a map installed further down.
    Homonyms* installed = root->findChild<Homonyms*>(QString(), Qt::FindDirectChildrenOnly);
    if (!installed)
        installed = new Homonyms(root);
    installed->setMap(map);
}

Homonyms* Homonyms::of(const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (Homonyms* found = w->findChild<Homonyms*>(QString(), Qt::FindDirectChildrenOnly))
            return found;
    }
    return nullptr;
}

std::optional<Homonym> Homonyms::lookUp(const QWidget* view, const QString& path)
{
    const Homonyms* homonyms = of(view);
    if (!homonyms)
        return std::nullopt;
    const auto it = homonyms->m_map.constFind(path);
    if (it == homonyms->m_map.constEnd())
        return std::nullopt;
    return *it;
}

void Homonyms::setMap(const QHash<QString, Homonym>& map)
{
    if (m_map == map)
        return;
    // Stored before the signal, so slots read the new map.
    m_map = map;
    emit changed();
}
