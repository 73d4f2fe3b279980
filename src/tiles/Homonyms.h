#pragma once

#include "library/Homonym.h"

#include <QHash>
#include <QObject>
#include <QWidget>
#include <optional>

// The map from a folder's path to its homonym, installed on a view for every view below it
// (the panel installs the model's map). Without an installed map it is empty and no homonym
// label shows.
class Homonyms : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* root, const QHash<QString, Homonym>& map);
    // The map of the nearest ancestor (or the view itself) that has one; null when none has.
    static Homonyms* of(const QWidget* view);
    // The homonym for `path` as seen from `view`; none without a map or entry.
    static std::optional<Homonym> lookUp(const QWidget* view, const QString& path);

    const QHash<QString, Homonym>& map() const { return m_map; }
    void setMap(const QHash<QString, Homonym>& map);

signals:
    void changed();

private:
    explicit Homonyms(QWidget* root);
    QHash<QString, Homonym> m_map;
};
