#pragma once

#include "library/Theme.h"

#include <QList>
#include <QString>
#include <QUuid>

// A proposed sorting of folders into themes, applied in order by FolderStore::applyThemePlan.
// Lives only while a sort runs.
struct ThemePlanResult {
    struct Proposal {
        QString name;          // matched against existing themes ignoring case and diacritics
        QString symbol;        // used only when the theme has to be created
        ThemeTint tint = ThemeTint::Blue;
        QList<QUuid> folderIDs;
    };
    QList<Proposal> themes;
};
