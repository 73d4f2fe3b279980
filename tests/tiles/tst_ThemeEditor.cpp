// The theme editor on the real model and store, driven by synthetic clicks and keys: what goes
// to the library at once, what only a commit applies, and how the editor closes.

#include "PinnedFont.h"
#include "support/ModelFixture.h"
#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"
#include "tiles/ThemeEditorOverlay.h"
#include "tiles/ToggleSwitch.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

struct EditorFixture : ModelFixture {
    Theme theme;
    std::unique_ptr<ThemeEditorOverlay> editor;

    explicit EditorFixture(const QString& symbol = QStringLiteral("briefcase.fill"))
    {
        theme = store->addTheme(QStringLiteral("Work"), symbol, ThemeTint::Blue, false);
        model->setEditingThemeID(theme.id);
        editor = std::make_unique<ThemeEditorOverlay>(model.get(), theme);
        editor->resize(900, 640);
        editor->show();
        QCoreApplication::processEvents();
    }
    ~EditorFixture()
    {
        editor.reset(); // before the model it reads
    }

    Theme stored() const { return store->theme(theme.id).value_or(Theme {}); }
    bool isOpen() const { return model->editingThemeID() == theme.id; }

    void click(QWidget* widget, QPoint at = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    }
    QAbstractButton* swatch(ThemeTint tint) const
    {
        return editor->swatches().value(int(ThemeTints::allCases().indexOf(tint)));
    }
    QAbstractButton* cell(const QString& symbol) const
    {
        return editor->symbolCells().value(int(ThemeEditorOverlay::symbols().indexOf(symbol)));
    }
    void type(const QString& name)
    {
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), name);
    }
};

enum class Commit { Done, Return, Backdrop, CardShadow };

} // namespace

Q_DECLARE_METATYPE(Commit)

class TestThemeEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pinApplicationFont();
        MotionPreference::instance()->setOverride(false);
    }
    void cleanup() { MotionClock::pin(std::nullopt); }

    void offersEveryTintAndTheSymbols()
    {
        EditorFixture f;
        QCOMPARE(f.editor->swatches().size(), 13);
        QVERIFY(f.swatch(ThemeTint::Graphite));
        QCOMPARE(f.editor->symbolCells().size(), 30);
        QCOMPARE(ThemeEditorOverlay::symbols().size(), 30);
        QCOMPARE(QStringList(ThemeEditorOverlay::symbols()).removeDuplicates(), 0);
        // Opening shows the theme as it is: its name in the field, which has the keyboard.
        QCOMPARE(f.editor->nameField()->text(), QStringLiteral("Work"));
        QCOMPARE(f.editor->focusWidget(), f.editor->nameField());
        QVERIFY(f.swatch(ThemeTint::Blue)->isChecked());
        QVERIFY(f.cell(QStringLiteral("briefcase.fill"))->isChecked());
        QVERIFY(!f.editor->lockSwitch()->isChecked());
    }

    // A tint or a symbol goes to the library at once and locks the theme; the editor stays open,
    // the typed name is not applied, and the controls follow the stored theme.
    void tintAndSymbolApplyAtOnceAndLock_data()
    {
        QTest::addColumn<bool>("tint");
        QTest::newRow("tint") << true;
        QTest::newRow("symbol") << false;
    }
    void tintAndSymbolApplyAtOnceAndLock()
    {
        QFETCH(bool, tint);
        EditorFixture f;
        f.type(QStringLiteral("Not yet"));
        if (tint)
            f.click(f.swatch(ThemeTint::Graphite));
        else
            f.click(f.cell(QStringLiteral("leaf.fill")));

        const Theme stored = f.stored();
        QCOMPARE(stored.tint, tint ? ThemeTint::Graphite : ThemeTint::Blue);
        QCOMPARE(stored.symbol, tint ? QStringLiteral("briefcase.fill") : QStringLiteral("leaf.fill"));
        QVERIFY(stored.isLocked);
        QCOMPARE(stored.name, QStringLiteral("Work"));
        QVERIFY(f.isOpen());
        QCOMPARE(f.editor->theme(), stored);
        QVERIFY(f.editor->lockSwitch()->isChecked());
        QCOMPARE(f.swatch(ThemeTint::Graphite)->isChecked(), tint);
        QCOMPARE(f.swatch(ThemeTint::Blue)->isChecked(), !tint);
        QCOMPARE(f.cell(QStringLiteral("leaf.fill"))->isChecked(), !tint);
        QCOMPARE(f.cell(QStringLiteral("briefcase.fill"))->isChecked(), tint);
        QCOMPARE(f.editor->nameField()->text(), QStringLiteral("Not yet"));
    }

    void lockSwitchAppliesAtOnce()
    {
        EditorFixture f;
        f.type(QStringLiteral("Not yet"));
        f.click(f.editor->lockSwitch());
        QVERIFY(f.stored().isLocked);
        QVERIFY(f.editor->lockSwitch()->isChecked());
        f.click(f.editor->lockSwitch());
        QVERIFY(!f.stored().isLocked);
        QVERIFY(!f.editor->lockSwitch()->isChecked());
        QCOMPARE(f.stored().name, QStringLiteral("Work"));
        QVERIFY(f.isOpen());
    }

    // Every way to commit applies the typed name as the model decides (trimmed; blank keeps the
    // old one; an unchanged name is not applied, so it does not lock the theme), closes the
    // editor and hands the keyboard back to the search field.
    void commitAppliesTheName_data()
    {
        QTest::addColumn<Commit>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("locked");
        const QList<std::pair<const char*, Commit>> ways { { "Done", Commit::Done }, { "Return", Commit::Return },
            { "backdrop", Commit::Backdrop }, { "card's shadow", Commit::CardShadow } };
        for (const auto& [label, how] : ways) {
            QTest::addRow("%s, new name", label) << how << QStringLiteral("  Projects ") << QStringLiteral("Projects")
                                                 << true;
            QTest::addRow("%s, blank", label) << how << QStringLiteral("   ") << QStringLiteral("Work") << false;
        }
        QTest::newRow("Done, empty") << Commit::Done << QString() << QStringLiteral("Work") << false;
        QTest::newRow("Done, unchanged") << Commit::Done << QStringLiteral("Work") << QStringLiteral("Work") << false;
    }
    void commitAppliesTheName()
    {
        QFETCH(Commit, how);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, locked);
        EditorFixture f;
        const qint64 focusRequests = f.model->search().searchFocusRequest();
        f.editor->nameField()->clear();
        if (!typed.isEmpty())
            f.type(typed);
        const QRect card = f.editor->cardRect().toRect();
        switch (how) {
        case Commit::Done: f.click(f.editor->doneButton()); break;
        case Commit::Return: QTest::keyClick(f.editor->nameField(), Qt::Key_Return); break;
        case Commit::Backdrop: f.click(f.editor.get(), QPoint(20, 20)); break;
        case Commit::CardShadow: {
            // Inside the card's widget but below the card: its shadow, part of the backdrop.
            QWidget* widget = f.editor->card();
            const QPoint below(card.center().x(), card.bottom() + 6);
            QVERIFY(widget->geometry().contains(below));
            f.click(widget, widget->mapFrom(f.editor.get(), below));
            break;
        }
        }
        QCOMPARE(f.stored().name, expected);
        QCOMPARE(f.stored().isLocked, locked);
        QVERIFY(!f.model->editingThemeID());
        QCOMPARE(f.model->search().searchFocusRequest(), focusRequests + 1);
    }

    // A click on the card itself, away from its controls, is not the backdrop's.
    void clickOnTheCardKeepsEditing()
    {
        EditorFixture f;
        f.type(QStringLiteral("Projects"));
        QWidget* card = f.editor->card();
        const QPointF inside = f.editor->cardRect().topLeft() + QPointF(12, 12);
        f.click(card, card->mapFrom(f.editor.get(), inside.toPoint()));
        QVERIFY(f.isOpen());
        QCOMPARE(f.stored().name, QStringLiteral("Work"));
    }

    void deleteThemeSendsItsFoldersToTheInbox()
    {
        EditorFixture f;
        const FolderItem a = f.keep(QStringLiteral("Invoices"), f.theme.id);
        const FolderItem b = f.keep(QStringLiteral("Contracts"), f.theme.id);
        f.store->setThemeLocked(f.theme.id, true);
        const qint64 focusRequests = f.model->search().searchFocusRequest();
        f.type(QStringLiteral("Discarded"));
        f.click(f.editor->deleteButton());

        QVERIFY(!f.store->theme(f.theme.id));
        QVERIFY(!f.model->editingThemeID());
        QCOMPARE(f.model->search().searchFocusRequest(), focusRequests);
        QCOMPARE(f.store->folders(Theme::inboxID()).size(), 2);
        for (const QUuid& id : { a.id, b.id }) {
            const FolderItem folder = *f.store->folder(id);
            QVERIFY(!folder.themeID);
            QVERIFY(!folder.isThemeLockedByUser);
        }
    }

    // Escape closes without the typed name; what was already chosen stays.
    void escapeClosesWithoutTheName()
    {
        EditorFixture f;
        f.click(f.swatch(ThemeTint::Mint));
        f.type(QStringLiteral("Discarded"));
        QTest::keyClick(f.editor->nameField(), Qt::Key_Escape);
        QVERIFY(!f.model->editingThemeID());
        QCOMPARE(f.stored().name, QStringLiteral("Work"));
        QCOMPARE(f.stored().tint, ThemeTint::Mint);
    }

    // Closed by someone else (the panel hiding): the editor on its way out changes nothing.
    void closedElsewhereChangesNothing()
    {
        EditorFixture f;
        f.type(QStringLiteral("Discarded"));
        f.model->setEditingThemeID(std::nullopt);
        f.editor->commit();
        f.editor->chooseTint(ThemeTint::Red);
        f.editor->deleteTheme();
        const Theme stored = f.stored();
        QCOMPARE(stored.name, QStringLiteral("Work"));
        QCOMPARE(stored.tint, ThemeTint::Blue);
        QVERIFY(!stored.isLocked);
    }

    // A symbol the set does not know highlights no cell until one is chosen.
    void unknownSymbolHighlightsNoCell()
    {
        EditorFixture f(QStringLiteral("no.such.symbol"));
        for (QAbstractButton* cell : f.editor->symbolCells())
            QVERIFY(!cell->isChecked());
        f.click(f.cell(QStringLiteral("star.fill")));
        QCOMPARE(f.stored().symbol, QStringLiteral("star.fill"));
        QVERIFY(f.cell(QStringLiteral("star.fill"))->isChecked());
    }

    // The snapshot behind the card is blurred and dimmed once; the panel's transparent corners
    // stay clear, and its edges are not darkened by the blur.
    void backdropIsBlurredDimmedAndKeepsTheOutline_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("snapshot at ratio 1") << 1.0;
        QTest::newRow("snapshot at ratio 2") << 2.0;
    }
    void backdropIsBlurredDimmedAndKeepsTheOutline()
    {
        QFETCH(qreal, ratio);
        EditorFixture f;
        const QSize size = f.editor->size();
        QImage snapshot(size * ratio, QImage::Format_ARGB32_Premultiplied);
        snapshot.setDevicePixelRatio(ratio);
        snapshot.fill(Qt::transparent);
        {
            QPainter painter(&snapshot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 30, 30);
            painter.fillRect(QRect(300, 0, 300, size.height()), Qt::black); // a sharp edge at x = 300
        }
        f.editor->setBackdrop(snapshot);
        const QImage backdrop = f.editor->backdrop().toImage();
        QCOMPARE(backdrop.size(), size * f.editor->devicePixelRatioF());

        QCOMPARE(qAlpha(backdrop.pixel(1, 1)), 0); // outside the rounded corner
        // The whole snapshot covers the whole overlay, whatever its pixel ratio.
        const QRgb farCorner = backdrop.pixel(backdrop.width() - 40, backdrop.height() - 40);
        QCOMPARE(qAlpha(farCorner), 255);
        QVERIFY(qRed(farCorner) > 150);
        const QRgb middle = backdrop.pixel(150, size.height() / 2);
        QCOMPARE(qAlpha(middle), 255);
        QVERIFY2(qAbs(qRed(middle) - 184) <= 3, qPrintable(QString::number(qRed(middle)))); // white dimmed by 0.28
        const QRgb edge = backdrop.pixel(0, size.height() / 2);
        QVERIFY2(qRed(edge) >= 180, qPrintable(QString::number(qRed(edge))));
        // The sharp edge is spread over a few pixels either side.
        const int before = qRed(backdrop.pixel(298, size.height() / 2));
        const int after = qRed(backdrop.pixel(301, size.height() / 2));
        QVERIFY2(before < 180 && before > after && after > 0, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
    }

    // The entrance grows the card from 0.92 with a fade; the exit ends with exitFinished()
    // and takes no input on the way.
    void entranceAndExit()
    {
        EditorFixture f;
        MotionClock::pin(1000);
        f.editor->playEntrance();
        QCOMPARE(f.editor->presentation(), 0.0);
        MotionClock::pin(1000.08);
        const double early = f.editor->presentation();
        QVERIFY(early > 0 && early < 1);
        MotionClock::pin(1010);
        QTRY_VERIFY(!f.editor->card()->graphicsEffect());
        QCOMPARE(f.editor->presentation(), 1.0);

        QSignalSpy finished(f.editor.get(), &ThemeEditorOverlay::exitFinished);
        f.editor->playExit();
        QVERIFY(f.editor->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(f.editor->nameField()->isReadOnly());
        QCOMPARE(finished.size(), 0);
        MotionClock::pin(1020);
        QVERIFY(finished.wait(2000));
        QCOMPARE(f.editor->presentation(), 0.0);
    }
};

QTEST_MAIN(TestThemeEditor)
#include "tst_ThemeEditor.moc"
