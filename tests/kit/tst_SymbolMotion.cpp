// A symbol's own motion, read pixel by pixel on the pinned motion clock: a new symbol cross-fades
// with the old one, each shrinking toward the box's centre as it fades, and nothing moves unseen;
// the breathing symbol swings between its strengths and stops with motion reduced.
#include "kit/SymbolMotion.h"
#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <cmath>

namespace {

constexpr int kSide = 64;
constexpr qreal kPixels = 48;
const QString kOld = QStringLiteral("star.fill");
const QString kNew = QStringLiteral("plus");

QImage canvas()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage drawn(const SymbolMotion& motion)
{
    QImage image = canvas();
    QPainter painter(&image);
    motion.draw(painter, QRectF(0, 0, kSide, kSide), Qt::black, kPixels);
    return image;
}

QImage symbol(const QString& name)
{
    QImage image = canvas();
    QPainter painter(&image);
    Symbols::draw(painter, QRectF(0, 0, kSide, kSide), name, Qt::black, kPixels);
    return image;
}

struct Ink {
    qint64 total = 0;
    int strongest = 0;
    QRect bounds;
};

Ink ink(const QImage& image)
{
    Ink found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            found.total += alpha;
            found.strongest = std::max(found.strongest, alpha);
            if (alpha > 24)
                found.bounds |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The owner is on screen (not shown by the windowing system) and motion is not reduced.
struct Scene {
    QWidget owner;
    SymbolMotion motion { &owner };
    double now = 5000.4; // a whole number of breaths, 1.2 s each
    Scene()
    {
        MotionPreference::instance()->setOverride(false);
        MotionClock::pin(now);
        owner.setAttribute(Qt::WA_DontShowOnScreen);
        owner.resize(kSide, kSide);
    }
    ~Scene()
    {
        MotionClock::pin(std::nullopt);
        MotionPreference::instance()->setOverride(std::nullopt);
    }
    void at(double seconds) { MotionClock::pin(now + seconds); }
};

} // namespace

class tst_SymbolMotion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!Symbols::fontFamily().isEmpty());
        QVERIFY(symbol(kOld) != symbol(kNew));
    }

    // At rest the motion draws just the symbol, as the symbols' own drawing does.
    void atRestDrawsTheSymbol()
    {
        Scene scene;
        scene.owner.show();
        QVERIFY(scene.motion.setSymbol(kOld));
        QVERIFY(!scene.motion.setSymbol(kOld));
        scene.at(1);
        QCOMPARE(drawn(scene.motion), symbol(kOld));
    }

    // A change seen: the old symbol at the start, the new one once the change is over, and in
    // between both, faint and smaller.
    void changeCrossFades()
    {
        Scene scene;
        scene.motion.setSymbol(kOld); // hidden: no motion
        QCOMPARE(drawn(scene.motion), symbol(kOld));
        scene.owner.show();
        QVERIFY(scene.motion.setSymbol(kNew));
        QCOMPARE(drawn(scene.motion), symbol(kOld));

        scene.at(0.11);
        const QImage middle = drawn(scene.motion);
        const Ink both = ink(middle);
        const Ink old = ink(symbol(kOld));
        const Ink fresh = ink(symbol(kNew));
        // Half faded, each of them: no pixel is as strong as either symbol's own.
        QVERIFY2(both.strongest < 215, qPrintable(QString::number(both.strongest)));
        // Drawn smaller than either at rest, about the same centre.
        const QRect whole = old.bounds | fresh.bounds;
        QVERIFY2(both.bounds.width() < whole.width() * 0.93 && both.bounds.height() < whole.height() * 0.93,
            qPrintable(QStringLiteral("%1×%2 within %3×%4")
                           .arg(both.bounds.width())
                           .arg(both.bounds.height())
                           .arg(whole.width())
                           .arg(whole.height())));
        QVERIFY(std::abs(both.bounds.center().x() - whole.center().x()) <= 2);
        QVERIFY(std::abs(both.bounds.center().y() - whole.center().y()) <= 2);
        // Both are there: as much ink as a third to a half of the two together.
        QVERIFY2(both.total > (old.total + fresh.total) / 4 && both.total < (old.total + fresh.total) / 2,
            qPrintable(QStringLiteral("%1 of %2").arg(both.total).arg(old.total + fresh.total)));

        scene.at(0.25);
        QCOMPARE(drawn(scene.motion), symbol(kNew));
    }

    // A symbol changed while its view is hidden is simply the new symbol, then and later.
    void changeUnseenDoesNotMove()
    {
        Scene scene;
        scene.owner.show();
        scene.motion.setSymbol(kOld);
        scene.at(1);
        scene.owner.hide();
        QVERIFY(scene.motion.setSymbol(kNew));
        scene.owner.show();
        scene.at(1.05);
        QCOMPARE(drawn(scene.motion), symbol(kNew));
    }

    // The breath swings from full strength to 0.35 and back in 1.2 s, and stops, at full strength,
    // when it is no longer wanted or motion is reduced.
    void breathing()
    {
        Scene scene;
        scene.owner.show();
        scene.motion.setSymbol(kOld);
        QCOMPARE(scene.motion.breath(), 1.0);
        scene.motion.setBreathing(true);
        // The breath is read from the frames, which come at the pinned time.
        scene.at(0.6);
        QTRY_VERIFY(std::abs(scene.motion.breath() - 0.35) < 1e-6);
        scene.at(0.3);
        QTRY_VERIFY(std::abs(scene.motion.breath() - 0.675) < 1e-6);
        scene.at(1.4);
        QTRY_VERIFY(std::abs(scene.motion.breath() - 0.8375) < 1e-6);
        scene.at(1.8);
        QTRY_VERIFY(std::abs(scene.motion.breath() - 0.35) < 1e-6);
        // The breath does not change the drawing itself: the view applies it.
        QCOMPARE(drawn(scene.motion), symbol(kOld));

        scene.motion.setBreathing(false);
        QCOMPARE(scene.motion.breath(), 1.0);
        scene.motion.setBreathing(true);
        scene.at(3.0);
        QTRY_VERIFY(std::abs(scene.motion.breath() - 0.35) < 1e-6);
        MotionPreference::instance()->setOverride(true);
        QTRY_COMPARE(scene.motion.breath(), 1.0);
    }
};

QTEST_MAIN(tst_SymbolMotion)
#include "tst_SymbolMotion.moc"
