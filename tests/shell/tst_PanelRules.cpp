// When the panel may hide, which level it rests at, and what the end of a hold does.
#include "shell/FloatingPanel.h"
#include "shell/PanelRules.h"

#include <QTest>

using namespace PanelRules;

// Checks the panel's decision rules as plain function calls, with no window shown. Hide refusals
// are driven by a table: each row gives a state, whether the hide is automatic and the refusal
// expected. Levels and hold releases are compared directly over all four combinations of their two
// flags. The two metatype declarations let the table's columns carry these types.
Q_DECLARE_METATYPE(PanelRules::HideRefusal)
Q_DECLARE_METATYPE(PanelRules::HideState)

class TestPanelRules : public QObject {
    Q_OBJECT

private slots:
    void hideGuards_data()
    {
        QTest::addColumn<HideState>("state");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<HideRefusal>("expected");
        // Filled by position, so the order of HideState's fields matters: the single true is the
        // visible flag, and the five false values leave nothing to refuse a hide.
        const HideState shown { true, false, false, false, false, false };
        // Changes a copy, so each row differs from the shown state only by what its lambda sets.
        auto with = [&](auto change) {
            HideState s = shown;
            change(s);
            return s;
        };
        QTest::newRow("shown, the person's hide") << shown << false << HideRefusal::none;
        QTest::newRow("shown, automatic") << shown << true << HideRefusal::none;
        QTest::newRow("not visible") << with([](HideState& s) { s.visible = false; }) << false
                                     << HideRefusal::notVisible;
        // Not visible wins over every other reason.
        QTest::newRow("not visible and hiding") << with([](HideState& s) {
            s.visible = false;
            // Hiding alone would give alreadyHiding, so this row fails if that check comes before
            // the visibility check.
            s.hiding = true;
        }) << true << HideRefusal::notVisible;
        // Unlike a hold, a hide already under way refuses the person's hide too.
        QTest::newRow("already hiding") << with([](HideState& s) { s.hiding = true; }) << false
                                        << HideRefusal::alreadyHiding;
        QTest::newRow("sorting, automatic") << with([](HideState& s) { s.sorting = true; }) << true
                                            << HideRefusal::held;
        // Pinning and sorting share one refusal, held.
        QTest::newRow("pinned, automatic") << with([](HideState& s) { s.pinned = true; }) << true << HideRefusal::held;
        // Escape, the hot key and the model's hidePanel still hide a held panel.
        QTest::newRow("pinned, the person's hide") << with([](HideState& s) { s.pinned = true; }) << false
                                                   << HideRefusal::none;
        QTest::newRow("sorting, the person's hide") << with([](HideState& s) { s.sorting = true; }) << false
                                                    << HideRefusal::none;
        QTest::newRow("alert, automatic") << with([](HideState& s) { s.waitingForAlert = true; }) << true
                                          << HideRefusal::waitingForAlert;
        QTest::newRow("alert, the person's hide") << with([](HideState& s) { s.waitingForAlert = true; }) << false
                                                  << HideRefusal::none;
        // A menu or dialog of the panel has the keyboard: not even the person's hide.
        QTest::newRow("child window key, the person's hide")
            << with([](HideState& s) { s.childWindowKey = true; }) << false << HideRefusal::childWindowKey;
        QTest::newRow("child window key, automatic") << with([](HideState& s) { s.childWindowKey = true; }) << true
                                                     << HideRefusal::childWindowKey;
    }

    void hideGuards()
    {
        // The fetched names and types must match the columns added in hideGuards_data().
        QFETCH(HideState, state);
        QFETCH(bool, automatic);
        QFETCH(HideRefusal, expected);
        QCOMPARE(hideRefusal(state, automatic ? HideCause::automatic : HideCause::person), expected);
    }

    void levels()
    {
        // Only with both flags false is the level 101; either one alone brings it down to 3.
        QCOMPARE(restingLevel(false, false), 101);
        QCOMPARE(restingLevel(true, false), 3);
        QCOMPARE(restingLevel(false, true), 3);
        QCOMPARE(restingLevel(true, true), 3);
        // Ties the constants to the same literals, so changing a level fails here.
        QCOMPARE(FloatingPanel::popUpLevel, 101);
        QCOMPARE(FloatingPanel::floatingLevel, 3);
    }

    void holdRelease()
    {
        // The qualifier is needed: inside this class the plain name finds the test slot, which
        // takes no arguments. With the first flag true, the second makes no difference.
        QCOMPARE(PanelRules::holdRelease(true, true), HoldRelease::stayFloating);
        QCOMPARE(PanelRules::holdRelease(true, false), HoldRelease::stayFloating);
        QCOMPARE(PanelRules::holdRelease(false, true), HoldRelease::takeKeyboard);
        // Someone works elsewhere: the panel does not take the keyboard back.
        QCOMPARE(PanelRules::holdRelease(false, false), HoldRelease::checkFocus);
    }
};

// Creates no application object, so the rules tested here must not need one.
QTEST_APPLESS_MAIN(TestPanelRules)
#include "tst_PanelRules.moc"
