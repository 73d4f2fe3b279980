#pragma once

#include "model/AppModel.h"

// Puts the model into states that only its own operations write (a sort running, a sort
// report, suggestions found), for tests and gallery states whose subject is how a view shows
// that state rather than the operation that makes it. The model's areas name it a friend;
// nothing in the program uses it.
struct ModelStaging {
    static void setIsSorting(AppModel& model, bool sorting) { model.sortController().setIsSorting(sorting); }
    static void setLastSort(AppModel& model, const std::optional<SortReport>& report)
    {
        model.sorting().setLastSort(report);
    }
    static void setFreshFolderIDs(AppModel& model, const QSet<QUuid>& ids) { model.sorting().setFreshFolderIDs(ids); }
    static void setSuggestions(AppModel& model, const QList<FolderDiscovery::Candidate>& suggestions)
    {
        model.onboarding().setSuggestions(suggestions);
    }
    static void setOnboardingCandidates(AppModel& model, const QList<FolderDiscovery::Candidate>& candidates)
    {
        model.onboarding().setOnboardingCandidates(candidates);
    }
    static void setIsReceivingFolders(AppModel& model, bool receiving)
    {
        model.drag().setIsReceivingFolders(receiving);
    }
    // The panel's report of the column whose end is under a drag.
    static void setColumnDropTarget(AppModel& model, const std::optional<qint64>& column)
    {
        model.drag().setColumnDropTarget(column);
    }
    // Several drag records at once, as no one drag makes them (a drag's start sets one).
    static void setDragRecords(AppModel& model, const std::optional<QUuid>& folderID,
        const std::optional<QUuid>& themeID, const std::optional<QUrl>& diskURL)
    {
        model.drag().setDraggingFolderID(folderID);
        model.drag().setDraggingThemeID(themeID);
        model.drag().setDraggingDiskURL(diskURL);
    }
    static void setSpreadFocus(AppModel& model, const std::optional<QUrl>& url)
    {
        model.spreading().setSpreadFocus(url);
    }
};
