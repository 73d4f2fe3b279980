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
    static void setSpreadFocus(AppModel& model, const std::optional<QUrl>& url)
    {
        model.spreading().setSpreadFocus(url);
    }
};
