// The panel's content changing under a person's eyes, on a hand-moved motion clock: a search
// starting and ending (the view that goes fades out over the one that comes while the tiles of the
// folders both show glide between their places), a second change mid-flight, the end of the
// first run (its tiles glide into the card that now holds their folders, the header slides in
// and the footer fades in), and all of it as plain fades with motion reduced. Each ends with
// the right views shown, every tile in its place and visible, and nothing else drawn.
#include "PanelViewFixture.h"
#include "support/HandClock.h"
#include "support/ModelFixture.h"
#include "support/ModelStaging.h"

#include "kit/AnimatedValue.h"
#include "kit/FrameTicker.h"
#include "kit/Opacity.h"
#include "panel/CandidateTile.h"
#include "panel/OnboardingView.h"
#include "panel/PanelFooter.h"
#include "panel/PanelHeader.h"
#include "panel/PanelRootView.h"
#include "panel/SearchResultsView.h"
#include "panel/ThemeColumnsView.h"
#include "panel/ViewTransitions.h"
#include "platform/MotionPreference.h"
#include "tiles/FolderTileView.h"
#include "tiles/TileGlider.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineF>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

struct Scene : ModelFixture {
    std::unique_ptr<PanelRootView> root;
    HandClock clock;

    explicit Scene(bool reduced) { MotionPreference::instance()->setOverride(reduced); }
    ~Scene()
    {
        root.reset();
        MotionPreference::instance()->setOverride(std::nullopt);
    }

