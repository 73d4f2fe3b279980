// States of the onboarding view, the empty state and the getting-started banner.

#include "Gallery.h"
#include "GalleryModel.h"

#include "intelligence/FolderIntelligence.h"
#include "panel/EmptyStateView.h"
#include "panel/GettingStartedBanner.h"
#include "panel/OnboardingView.h"
#include "panel/PanelRootView.h"
#include "tiles/TileGlider.h"
#include "support/ModelStaging.h"

#include <QCoreApplication>
#include <QFuture>
#include <QLabel>
#include <QTest>
#include <QEnterEvent>

namespace {

const char* kFound[] = { "Documents/Invoices", "Documents/Taxes 2024", "Projects/Website", "Projects/Cubbyhold",
    "Pictures/Holidays", "Pictures/Family", "Downloads", "Desktop/Screenshots", "Music/Mixes", "Documents/Recipes",
    "Projects/Thesis", "Documents/Contracts", "Videos/Edits", "Documents/Clients/Work", "Projects/Work",
    "Documents/Scans", "Documents/Manuals", "Pictures/Wallpapers", "Documents/Letters", "Projects/Game jam" };

// The folders discovery found, the first fourteen picked but two.
void stageFound(gallery::ModelHost& host)
{
    ModelFixture& f = *host.fixture;
    QList<FolderDiscovery::Candidate> found;
    for (const char* path : kFound)
        found.append(ModelFixture::candidate(host.homeFolder(QString::fromUtf8(path))));
    ModelStaging::setOnboardingCandidates(*f.model, found);
    QSet<QString> selected;
    for (int i = 0; i < 14; ++i) {
        if (i != 3 && i != 8)
            selected.insert(found[i].url.toLocalFile());
    }
    f.model->onboarding().setOnboardingSelection(selected);
}

std::unique_ptr<QWidget> onboarding(bool discovering)
{
    auto host = std::make_unique<gallery::ModelHost>();
    ModelFixture& f = *host->fixture;
    host->layout->setContentsMargins(0, 0, 0, 0);
    if (discovering) {
        f.model->onboardingController().discoverFolders();
    } else {
        stageFound(*host);
    }
    OnboardingView::setRegisteredHotKeyProvider([&f] { return f.settings->hotKey(); });
    auto* view = new OnboardingView(host->model(), host.get());
    host->layout->addWidget(view);
    f.model->panelDidOpen();
    host->setFixedSize(960, 640);
    // On screen now, so that the title's entrance starts at the pinned moment.
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    QCoreApplication::processEvents();
    return host;
}

std::unique_ptr<QWidget> tour(int done, int width)
{
    auto host = std::make_unique<gallery::ModelHost>();
    ModelFixture& f = *host->fixture;
    host->keepHome("Documents/Invoices");
    f.store->setHasCompletedOnboarding(true);
    const QList<AppModel::TourStep> steps = OnboardingController::allTourSteps();
    for (int i = 0; i < done; ++i)
        f.model->onboardingController().completeTourStep(steps[i]);
    host->layout->addWidget(new GettingStartedBanner(host->model(), host.get()));
    host->layout->addStretch(1);
    // As the panel lays it out: its height follows the width (the steps go one below the other
    // when they do not fit side by side), not the banner's preferred width.
    host->setFixedSize(width, host->heightForWidth(width));
    return host;
}

} // namespace

GALLERY_STATE("onboarding-discovering")
{
    auto widget = onboarding(true);
    gallery::settle(1400);
    gallery::setTime(0.5);
    return widget;
}

GALLERY_STATE("onboarding-candidates")
{
    auto widget = onboarding(false);
    gallery::settle(1400);
    gallery::setTime(3);
    return widget;
}

// Mid entrance: the title comes into focus, the first tiles rise.
GALLERY_STATE("onboarding-entrance")
{
    auto widget = onboarding(false);
    gallery::setTime(0.3);
    return widget;
}

// A tile hovered and just toggled on: its check bounces, its colour comes, the count rolls.
GALLERY_STATE("onboarding-toggling")
{
    auto widget = onboarding(false);
    gallery::settle(300);
    gallery::setTime(3);
    auto* view = widget->findChild<OnboardingView*>();
    CandidateTile* tile = view->tiles().at(3);
    const QPointF inside(60, 60);
    QEnterEvent enter(inside, inside, tile->mapToGlobal(inside));
    QCoreApplication::sendEvent(tile, &enter);
    view->toggle(tile->candidate());
    gallery::setTime(3.12);
    return widget;
}

