// The sort report, the rename proposal and the suggestions row on the real model.
#include "PanelViewFixture.h"
#include "kit/PanelButton.h"
#include "panel/AliasSuggestionBanner.h"
#include "panel/SortUndoBanner.h"
#include "panel/SuggestionChip.h"
#include "panel/SuggestionsRow.h"
#include "support/ModelStaging.h"
#include "tiles/Homonyms.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// Brings a real model into a known state, builds a banner or the suggestions row on it, clicks its
// buttons, and reads the result back from the model, the store and the widget. Each of these tests
// has its own ModelFixture, so none depends on another. No test refreshes a widget after a change:
// the widgets are expected to follow the model by themselves. The wording of the sort report is
// checked apart, through static functions that need neither widget nor model.
Theme theme(const QString& name, qint64 order)
{
    Theme t;
    t.id = QUuid::createUuid();
    t.name = name;
    t.order = order;
    return t;
}

} // namespace

class tst_Banners : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(panelviews::pinFont()); }

    void reportText_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<QStringList>("created"); // names of new themes, by their index below
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        const QString movedNote = QStringLiteral(
            "Moved folders show where they came from. Locked themes and folders you placed yourself did not move.");
        const QString leftNote
            = QStringLiteral("Locked themes and folders you placed yourself were left as they were.");
        QTest::newRow("one moved") << 1 << QStringList() << QStringList() << "1 folder moved" << movedNote;
        // The names arrive as B, A and are expected as A, B, because the test gives A the order 1
        // and B the order 2.
        QTest::newRow("moved, new and removed")
            << 3 << QStringList({ "B", "A" }) << QStringList({ "X" })
            << QString::fromUtf8("3 folders moved · new: A, B · removed: X") << movedNote;
        QTest::newRow("nothing") << 0 << QStringList() << QStringList() << "Everything was already in its place."
                                 << leftNote;
        // The note depends on the number of folders moved: with none moved it is the second one,
        // even when themes were created or removed.
        QTest::newRow("new only") << 0 << QStringList({ "A" }) << QStringList() << "new: A" << leftNote;
        QTest::newRow("removed only") << 0 << QStringList() << QStringList({ "X", "Y" }) << "removed: X, Y" << leftNote;
    }
    void reportText()
    {
        QFETCH(int, moved);
        QFETCH(QStringList, created);
        QFETCH(QStringList, removed);
        QFETCH(QString, text);
        QFETCH(QString, note);
        SortReport report;
        // The keys are random because only their number reaches the text; with 3 of them it starts
        // with "3 folders moved".
        for (int i = 0; i < moved; ++i)
            report.movedFrom.insert(QUuid::createUuid(), QStringLiteral("To sort"));
        // This theme is not among the new IDs, so its name must stay out of the text.
        QList<Theme> themes { theme("Old", 0) };
        // Listed in the array out of order: the text follows their order.
        for (const QString& name : created) {
            const Theme t = theme(name, name == "A" ? 1 : 2);
            themes.append(t);
            report.newThemeIDs.insert(t.id);
        }
        report.newThemeIDs.insert(QUuid::createUuid()); // a theme since deleted: skipped
        report.removedThemeNames = removed;
        QCOMPARE(SortUndoBanner::reportText(report, themes), text);
        QCOMPARE(SortUndoBanner::noteText(report), note);
    }

    // Keep forgets the report and leaves the folders; Undo puts them back through the model.
    void keepAndUndo()
    {
        ModelFixture f;
        const Theme work = f.store->addTheme("Work", "briefcase.fill", ThemeTint::Blue, false);
        const FolderItem a = f.keep("A");
        const FolderItem b = f.keep("B");
        // Taken after the theme and both folders exist but before the moves. Undo is compared with
        // this state, so Work must survive it and just the two moves be reversed.
        const FolderStore::Arrangement before(f.store->folders(), f.store->themes());
        f.store->moveFolderToTheme(a.id, work.id);
        f.store->moveFolderToTheme(b.id, work.id);
        const QList<FolderItem> sorted = f.store->folders();
        // The report compares the earlier arrangement with the store as it is now, so it has to be
        // made after the moves.
        SortReport report = SortController::makeSortReport(before, *f.store);
        // Where the folders came from is filled in by hand; these two entries give the "2 folders
        // moved" expected below.
        report.movedFrom = { { a.id, "To sort" }, { b.id, "To sort" } };
        ModelStaging::setLastSort(*f.model, report);

        SortUndoBanner banner(f.model.get());
        banner.resize(800, banner.sizeHint().height());
        // A widget without a parent starts out hidden, so this proves that the banner showed
        // itself for the staged report.
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.shownText(), QStringLiteral("2 folders moved"));
        QTest::mouseClick(banner.keepButton(), Qt::LeftButton);
        QVERIFY(!f.model->sorting().lastSort());
        QVERIFY(banner.isHidden());
        QCOMPARE(f.store->folders(), sorted);

        // Keep left the arrangement alone, so the same report still fits and can be staged again.
        // The banner must come back from hidden, which means that it goes on following the model
        // after it was dismissed.
        ModelStaging::setLastSort(*f.model, report);
        QVERIFY(!banner.isHidden());
        QTest::mouseClick(banner.undoButton(), Qt::LeftButton);
        QVERIFY(!f.model->sorting().lastSort());
        // Folders and themes are compared whole, so a change of order or of any compared field
        // would also count as a failed undo.
        QCOMPARE(f.store->folders(), before.folders());
        QCOMPARE(f.store->themes(), before.themes());
        QVERIFY(banner.isHidden());
    }

    // Once the arrangement changes again the sort can no longer be undone: the banner goes.
    void goneWhenArrangementChanges()
    {
        ModelFixture f;
        const FolderItem a = f.keep("A");
        const Theme later = f.store->addTheme("Later", "star.fill", ThemeTint::Red, false);
        // The arrangement is compared with itself, giving a report without any moves. The banner
        // still appears for it and says that everything was in its place.
        ModelStaging::setLastSort(
            *f.model, SortController::makeSortReport({ f.store->folders(), f.store->themes() }, *f.store));
        SortUndoBanner banner(f.model.get());
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.shownText(), QStringLiteral("Everything was already in its place."));
        // An ordinary move, made after the report was staged, is enough to end the undo; no button
        // is clicked.
        f.store->moveFolderToTheme(a.id, later.id);
        QVERIFY(!f.model->undoableSort());
        QVERIFY(banner.isHidden());
    }

    // The proposal names the folder by its name on disk, not by its alias.
    void aliasProposal()
    {
        ModelFixture f;
        const FolderItem folder = f.keep("prj-2024");
        // Gives the folder an alias that differs from its name on disk, as otherwise the text
        // could not show which of the two it uses.
        f.store->updateFolder(folder.id, [](FolderItem& item) { item.alias = QStringLiteral("Projects"); });
        f.model->setAliasSuggestion(AppModel::AliasSuggestion { folder.id, QStringLiteral("Client Projects") });
        // The banner gets the folder and the proposed name directly, so both must match the
        // suggestion set in the model just before.
        AliasSuggestionBanner banner(f.model.get(), *f.store->folder(folder.id), QStringLiteral("Client Projects"));
        QCOMPARE(banner.shownText(), QString::fromUtf8("Rename “\u2068prj-2024\u2069” to “\u2068Client Projects\u2069”?"));

        QTest::mouseClick(banner.notNowButton(), Qt::LeftButton);
        QVERIFY(!f.model->aliasSuggestion());
        QCOMPARE(f.store->folder(folder.id)->alias, QStringLiteral("Projects"));

        // Not now has cleared the suggestion, so it is set again for the other button; the same
        // banner serves for both.
        f.model->setAliasSuggestion(AppModel::AliasSuggestion { folder.id, QStringLiteral("Client Projects") });
        QTest::mouseClick(banner.renameButton(), Qt::LeftButton);
        QVERIFY(!f.model->aliasSuggestion());
        QCOMPARE(f.store->folder(folder.id)->alias, QStringLiteral("Client Projects"));
    }

    // Chips: names, tooltips, the difference pill only for namesakes; the wheel moves them
    // sideways.
    void suggestionChips()
    {
        // Two folders share the last part of their path, Work, and the third has a name of its
        // own. So the first two chips need a difference to be told apart, and Recipes must have
        // none.
        ModelFixture f;
        const QString a = f.makeFolder("Clients/Work");
        const QString b = f.makeFolder("Home/Work");
        const QString c = f.makeFolder("Recipes");
        ModelStaging::setSuggestions(
            *f.model, { ModelFixture::candidate(a), ModelFixture::candidate(b), ModelFixture::candidate(c) });
        QWidget root;
        // Installed on the root before the row is created beneath it; the row is never handed the
        // namesakes itself.
        Homonyms::install(&root, f.model->suggestionHomonyms());
        auto* row = new SuggestionsRow(f.model.get(), &root);
        root.resize(300, 80);
        // No layout manages the row, so it is sized by hand, and narrow enough that three chips do
        // not fit.
        row->resize(300, 80);
        const QList<SuggestionsRow::Chip*> chips = row->chips();
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0]->name(), QStringLiteral("Work"));
        QCOMPARE(chips[0]->toolTip(), a);
        QCOMPARE(chips[0]->addButton()->toolTip(), QStringLiteral("Add"));
        QCOMPARE(chips[0]->dismissButton()->toolTip(), QStringLiteral("Not interested"));
        QVERIFY(!chips[0]->difference().isEmpty());
        QVERIFY(!chips[1]->difference().isEmpty());
        QVERIFY(chips[2]->difference().isEmpty());

        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QScrollBar* bar = row->scrollArea()->horizontalScrollBar();
        // Without something to scroll, the wheel check below could not succeed.
        QVERIFY(bar->maximum() > 0);
        // The wheel turns one notch down with no sideways part, so any movement of the horizontal
        // bar comes from the row turning one direction into the other.
        QWheelEvent wheel(QPointF(10, 10), row->scrollArea()->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
            QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(row->scrollArea()->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
    }

    // Not interested is remembered, also after the program starts again.
    void dismissedForGood()
    {
        ModelFixture f;
        const QString path = f.makeFolder("Downloads");
        ModelStaging::setSuggestions(*f.model, { ModelFixture::candidate(path) });
        SuggestionsRow row(f.model.get());
        QCOMPARE(row.chips().size(), 1);
        QTest::mouseClick(row.chips().first()->dismissButton(), Qt::LeftButton);
        QVERIFY(f.store->dismissedSuggestionPaths().contains(path));
        // Saved explicitly, because the second store below reads the same file and stands for the
        // program starting again.
        f.store->save();
        FolderStore again(f.store->fileURL());
        QVERIFY(again.dismissedSuggestionPaths().contains(path));
        QVERIFY(f.model->onboarding().suggestions().isEmpty());
        QVERIFY(row.chips().isEmpty());
        QVERIFY(row.isHidden());
        // Dismissing a suggestion must not keep the folder as a side effect.
        QVERIFY(!f.store->folder(path));
    }

    // Add takes the chip away and keeps the folder.
    void addSuggestion()
    {
        // The counterpart of dismissing: the chip goes in both cases, but here the path ends up
        // among the kept folders and stays off the dismissed list.
        ModelFixture f;
        const QString path = f.makeFolder("Invoices");
        ModelStaging::setSuggestions(*f.model, { ModelFixture::candidate(path) });
        SuggestionsRow row(f.model.get());
        QTest::mouseClick(row.chips().first()->addButton(), Qt::LeftButton);
        QVERIFY(f.model->onboarding().suggestions().isEmpty());
        QVERIFY(row.chips().isEmpty());
        QVERIFY(f.store->folder(path).has_value());
        QVERIFY(!f.store->dismissedSuggestionPaths().contains(path));
    }
};

QTEST_MAIN(tst_Banners)
#include "tst_Banners.moc"
