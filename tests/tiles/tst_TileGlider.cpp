// Tiles gliding between theme cards: two real cards on the real model in one space, a folder
// moved by the model inside an animation, and the motion clock in the test's hand.

#include "PinnedFont.h"
#include "kit/FrameTicker.h"
#include "model/AnimationContext.h"
#include "model/Springs.h"
#include "support/ModelFixture.h"
#include "tiles/FolderTileView.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"

#include <QHBoxLayout>
#include <QTest>

namespace {

constexpr double kStart = 1000;
// A folder going into a theme moves on this spring.
constexpr Spring kSpring = Springs::folderIntoTheme;

struct GlideFixture : ModelFixture {
    QWidget space;
    TileGlider* glider = new TileGlider(&space);
    Theme left;
    Theme right;
    QList<FolderItem> folders;
    QList<ThemeCardView*> cards;

    GlideFixture()
    {
        MotionClock::pin(kStart);
        left = store->addTheme(QStringLiteral("Left"), QStringLiteral("folder.fill"), ThemeTint::Blue, false);
        right = store->addTheme(QStringLiteral("Right"), QStringLiteral("folder.fill"), ThemeTint::Orange, false);
        for (int i = 0; i < 4; ++i)
            folders.append(keep(QStringLiteral("Left %1").arg(i), left.id));
        folders.append(keep(QStringLiteral("Right 0"), right.id));
        auto* row = new QHBoxLayout(&space);
        int index = 0;
        for (const Theme& theme : { left, right }) {
            auto* card = new ThemeCardView(model.get(), theme, store->folders(theme.id), index++, glider, &space);
            card->setFixedWidth(330); // a column's width
            row->addWidget(card, 0, Qt::AlignTop);
            cards.append(card);
        }
        // The panel's part: every card refreshed from the store when the library changes.
        QObject::connect(store.get(), &FolderStore::foldersChanged, &space, [this] {
            for (ThemeCardView* card : std::as_const(cards))
                card->setContent(*store->theme(card->theme().id), store->folders(card->theme().id), card->index());
        });
        space.resize(720, 400);
        space.show();
    }
    ~GlideFixture() { MotionClock::pin(std::nullopt); }
};

} // namespace

class TestTileGlider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pinApplicationFont(); }

    void aMovedTileGlidesFromItsOldPlaceToItsNewOne()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        const QString path = f.folders.first().path;
        const std::optional<QRectF> before = f.glider->rect(path);
        QVERIFY(before);
        QVERIFY(before->left() < f.cards.at(1)->x()); // in the left card

        {
            AnimationContext animation(kSpring);
            f.model->moveFolderToTheme(f.folders.first().id, f.right.id);
        }
        f.glider->settle();
        FolderTileView* moved = f.cards.at(1)->tile(f.folders.first().id);
        QVERIFY(moved);
        const QRectF after = *f.glider->rect(path);
        QVERIFY(after.left() >= f.cards.at(1)->x()); // now in the right card

        // It starts exactly where it stood, drawn above the space while the tile waits hidden.
        QVERIFY(f.glider->isGliding(path));
        QCOMPARE(*f.glider->glideRect(path), *before);
        QVERIFY(!moved->isVisible());

        // Halfway it is between the two places.
        MotionClock::pin(kStart + 0.12);
        f.glider->advance();
        const QRectF middle = *f.glider->glideRect(path);
        QVERIFY(middle.left() > before->left() && middle.left() < after.left());

        // Once the spring has settled the tile is back, at its new place.
        MotionClock::pin(kStart + kSpring.settlingDuration() + 0.01);
        f.glider->advance();
        QVERIFY(!f.glider->isGliding(path));
        QVERIFY(!f.glider->isAnimating());
        QVERIFY(moved->isVisible());
        QCOMPARE(*f.glider->rect(path), after);
    }

    void tilesThatCloseUpGlideToo()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        // The second tile of the left card takes the first one's place.
        const QString second = f.folders.at(1).path;
        const QRectF before = *f.glider->rect(second);
        const QRectF firstPlace = *f.glider->rect(f.folders.first().path);
        {
            AnimationContext animation(kSpring);
            f.model->moveFolderToTheme(f.folders.first().id, f.right.id);
        }
        f.glider->settle();
        QVERIFY(f.glider->isGliding(second));
        QCOMPARE(*f.glider->glideRect(second), before);
        QCOMPARE(*f.glider->rect(second), firstPlace);
        // A tile that stayed where it was does not move.
        QVERIFY(!f.glider->isGliding(f.folders.at(4).path));
    }

    void aChangeOutsideAnyAnimationJumps()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        const QString path = f.folders.first().path;
        f.model->moveFolderToTheme(f.folders.first().id, f.right.id);
        f.glider->settle();
        QVERIFY(!f.glider->isAnimating());
        QVERIFY(f.cards.at(1)->tile(f.folders.first().id)->isVisible());
        QVERIFY(f.glider->rect(path)->left() >= f.cards.at(1)->x());
    }

    void aNewTileGrowsInAndARemovedOneFadesOut()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        {
            AnimationContext animation(kSpring);
            f.store->addFolders({ f.makeFolder(QStringLiteral("New")) }, f.right.id);
        }
        f.glider->settle();
        const QString added = f.store->folders(f.right.id).last().path;
        QVERIFY(f.glider->isGliding(added));
        const QRectF target = *f.glider->rect(added);
        const QRectF start = *f.glider->glideRect(added);
        QCOMPARE(start.center(), target.center());
        QCOMPARE(start.width(), target.width() * TileGlider::kInsertionScale);

        MotionClock::pin(kStart + 5);
        f.glider->advance();
        QVERIFY(!f.glider->isAnimating());
        {
            AnimationContext animation(kSpring);
            f.store->removeFolder(f.folders.at(4).id);
        }
        f.glider->settle();
        // The removed tile's picture fades out where it stood; no tile is left for it.
        QVERIFY(f.glider->isAnimating());
        QVERIFY(!f.glider->tile(f.folders.at(4).path));
    }
};

QTEST_MAIN(TestTileGlider)
#include "tst_TileGlider.moc"