GALLERY_STATE("empty-state")
{
    auto host = std::make_unique<gallery::ModelHost>();
    host->fixture->store->setHasCompletedOnboarding(true);
    host->layout->setContentsMargins(0, 0, 0, 0);
    host->layout->addWidget(new EmptyStateView(host->model(), host.get()));
    host->setFixedSize(960, 520);
    gallery::setTime(0.7);
    return host;
}

GALLERY_STATE("tour-0-done")
{
    return tour(0, 940);
}
GALLERY_STATE("tour-2-done")
{
    return tour(2, 940);
}
GALLERY_STATE("tour-4-done")
{
    return tour(4, 940);
}
// The fourth step ticked a moment ago: its check grows in, the title cross-fades.
GALLERY_STATE("tour-ticking")
{
    auto widget = tour(3, 940);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QCoreApplication::processEvents();
    auto* host = static_cast<gallery::ModelHost*>(widget.get());
    host->fixture->model->onboardingController().completeTourStep(OnboardingController::allTourSteps().last());
    gallery::setTime(0.12);
    return widget;
}

GALLERY_STATE("tour-narrow")
{
    return tour(2, 520);
}

// ---- The first run ending ----

namespace {

// The whole panel on the first run, twelve folders picked, then "Add These Folders": the picked
// tiles glide into the card that now holds their folders, the rest of the first-run screen
// fades out, the header slides down from the top edge and the footer fades in. `at`: seconds
// after the click.
std::unique_ptr<QWidget> onboardingEnds(double at)
{
    auto host = std::make_unique<gallery::ModelHost>();
    ModelFixture& f = *host->fixture;
    host->layout->setContentsMargins(0, 0, 0, 0);
    stageFound(*host);
    OnboardingView::setRegisteredHotKeyProvider([&f] { return f.settings->hotKey(); });
    gallery::setTime(0);
    auto* root = new PanelRootView(host->model(), host.get());
    host->layout->addWidget(root);
    f.model->panelDidOpen();
    host->setFixedSize(960, 640);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    QCoreApplication::processEvents();
    gallery::setTime(3);
    gallery::settle(60);
    const QFuture<void> sorted = f.model->finishOnboarding();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // The rules sort lands 0.7 s after the click on the model's clock, which the fixture moves by
    // hand: a frame before that is pictured before the sort; a later one once the sort has
    // landed, as a person would see it.
    if (at >= FolderIntelligence::kRulesDelay.count() / 1000.0) {
        if (!f.passRulesPause())
            qWarning("onboarding-end: the model server's check did not end");
        if (!QTest::qWaitFor([&sorted] { return sorted.isFinished(); }, 10000))
            qWarning("onboarding-end: the sort did not end");
        gallery::setTime(3 + at);
        root->tileSpace()->advance();
        // The sort's own moves start on the pinned clock; they end on the frames after it moves on.
        QTest::qWait(400);
        gallery::setTime(3 + at + 2);
        QTest::qWait(400);
        return host;
    }
    gallery::setTime(3 + at);
    root->tileSpace()->advance();
    // A frame of every motion at that moment (the board fading in, the header coming down).
    gallery::settle(40);
    auto* frame = new QLabel;
    frame->setPixmap(host->grab());
    frame->setFixedSize(host->size());
    return std::unique_ptr<QWidget>(frame);
}

} // namespace

GALLERY_STATE("onboarding-end-t0.08")
{
    return onboardingEnds(0.08);
}

// The middle: the board fading in over the first-run screen, which has all but gone.
GALLERY_STATE("onboarding-end-t0.12")
{
    return onboardingEnds(0.12);
}

GALLERY_STATE("onboarding-end-t0.2")
{
    return onboardingEnds(0.2);
}

// The first-run screen nearly gone, the board come in, the picked tiles near their card.
GALLERY_STATE("onboarding-end-t0.4")
{
    return onboardingEnds(0.4);
}

GALLERY_STATE("onboarding-end-done")
{
    return onboardingEnds(3);
}
