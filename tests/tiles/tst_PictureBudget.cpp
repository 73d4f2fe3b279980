// The views' one budget of picture bytes, on budgets of the test's own (the program's
// shared one is left alone), with real images.

#include "tiles/PictureBudget.h"

#include <QGuiApplication>
#include <QTest>

namespace {

// An image of `kib` KiB (32-bit pixels, 16 wide).
QImage imageOf(int kib)
{
    QImage image(16, kib * 1024 / 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

constexpr qint64 KiB = 1024;

} // namespace

class tst_PictureBudget : public QObject {
    Q_OBJECT

private slots:
    void countsTheBytesOfEveryCache()
    {
        PictureBudget budget(1024 * KiB);
        BudgetedCache<QString, QImage> papers(budget);
        BudgetedCache<int, QImage> shadows(budget);
        papers.insert(QStringLiteral("a"), imageOf(100), 100 * KiB);
        papers.insert(QStringLiteral("b"), imageOf(50), 50 * KiB);
        shadows.insert(1, imageOf(30), 30 * KiB);
        QCOMPARE(papers.bytes(), 150 * KiB);
        QCOMPARE(shadows.bytes(), 30 * KiB);
        QCOMPARE(budget.bytes(), 180 * KiB);
        // A key given again replaces its entry and its weight.
        papers.insert(QStringLiteral("a"), imageOf(10), 10 * KiB);
        QCOMPARE(papers.count(), 2);
        QCOMPARE(budget.bytes(), 90 * KiB);
        QVERIFY(papers.remove(QStringLiteral("b")));
        QVERIFY(!papers.remove(QStringLiteral("b")));
        QCOMPARE(budget.bytes(), 40 * KiB);
        QCOMPARE(papers.removeIf([](const QString& key, const QImage&) { return key == "a"; }), 1);
        QCOMPARE(budget.bytes(), 30 * KiB);
        {
            // A cache that goes gives its bytes back.
            BudgetedCache<int, QImage> gone(budget);
            gone.insert(1, imageOf(20), 20 * KiB);
            QCOMPARE(budget.bytes(), 50 * KiB);
        }
        QCOMPARE(budget.bytes(), 30 * KiB);
        shadows.clear();
        QCOMPARE(budget.bytes(), 0);
    }

    void dropsTheLeastRecentlyUsedAcrossCaches()
    {
        PictureBudget budget(300 * KiB);
        BudgetedCache<QString, QImage> papers(budget);
        BudgetedCache<int, QImage> shadows(budget);
        papers.insert(QStringLiteral("old"), imageOf(100), 100 * KiB);
        shadows.insert(1, imageOf(100), 100 * KiB);
        papers.insert(QStringLiteral("used"), imageOf(100), 100 * KiB);
        // A use makes the oldest the most recent: the shadow is now the oldest.
        QVERIFY(papers.find(QStringLiteral("old")));
        papers.insert(QStringLiteral("new"), imageOf(100), 100 * KiB);
        QVERIFY(!shadows.contains(1));
        QVERIFY(papers.contains(QStringLiteral("old")));
        QVERIFY(papers.contains(QStringLiteral("used")));
        QVERIFY(papers.contains(QStringLiteral("new")));
        QCOMPARE(budget.bytes(), 300 * KiB);
        // One entry larger than what is free: as many of the oldest go as it takes.
        shadows.insert(2, imageOf(200), 200 * KiB);
        QVERIFY(!papers.contains(QStringLiteral("used")));
        QVERIFY(!papers.contains(QStringLiteral("old")));
        QVERIFY(papers.contains(QStringLiteral("new")));
        QCOMPARE(budget.bytes(), 300 * KiB);
        // A lower limit takes effect at once.
        budget.setLimit(200 * KiB);
        QVERIFY(!papers.contains(QStringLiteral("new")));
        QVERIFY(shadows.contains(2));
        QCOMPARE(budget.bytes(), 200 * KiB);
    }

    void whatIsShownStays()
    {
        PictureBudget budget(200 * KiB);
        BudgetedCache<QString, QImage> papers(budget);
        BudgetedCache<int, QPixmap> shadows(budget);
        papers.insert(QStringLiteral("shown"), imageOf(100), 100 * KiB);
        // A view holds the oldest picture: it is on screen.
        QImage shown = *papers.find(QStringLiteral("shown"));
        papers.insert(QStringLiteral("a"), imageOf(100), 100 * KiB);
        papers.insert(QStringLiteral("b"), imageOf(100), 100 * KiB);
        QVERIFY(papers.contains(QStringLiteral("shown")));
        QVERIFY(!papers.contains(QStringLiteral("a")));
        QVERIFY(papers.contains(QStringLiteral("b")));
        // Shown pictures alone over the limit: they all stay.
        QImage alsoShown = *papers.find(QStringLiteral("b"));
        QPixmap shadow = QPixmap::fromImage(imageOf(100));
        shadows.insert(1, shadow, 100 * KiB);
        QCOMPARE(budget.bytes(), 300 * KiB);
        QVERIFY(papers.contains(QStringLiteral("shown")));
        QVERIFY(papers.contains(QStringLiteral("b")));
        QVERIFY(shadows.contains(1));
        // Let go of, they go at the next shrink, the least recently used first.
        shown = QImage();
        alsoShown = QImage();
        budget.setLimit(200 * KiB);
        QVERIFY(!papers.contains(QStringLiteral("shown")));
        QVERIFY(papers.contains(QStringLiteral("b")));
        QVERIFY(shadows.contains(1));
        QCOMPARE(budget.bytes(), 200 * KiB);
    }

    void releasedPicturesGoOldestFirst()
    {
        PictureBudget budget(200 * KiB);
        BudgetedCache<QString, QImage> papers(budget);
        QImage held;
        papers.insert(QStringLiteral("a"), imageOf(100), 100 * KiB);
        held = *papers.find(QStringLiteral("a"));
        papers.insert(QStringLiteral("b"), imageOf(100), 100 * KiB);
        papers.insert(QStringLiteral("c"), imageOf(100), 100 * KiB);
        QVERIFY(papers.contains(QStringLiteral("a")));
        QVERIFY(!papers.contains(QStringLiteral("b")));
        // Let go of: now the oldest, the next insertion drops it first.
        held = QImage();
        papers.insert(QStringLiteral("d"), imageOf(100), 100 * KiB);
        QVERIFY(!papers.contains(QStringLiteral("a")));
        QVERIFY(papers.contains(QStringLiteral("c")));
        QVERIFY(papers.contains(QStringLiteral("d")));
        // A shared pointer is held while anyone besides the cache has it.
        BudgetedCache<int, std::shared_ptr<const QImage>> cards(budget);
        auto card = std::make_shared<const QImage>(imageOf(150));
        cards.insert(1, card, 150 * KiB);
        QVERIFY(cards.contains(1));
        QVERIFY(!papers.contains(QStringLiteral("c")));
        QVERIFY(!papers.contains(QStringLiteral("d")));
        card.reset();
        cards.insert(2, std::make_shared<const QImage>(imageOf(100)), 100 * KiB);
        QVERIFY(!cards.contains(1));
        QVERIFY(cards.contains(2));
    }

    void ownLimitsComeOnTop()
    {
        PictureBudget budget(10 * 1024 * KiB);
        BudgetedCache<int, QImage> byCount(budget, { -1, 3 });
        for (int i = 0; i < 5; ++i)
            byCount.insert(i, imageOf(1), KiB);
        QCOMPARE(byCount.count(), 3);
        QVERIFY(!byCount.contains(0));
        QVERIFY(!byCount.contains(1));
        QVERIFY(byCount.contains(4));
        BudgetedCache<int, QImage> byBytes(budget, { 250 * KiB, -1 });
        for (int i = 0; i < 5; ++i)
            byBytes.insert(i, imageOf(100), 100 * KiB);
        QCOMPARE(byBytes.bytes(), 200 * KiB);
        QVERIFY(byBytes.contains(3));
        QVERIFY(byBytes.contains(4));
        QCOMPARE(budget.bytes(), 203 * KiB);
    }
};

QTEST_MAIN(tst_PictureBudget)
#include "tst_PictureBudget.moc"