    PanelRootView& make()
    {
        root = std::make_unique<PanelRootView>(model.get());
        root->resize(960, 640);
        root->show();
        settle();
        return *root;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    // Well past every spring, then the pictures that went are deleted.
    void finish()
    {
        clock.advance(3);
        root->tileSpace()->advance();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void library(int folders)
    {
        store->setHasCompletedOnboarding(true);
        settings->setTourDismissed(true);
        const Theme work = store->addTheme(QStringLiteral("Work"), QStringLiteral("folder.fill"), ThemeTint::Blue, false, 0);
        for (int i = 0; i < folders; ++i)
            keep(QStringLiteral("Work %1").arg(i), work.id);
    }

    FolderTileView* cardTile(const FolderTileView* result) const
    {
        return root->tileSpace()->tile(result->folder().path);
    }
    QRectF inRoot(const QWidget* widget) const
    {
        return QRectF(QPointF(widget->mapTo(root.get(), QPoint(0, 0))), QSizeF(widget->size()));
    }
    int ghosts() const
    {
        int shown = 0;
        for (QWidget* ghost : root->findChildren<QWidget*>(QStringLiteral("TileGhost")))
            shown += ghost->isVisible() ? 1 : 0;
        return shown;
    }
    int leaving() const { return int(root->findChildren<QWidget*>(QStringLiteral("LeavingPicture")).size()); }
};

bool near(const QRectF& a, const QRectF& b, qreal within = 1.5)
{
    return std::abs(a.x() - b.x()) <= within && std::abs(a.y() - b.y()) <= within
        && std::abs(a.width() - b.width()) <= within && std::abs(a.height() - b.height()) <= within;
}

bool shows(const QWidget* widget)
{
    return widget && widget->isVisible();
}

} // namespace

class tst_ContentTransitions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(panelviews::pinFont()); }
    void cleanup() { MotionPreference::instance()->setOverride(std::nullopt); }

    // A search starts and ends: each way, the view that goes fades out as a picture over the one
    // that comes; with motion, the tiles of the folders both show glide from where they
    // stood to their new places. The end: the right view shown, every tile visible where its
    // layout puts it, and nothing else drawn.
    void aSearchStartsAndEnds_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("motion reduced: fades") << true;
    }
    void aSearchStartsAndEnds()
    {
        QFETCH(bool, reduced);
        Scene s(reduced);
        s.library(6);
        PanelRootView& root = s.make();
        QHash<QString, QRectF> onTheBoard;
        for (int i = 0; i < 6; ++i) {
            FolderTileView* tile = root.tileSpace()->tile(s.foldersRoot() + QStringLiteral("/Work %1").arg(i));
            QVERIFY(shows(tile));
            onTheBoard.insert(tile->folder().path, s.inRoot(tile));
        }

        s.model->setQuery(QStringLiteral("Work"));
        s.settle();
        QVERIFY(shows(root.results()));
        QVERIFY(!shows(root.board()));
        const QList<FolderTileView*> results = root.results()->localTiles();
        QCOMPARE(results.size(), 6);
        QCOMPARE(s.leaving(), 1);
        for (FolderTileView* result : results) {
            const QString path = result->folder().path;
            QCOMPARE(root.tileSpace()->isGliding(path), !reduced);
            if (reduced)
                continue;
            // It sets off from its card, its own tile hidden under the picture that flies.
            QVERIFY(result->isHidden());
            QVERIFY2(near(*root.tileSpace()->glideRect(path), onTheBoard.value(path)), qPrintable(path));
        }
        QCOMPARE(s.ghosts(), reduced ? 0 : 6);
        s.clock.advance(0.12);
        root.tileSpace()->advance();
        if (!reduced) {
            const QString path = results.first()->folder().path;
            const QRectF drawn = *root.tileSpace()->glideRect(path);
            QVERIFY(!near(drawn, onTheBoard.value(path)));
            QVERIFY(!near(drawn, s.inRoot(results.first())));
        }

        s.finish();
        QVERIFY(!root.tileSpace()->isAnimating());
        QCOMPARE(s.ghosts(), 0);
        QCOMPARE(s.leaving(), 0);
        for (FolderTileView* result : results)
            QVERIFY(shows(result));

        // And back: the results' tiles glide home into their card.
        QHash<QString, QRectF> inTheResults;
        for (FolderTileView* result : results)
            inTheResults.insert(result->folder().path, s.inRoot(result));
        s.model->setQuery(QString());
        s.settle();
        QVERIFY(!shows(root.results()));
        QVERIFY(shows(root.board()));
        QCOMPARE(s.leaving(), 1);
        for (auto it = inTheResults.cbegin(); it != inTheResults.cend(); ++it) {
            QCOMPARE(root.tileSpace()->isGliding(it.key()), !reduced);
            if (!reduced)
                QVERIFY(near(*root.tileSpace()->glideRect(it.key()), it.value()));
        }
        s.finish();
        QVERIFY(!root.tileSpace()->isAnimating());
        QCOMPARE(s.ghosts(), 0);
        QCOMPARE(s.leaving(), 0);
        for (auto it = onTheBoard.cbegin(); it != onTheBoard.cend(); ++it) {
            FolderTileView* tile = root.tileSpace()->tile(it.key());
            QVERIFY(shows(tile));
            QVERIFY(near(s.inRoot(tile), it.value()));
        }
        // The results' tiles were put aside hidden, and stay so.
        for (FolderTileView* result : root.results()->findChildren<FolderTileView*>())
            QVERIFY(!result->isVisible());
    }

    // The search ends while its tiles are still flying: each turns round from where it is drawn,
    // one picture per folder, and lands in its card; none is left behind.
    void aSecondChangeMidFlightTurnsTheTilesRound()
    {
        Scene s(false);
        s.library(6);
        PanelRootView& root = s.make();
        s.model->setQuery(QStringLiteral("Work"));
        s.settle();
        const QList<FolderTileView*> results = root.results()->localTiles();
        QCOMPARE(results.size(), 6);
        s.clock.advance(0.1);
        root.tileSpace()->advance();
        QHash<QString, QRectF> midway;
        for (FolderTileView* result : results)
            midway.insert(result->folder().path, *root.tileSpace()->glideRect(result->folder().path));

        s.model->setQuery(QString());
        s.settle();
        QVERIFY(shows(root.board()));
        QCOMPARE(s.ghosts(), 6);
        for (auto it = midway.cbegin(); it != midway.cend(); ++it) {
            QVERIFY(root.tileSpace()->isGliding(it.key()));
            QVERIFY2(near(*root.tileSpace()->glideRect(it.key()), it.value(), 3), qPrintable(it.key()));
            QVERIFY(root.tileSpace()->tile(it.key())->isHidden());
        }

        // And again, before it lands: typed once more.
        s.clock.advance(0.05);
        s.model->setQuery(QStringLiteral("Work"));
        s.settle();
        QCOMPARE(s.ghosts(), 6);
        s.finish();
        QCOMPARE(s.ghosts(), 0);
        QCOMPARE(s.leaving(), 0);
        QVERIFY(shows(root.results()));
        for (FolderTileView* result : root.results()->localTiles())
            QVERIFY(shows(result));
        // The board's tiles, out of sight now, are not left hidden for when it comes back.
        for (int i = 0; i < 6; ++i)
            QVERIFY(!root.tileSpace()->tile(s.foldersRoot() + QStringLiteral("/Work %1").arg(i))->isHidden());
    }

    // The first run ends with three folders picked: their tiles glide into the card that now
    // holds them, the rest of the first-run screen fades out, the header slides in from the top
    // and the footer fades in. With motion reduced, only the fades.
    void theFirstRunEnds_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("motion reduced: fades") << true;
    }
    void theFirstRunEnds()
    {
        QFETCH(bool, reduced);
        Scene s(reduced);
        const QList<FolderDiscovery::Candidate> found = s.candidates(5);
        ModelStaging::setOnboardingCandidates(*s.model, found);
        s.model->onboarding().setOnboardingSelection(
            { found[0].url.toLocalFile(), found[2].url.toLocalFile(), found[3].url.toLocalFile() });
        PanelRootView& root = s.make();
        QVERIFY(shows(root.onboarding()));
        QVERIFY(!shows(root.header()));
        QHash<QString, QRectF> picked;
        for (CandidateTile* tile : root.onboarding()->tiles()) {
            if (tile->isSelected())
                picked.insert(QDir::cleanPath(tile->candidate().url.toLocalFile()), s.inRoot(tile));
        }
        QCOMPARE(picked.size(), 3);

        (void)s.model->finishOnboarding();
        s.settle();
        QVERIFY(!root.onboarding());
        QVERIFY(shows(root.board()));
        QVERIFY(shows(root.header()));
        QVERIFY(shows(root.footer()));
        QVERIFY(ViewTransitions::isEntering(root.header()->parentWidget()));
        QVERIFY(ViewTransitions::isEntering(root.footer()->parentWidget()));
        QVERIFY(s.leaving() >= 1);
        for (auto it = picked.cbegin(); it != picked.cend(); ++it) {
            FolderTileView* tile = root.tileSpace()->tile(it.key());
            QVERIFY2(tile, qPrintable(it.key()));
            if (reduced)
                continue;
            QVERIFY(root.tileSpace()->isGliding(it.key()));
            QVERIFY(tile->isHidden());
            const QRectF r = *root.tileSpace()->glideRect(it.key());
            QVERIFY2(near(r, it.value()), qPrintable(QStringLiteral("%1 %2,%3 %4x%5 vs %6,%7 %8x%9").arg(it.key()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(it.value().x()).arg(it.value().y()).arg(it.value().width()).arg(it.value().height())));
        }

        s.finish();
        QVERIFY(!root.tileSpace()->isAnimating());
        QCOMPARE(s.ghosts(), 0);
        QCOMPARE(s.leaving(), 0);
        QVERIFY(!ViewTransitions::isEntering(root.header()->parentWidget()));
        for (auto it = picked.cbegin(); it != picked.cend(); ++it)
            QVERIFY(shows(root.tileSpace()->tile(it.key())));
    }

    // Twelve folders picked from a first-run grid wider than the card they all go to: frame after
    // frame, no two of the card's tiles are drawn over each other (tiles that swapped sides on the
    // way crossed), and none is drawn outside the board's visible part (under the footer or past
    // the panel's bottom edge).
    void theFirstRunEndKeepsTilesApart()
    {
        Scene s(false);
        const QList<FolderDiscovery::Candidate> found = s.candidates(24);
        ModelStaging::setOnboardingCandidates(*s.model, found);
        QSet<QString> selected;
        for (int i = 0; i < 14; ++i) {
            if (i != 3 && i != 8)
                selected.insert(found[i].url.toLocalFile());
        }
        s.model->onboarding().setOnboardingSelection(selected);
        PanelRootView& root = s.make();
        QVERIFY(shows(root.onboarding()));

        (void)s.model->finishOnboarding();
        s.settle();
        const QRectF visible = s.inRoot(root.scrollArea()->viewport());
        int gliding = 0;
        for (int frame = 0; frame <= 90; ++frame) {
            QList<std::pair<QString, QRectF>> drawn;
            for (const QString& path : std::as_const(selected)) {
                const QString key = QDir::cleanPath(path);
                const FolderTileView* tile = root.tileSpace()->tile(key);
                QVERIFY2(tile, qPrintable(key));
                if (const std::optional<QRectF> flight = root.tileSpace()->glideRect(key)) {
                    drawn.append({ tile->folder().displayName(), *flight });
                    gliding += root.tileSpace()->crossFadeRects(key) ? 1 : 0;
                } else if (tile->isVisible() && visible.intersects(s.inRoot(tile))) {
                    drawn.append({ tile->folder().displayName(), s.inRoot(tile) });
                }
            }
            for (qsizetype i = 0; i < drawn.size(); ++i) {
                for (qsizetype j = i + 1; j < drawn.size(); ++j) {
                    const QRectF both = drawn[i].second.intersected(drawn[j].second);
                    QVERIFY2(both.width() < 0.5 || both.height() < 0.5,
                        qPrintable(QStringLiteral("frame %1: %2 and %3 overlap by %4×%5")
                                .arg(frame)
                                .arg(drawn[i].first, drawn[j].first)
                                .arg(both.width())
                                .arg(both.height())));
                }
            }
            for (QWidget* ghost : root.findChildren<QWidget*>(QStringLiteral("TileGhost"))) {
                if (!ghost->isVisible())
                    continue;
                const QRectF place = s.inRoot(ghost);
                QVERIFY2(visible.adjusted(-0.5, -0.5, 0.5, 0.5).contains(place),
                    qPrintable(QStringLiteral("frame %1: a tile drawn at %2,%3 %4×%5, the board shows %6,%7 %8×%9")
                            .arg(frame)
                            .arg(place.x())
                            .arg(place.y())
                            .arg(place.width())
                            .arg(place.height())
                            .arg(visible.x())
                            .arg(visible.y())
                            .arg(visible.width())
                            .arg(visible.height())));
            }
            s.clock.advance(1.0 / 60);
            root.tileSpace()->advance();
        }
        // The picked folders still glide from the grid to their card.
        QVERIFY(gliding > 0);
        s.finish();
        QCOMPARE(s.ghosts(), 0);
    }

    // The middle of the first run's end, as a person sees it: the rest of the first-run screen
    // fades out where it stood, under the board, which fades in over it (an opaque board with
    // the screen's tagline and tiles drawn over its banner and columns was the fault); by the
    // middle it is gone. The folders picked set off looking as the person picked them, not as
    // the card's tile stretched to the first-run tile's size.
    void theFirstRunEndsMiddle()
    {
        Scene s(false);
        const QList<FolderDiscovery::Candidate> found = s.candidates(5);
        ModelStaging::setOnboardingCandidates(*s.model, found);
        s.model->onboarding().setOnboardingSelection({ found[0].url.toLocalFile(), found[3].url.toLocalFile() });
        PanelRootView& root = s.make();
        OnboardingView* screen = root.onboarding();
        QVERIFY(shows(screen));
        const QRectF screenPlace = s.inRoot(screen);
        QList<std::pair<QRect, QImage>> picked;
        for (CandidateTile* tile : screen->tiles()) {
            if (!tile->isSelected())
                continue;
            QImage look(tile->size() * tile->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            look.setDevicePixelRatio(tile->devicePixelRatioF());
            look.fill(Qt::transparent);
            tile->render(&look, QPoint(), QRegion(), QWidget::DrawChildren);
            picked.append({ s.inRoot(tile).toRect(), look });
        }
        QCOMPARE(picked.size(), 2);
        // Where each picked tile's name starts in it.
        QHash<QString, QPointF> pickedNames;
        for (const CandidateTile* tile : screen->tiles()) {
            if (tile->isSelected())
                pickedNames.insert(QDir::cleanPath(tile->candidate().url.toLocalFile()), tile->nameTop());
        }

        (void)s.model->finishOnboarding();
        s.settle();
        const QList<QWidget*> leaving = root.findChildren<QWidget*>(QStringLiteral("LeavingPicture"));
        QWidget* screenPicture = nullptr;
        for (QWidget* picture : leaving) {
            if (near(s.inRoot(picture), screenPlace, 2))
                screenPicture = picture;
        }
        QVERIFY2(screenPicture, "the first-run screen does not fade out where it stood");
        QWidget* column = root.header()->parentWidget()->parentWidget();
        QCOMPARE(screenPicture->parentWidget(), &root);
        QVERIFY2(root.children().indexOf(screenPicture) < root.children().indexOf(column),
            "the first-run screen is drawn over the board");

        // Each picked folder's tile in flight starts as the tile the person picked (its picture
        // may reach beyond it, where the card tile's look will be drawn).
        int compared = 0;
        for (QWidget* ghost : root.findChildren<QWidget*>(QStringLiteral("TileGhost"))) {
            const QRect place = ghost->geometry();
            const auto look
                = std::find_if(picked.cbegin(), picked.cend(), [&](const auto& p) { return place.contains(p.first); });
            if (look == picked.cend())
                continue;
            const qreal dpr = ghost->devicePixelRatioF();
            QImage drawn(place.size() * dpr, QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(dpr);
            drawn.fill(Qt::transparent);
            ghost->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            const QPoint at = (look->first.topLeft() - place.topLeft()) * dpr;
            QImage seen = drawn.copy(QRect(at, look->first.size() * dpr));
            seen.setDevicePixelRatio(dpr);
            QCOMPARE(seen, look->second);
            ++compared;
        }
        QCOMPARE(compared, 2);

        // The board comes once the screen has nearly gone: frame after frame, the text of the one
        // is never seen through the other. The names of the picked folders in flight stand on one
        // line all the way, from where each tile's name stood to where its card tile's stands.
        auto* screenFade = screenPicture->findChild<AnimatedValue*>();
        QVERIFY(screenFade);
        const QPointer<QWidget> screenGone(screenPicture);
        // The card tiles' own pictures were taken as they stood when the flights set off.
        QHash<QString, QPointF> cardNames;
        for (auto it = pickedNames.cbegin(); it != pickedNames.cend(); ++it) {
            if (const FolderTileView* arrived = root.tileSpace()->tile(it.key()))
                cardNames.insert(it.key(), arrived->nameTop());
        }
        qreal board = 0;
        int crossFading = 0;
        for (int frame = 1; frame <= 24; ++frame) {
            s.clock.advance(1.0 / 60);
            root.tileSpace()->advance();
            const qreal screenShown = screenGone ? 1 - std::clamp(screenFade->value(), 0.0, 1.0) : 0;
            board = Opacity::of(root.scrollArea());
            QVERIFY2(std::min(screenShown, board) <= 0.05,
                qPrintable(QStringLiteral("frame %1: the screen at %2 under the board at %3")
                        .arg(frame)
                        .arg(screenShown)
                        .arg(board)));
            for (auto it = pickedNames.cbegin(); it != pickedNames.cend(); ++it) {
                const auto looks = root.tileSpace()->crossFadeRects(it.key());
                const FolderTileView* arrived = root.tileSpace()->tile(it.key());
                if (!looks || !arrived)
                    continue;
                const QPointF pickedName = looks->first.topLeft() + it.value();
                const QPointF cardName = looks->second.topLeft() + cardNames.value(it.key());
                QVERIFY2(QLineF(pickedName, cardName).length() < 0.5,
                    qPrintable(QStringLiteral("frame %1: the names stand %2 apart")
                            .arg(frame)
                            .arg(QLineF(pickedName, cardName).length())));
                ++crossFading;
            }
        }
        QVERIFY2(board > 0.3, "the board is still not coming in");
        QVERIFY(crossFading > 0);

        s.finish();
        QCOMPARE(Opacity::of(root.scrollArea()), 1.0);
        QVERIFY(!root.scrollArea()->graphicsEffect());
    }
};

QTEST_MAIN(tst_ContentTransitions)
#include "tst_ContentTransitions.moc"
