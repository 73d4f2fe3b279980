// Tiles gliding between theme cards: two real cards on the real model in one space, a folder
// moved by the model inside an animation, and the motion clock in the test's hand.

#include "PinnedFont.h"
#include "kit/FrameTicker.h"
#include "model/AnimationContext.h"
#include "model/Springs.h"
#include "support/ModelFixture.h"
#include "tiles/FolderTileView.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileNamespace.h"

#include <QHBoxLayout>
#include <QTest>

namespace {

constexpr double kStart = 1000;
// A folder going into a theme moves on this spring.
constexpr Spring kSpring = Springs::folderIntoTheme;

struct GlideFixture : ModelFixture {
    QWidget space;
    TileNamespace* names = new TileNamespace(&space);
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
            auto* card = new ThemeCardView(model.get(), theme, store->folders(theme.id), index++, names, &space);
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

class TestTileNamespace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pinApplicationFont(); }

    void aMovedTileGlidesFromItsOldPlaceToItsNewOne()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        const QString path = f.folders.first().path;
        const std::optional<QRectF> before = f.names->rect(path);
        QVERIFY(before);
        QVERIFY(before->left() < f.cards.at(1)->x()); // in the left card

        {
            AnimationContext animation(kSpring);
            f.model->moveFolderToTheme(f.folders.first().id, f.right.id);
        }
        f.names->settle();
        FolderTileView* moved = f.cards.at(1)->tile(f.folders.first().id);
        QVERIFY(moved);
        const QRectF after = *f.names->rect(path);
        QVERIFY(after.left() >= f.cards.at(1)->x()); // now in the right card

        // It starts exactly where it stood, drawn above the space while the tile waits hidden.
        QVERIFY(f.names->isGliding(path));
        QCOMPARE(*f.names->glideRect(path), *before);
        QVERIFY(!moved->isVisible());

        // Halfway it is between the two places.
        MotionClock::pin(kStart + 0.12);
        f.names->advance();
        const QRectF middle = *f.names->glideRect(path);
        QVERIFY(middle.left() > before->left() && middle.left() < after.left());

        // Once the spring has settled the tile is back, at its new place.
        MotionClock::pin(kStart + kSpring.settlingDuration() + 0.01);
        f.names->advance();
        QVERIFY(!f.names->isGliding(path));
        QVERIFY(!f.names->isAnimating());
        QVERIFY(moved->isVisible());
        QCOMPARE(*f.names->rect(path), after);
    }

    void tilesThatCloseUpGlideToo()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        // The second tile of the left card takes the first one's place.
        const QString second = f.folders.at(1).path;
        const QRectF before = *f.names->rect(second);
        const QRectF firstPlace = *f.names->rect(f.folders.first().path);
        {
            AnimationContext animation(kSpring);
            f.model->moveFolderToTheme(f.folders.first().id, f.right.id);
        }
        f.names->settle();
        QVERIFY(f.names->isGliding(second));
        QCOMPARE(*f.names->glideRect(second), before);
        QCOMPARE(*f.names->rect(second), firstPlace);
        // A tile that stayed where it was does not move.
        QVERIFY(!f.names->isGliding(f.folders.at(4).path));
    }

    void aChangeOutsideAnyAnimationJumps()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        const QString path = f.folders.first().path;
        f.model->moveFolderToTheme(f.folders.first().id, f.right.id);
        f.names->settle();
        QVERIFY(!f.names->isAnimating());
        QVERIFY(f.cards.at(1)->tile(f.folders.first().id)->isVisible());
        QVERIFY(f.names->rect(path)->left() >= f.cards.at(1)->x());
    }

    void aNewTileGrowsInAndARemovedOneFadesOut()
    {
        GlideFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        {
            AnimationContext animation(kSpring);
            f.store->addFolders({ f.makeFolder(QStringLiteral("New")) }, f.right.id);
        }
        f.names->settle();
        const QString added = f.store->folders(f.right.id).last().path;
        QVERIFY(f.names->isGliding(added));
        const QRectF target = *f.names->rect(added);
        const QRectF start = *f.names->glideRect(added);
        QCOMPARE(start.center(), target.center());
        QCOMPARE(start.width(), target.width() * TileNamespace::kInsertionScale);

        MotionClock::pin(kStart + 5);
        f.names->advance();
        QVERIFY(!f.names->isAnimating());
        {
            AnimationContext animation(kSpring);
            f.store->removeFolder(f.folders.at(4).id);
        }
        f.names->settle();
        // The removed tile's picture fades out where it stood; no tile is left for it.
        QVERIFY(f.names->isAnimating());
        QVERIFY(!f.names->tile(f.folders.at(4).path));
    }
};

QTEST_MAIN(TestTileNamespace)
#include "tst_TileNamespace.moc"
