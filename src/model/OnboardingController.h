#pragma once

#include "insights/FolderDiscovery.h"
#include "model/ModelEnvironment.h"
#include "model/OnboardingState.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

class AppSettings;
class FolderStore;

// The first run and what follows it: the recently used folders found for onboarding and
// the person's choice among them, the suggestions under the theme columns, and the
// getting-started tour. It alone writes the published state of the folders offered
// (state()); the tour's progress is kept in the settings.
class OnboardingController : public QObject {
    Q_OBJECT

public:
    // The getting-started steps; stored by their names.
    enum class TourStep { open, peek, drop, recall };
    Q_ENUM(TourStep)
    static QString toString(TourStep step);
    static std::optional<TourStep> tourStepFromString(const QString& raw);
    static QList<TourStep> allTourSteps();

    // Timings and limits.
    static constexpr Scheduler::Duration tourDismissalDelay { 2500 };
    static constexpr int discoveryLimit = 24;
    static constexpr int preselectedCount = 14;
    static constexpr int suggestionLimit = 6;
    static constexpr double suggestionMinimumScore = 40;

    // The services are the model's and outlive the controller.
    OnboardingController(FolderStore* store, AppSettings* settings, const ModelEnvironment& environment,
        QObject* parent = nullptr);

    const OnboardingState& state() const { return *m_state; }
    OnboardingState& state() { return *m_state; }

    // ---- Onboarding ----
    // Finds recently used folders to offer during onboarding; the first ones start chosen.
    QFuture<void> discoverFolders();
    // The candidates the person keeps, in the order they were found.
    QList<QUrl> chosenFolders() const;
    // The first run is over: the library records it and is saved soon.
    void recordCompleted();
    // Onboarding left without keeping folders: recorded, and suggestions looked for.
    void completeOnboarding();

    // ---- Suggestions under the theme columns ----
    // Finds recently used folders to suggest.
    QFuture<void> refreshSuggestions();
    void removeSuggestion(const FolderDiscovery::Candidate& candidate);
    // "Not interested": the suggestion goes, and its folder is never suggested again.
    void dismissSuggestion(const FolderDiscovery::Candidate& candidate);

    // ---- The getting-started tour ----
    // Onboarding done, folders kept and the tour not dismissed.
    bool isTourActive() const;
    // Records a finished step (once each, only while the tour is shown).
    void completeTourStep(TourStep step);
    // Hides the tour for good.
    void dismissTour();

    // The panel has finished hiding: the first time after onboarding is noted, with the
    // tray hint the first time ever.
    void panelDidClose();

signals:
    // The hint under the tray icon is due (the panel hid after onboarding, before the tour
    // taught bringing it back).
    void menuBarHintDue();

private:
    // The folders no suggestion may offer: the kept ones and those the person declined.
    QSet<QString> unsuggestablePaths() const;
    // `candidates` without those folders.
    QList<FolderDiscovery::Candidate> suggestable(const QList<FolderDiscovery::Candidate>& candidates) const;

    FolderStore* m_store;
    AppSettings* m_settings;
    ModelEnvironment m_environment;
    OnboardingState* m_state;
};
