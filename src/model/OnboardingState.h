#pragma once

#include "insights/FolderDiscovery.h"
#include "model/ModelState.h"

#include <QList>
#include <QSet>
#include <QString>

// The folders the program offers: the onboarding candidates with the person's choice among
// them, and the suggestions under the theme columns. OnboardingController finds them; the
// onboarding view writes the choice.
class OnboardingState : public ModelState {
    Q_OBJECT
    Q_PROPERTY(QList<FolderDiscovery::Candidate> suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(QList<FolderDiscovery::Candidate> onboardingCandidates READ onboardingCandidates NOTIFY
            onboardingCandidatesChanged)
    Q_PROPERTY(QSet<QString> onboardingSelection READ onboardingSelection WRITE setOnboardingSelection NOTIFY
            onboardingSelectionChanged)
    Q_PROPERTY(bool isDiscovering READ isDiscovering NOTIFY isDiscoveringChanged)
    Q_PROPERTY(bool hasHiddenSinceOnboarding READ hasHiddenSinceOnboarding NOTIFY hasHiddenSinceOnboardingChanged)

public:
    using ModelState::ModelState;

    const QList<FolderDiscovery::Candidate>& suggestions() const { return m_suggestions; }
    const QList<FolderDiscovery::Candidate>& onboardingCandidates() const { return m_onboardingCandidates; }
    // The paths of the candidates the person keeps.
    const QSet<QString>& onboardingSelection() const { return m_onboardingSelection; }
    void setOnboardingSelection(const QSet<QString>& paths)
    {
        assign(m_onboardingSelection, paths, &OnboardingState::onboardingSelectionChanged);
    }
    bool isDiscovering() const { return m_isDiscovering; }
    // The panel has hidden once since onboarding ended.
    bool hasHiddenSinceOnboarding() const { return m_hasHiddenSinceOnboarding; }

signals:
    void suggestionsChanged();
    void onboardingCandidatesChanged();
    void onboardingSelectionChanged();
    void isDiscoveringChanged();
    void hasHiddenSinceOnboardingChanged();

private:
    friend class OnboardingController;
    // Tests stage states only the model writes through it (tests/support/ModelStaging.h).
    friend struct ModelStaging;
    void setSuggestions(const QList<FolderDiscovery::Candidate>& suggestions)
    {
        assign(m_suggestions, suggestions, &OnboardingState::suggestionsChanged);
    }
    void setOnboardingCandidates(const QList<FolderDiscovery::Candidate>& candidates)
    {
        assign(m_onboardingCandidates, candidates, &OnboardingState::onboardingCandidatesChanged);
    }
    void setIsDiscovering(bool discovering)
    {
        assign(m_isDiscovering, discovering, &OnboardingState::isDiscoveringChanged);
    }
    void setHasHiddenSinceOnboarding(bool hidden)
    {
        assign(m_hasHiddenSinceOnboarding, hidden, &OnboardingState::hasHiddenSinceOnboardingChanged);
    }

    QList<FolderDiscovery::Candidate> m_suggestions;
    QList<FolderDiscovery::Candidate> m_onboardingCandidates;
    QSet<QString> m_onboardingSelection;
    bool m_isDiscovering = false;
    bool m_hasHiddenSinceOnboarding = false;
};
