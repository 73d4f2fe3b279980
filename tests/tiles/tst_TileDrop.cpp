// Drags over a folder tile: synthetic drag events carrying real QMimeData on a tile of the real
// model and library, with real files in a temporary folder.

#include "PinnedFont.h"
#include "kit/Appearance.h"
#include "kit/FrameTicker.h"
#include "model/DragSupport.h"
#include "support/ModelFixture.h"
#include "tiles/FolderTileView.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QTest>

namespace {

using Haptic = Feedback::HapticPattern;

QList<QUrl> urls(const QStringList& paths)
{
    QList<QUrl> list;
    for (const QString& path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

std::unique_ptr<QMimeData> fileDrag(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls(paths));
    return data;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

struct DropEvents {
    QWidget* target;
    QPoint at { 40, 40 };
    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    // Enter and one move; whether the tile took the drag, and with which action.
    std::pair<bool, Qt::DropAction> enter(const QMimeData* data)
    {
        QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return { false, Qt::IgnoreAction };
        QDragMoveEvent move(at + QPoint(2, 1), offered, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        return { move.isAccepted(), move.dropAction() };
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(target, &event);
    }
    std::pair<bool, Qt::DropAction> drop(const QMimeData* data)
    {
        QDropEvent event(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return { event.isAccepted(), event.dropAction() };
    }
};

// Two themes with a folder each, a folder in the inbox, and files outside the library.
struct DropScene {
    ModelFixture f;
    Theme work;
    Theme home;
    FolderItem projects; // in "Work"
    FolderItem recipes; // in "Home"
    FolderItem inbox; // no theme
    QString outside;

    DropScene()
    {
        QList<Theme> themes;
        work = Theme { QUuid::createUuid(), QStringLiteral("Work"), QStringLiteral("briefcase.fill"),
            ThemeTint::Blue, 0, false, 0, false };
        home = Theme { QUuid::createUuid(), QStringLiteral("Home"), QStringLiteral("house.fill"), ThemeTint::Green,
            1, false, 0, false };
        f.store->setThemes({ work, home });
        projects = f.keep(QStringLiteral("Projects"), work.id);
        recipes = f.keep(QStringLiteral("Recipes"), home.id);
        inbox = f.keep(QStringLiteral("Downloads"));
        outside = f.dir.filePath(QStringLiteral("Outside"));
        QDir().mkpath(outside);
    }

    QStringList themeOrder() const
    {
        QStringList names;
        for (const Theme& theme : f.store->sortedThemes())
            names.append(theme.name);
        return names;
    }
    QStringList folderOrder() const
    {
        QStringList names;
        for (const FolderItem& folder : f.store->folders())
            names.append(QFileInfo(folder.path).fileName());
        return names;
    }
};

// Lets the drop's queued work and the drop worker finish.
void settleDrops(ModelFixture& f, const std::function<bool()>& done = [] { return true; })
{
    QCoreApplication::processEvents();
    static_cast<void>(QTest::qWaitFor(done, 5000));
    f.scheduler->advance(1.0);
}

} // namespace

class TestTileDrop : public QObject {
    Q_OBJECT

    enum class Drag {
        filesFromOutside,
        otherKeptFolder,
        ownFolder,
        ownPathFromOutside,
        themeCard,
        foundFolder,
        remoteURL,
        plainText,
    };

private slots:
    void initTestCase() { pinApplicationFont(); }

    // Which drags a tile takes, and the feedback it shows for them.
    void whatATileTakes_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("accepted");
        // The feedback: -1 for none, else a TileDropKind.
        QTest::addColumn<int>("kind");

        const int none = -1;
        const int files = int(TileDropKind::files);
        const int reorder = int(TileDropKind::reorder);
        QTest::newRow("files from outside") << int(Drag::filesFromOutside) << "projects" << false << true << files;
        QTest::newRow("another kept folder") << int(Drag::otherKeptFolder) << "projects" << false << true << reorder;
        QTest::newRow("the tile's own folder") << int(Drag::ownFolder) << "projects" << false << false << none;
        QTest::newRow("its own path among files")
            << int(Drag::ownPathFromOutside) << "projects" << false << false << none;
        QTest::newRow("a theme card over a themed folder")
            << int(Drag::themeCard) << "projects" << false << true << none;
        QTest::newRow("a theme card over an inbox folder")
            << int(Drag::themeCard) << "inbox" << false << false << none;
        QTest::newRow("a found folder") << int(Drag::foundFolder) << "projects" << false << true << files;
        QTest::newRow("only a remote address") << int(Drag::remoteURL) << "projects" << false << false << none;
        QTest::newRow("only text") << int(Drag::plainText) << "projects" << false << false << none;
        QTest::newRow("files onto a missing folder")
            << int(Drag::filesFromOutside) << "projects" << true << false << none;
        QTest::newRow("a kept folder onto a missing folder")
            << int(Drag::otherKeptFolder) << "projects" << true << true << reorder;
        QTest::newRow("a found folder onto a missing folder")
            << int(Drag::foundFolder) << "projects" << true << true << none;
    }

    void whatATileTakes()
    {
        QFETCH(int, drag);
        QFETCH(QString, onto);
        QFETCH(bool, missing);
        QFETCH(bool, accepted);
        QFETCH(int, kind);

        DropScene s;
        const FolderItem target = onto == QLatin1String("inbox") ? s.inbox : s.projects;
        if (missing)
            s.f.store->setMissingFolderIDs({ target.id });
        FolderTileView tile(s.f.model.get(), target, ThemeTint::Blue);
        tile.resize(tile.sizeHint());

        auto data = std::make_unique<QMimeData>();
        switch (Drag(drag)) {
        case Drag::filesFromOutside:
            data->setUrls(urls({ writeFile(s.outside + QStringLiteral("/a.txt"), "a") }));
            break;
        case Drag::otherKeptFolder:
            s.f.model->dropController().startFolderDrag(s.recipes.id);
            data.reset(DragSupport::folderPayload(s.recipes));
            break;
        case Drag::ownFolder:
            s.f.model->dropController().startFolderDrag(target.id);
            data.reset(DragSupport::folderPayload(target));
            break;
        case Drag::ownPathFromOutside:
            data->setUrls(urls({ writeFile(s.outside + QStringLiteral("/a.txt"), "a"), target.path }));
            break;
        case Drag::themeCard:
            s.f.model->dropController().startThemeDrag(s.home.id);
            data.reset(DragSupport::themePayload(s.home));
            break;
        case Drag::foundFolder: {
            const QString found = s.f.makeFolder(QStringLiteral("Found"));
            s.f.model->dropController().startFoundFolderDrag(QUrl::fromLocalFile(found));
            data.reset(DragSupport::filePayload(found));
            break;
        }
        case Drag::remoteURL:
            data->setUrls({ QUrl(QStringLiteral("https://example.org/a.txt")) });
            break;
        case Drag::plainText:
            data->setText(QStringLiteral("Hello"));
            break;
        }

        DropEvents events { &tile };
        QCOMPARE(events.enter(data.get()).first, accepted);
        QCOMPARE(tile.dropKind() ? int(*tile.dropKind()) : -1, kind);
        events.leave();
        QCOMPARE(tile.dropKind(), std::nullopt);
    }

    // Files from another program are taken as a copy whatever the source proposes: a source
    // told "moved" may delete its own copy, and the files are moved here by the model itself.
    // While they are over the tile the drag shows the move the model will make (no key held).
    void dropsFromOtherProgramsAreCopies_data()
    {
        QTest::addColumn<int>("offeredFlags");
        QTest::addColumn<int>("shownAction");
        QTest::addColumn<int>("reportedAction");
        QTest::newRow("copy or move") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::MoveAction)
                                      << int(Qt::CopyAction);
        QTest::newRow("copy, move or link")
            << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << int(Qt::MoveAction) << int(Qt::CopyAction);
        QTest::newRow("link or move") << int(Qt::LinkAction | Qt::MoveAction) << int(Qt::MoveAction)
                                      << int(Qt::LinkAction);
        QTest::newRow("only copy") << int(Qt::CopyAction) << int(Qt::CopyAction) << int(Qt::CopyAction);
        QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::IgnoreAction) << int(Qt::IgnoreAction);
    }

    void dropsFromOtherProgramsAreCopies()
    {
        QFETCH(int, offeredFlags);
        QFETCH(int, shownAction);
        QFETCH(int, reportedAction);
        const Qt::DropActions offered = Qt::DropActions(offeredFlags);
        const Qt::DropAction reported = Qt::DropAction(reportedAction);
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        const QString file = writeFile(s.outside + QStringLiteral("/Report.pdf"), "pdf");
        const auto data = fileDrag({ file });

        DropEvents events { &tile };
        events.offered = offered;
        const auto [taken, whileOver] = events.enter(data.get());
        QCOMPARE(taken, reported != Qt::IgnoreAction);
        if (!taken)
            return;
        QCOMPARE(whileOver, Qt::DropAction(shownAction));
        const auto [dropped, action] = events.drop(data.get());
        QVERIFY(dropped);
        QCOMPARE(action, reported);
        QCOMPARE(tile.dropKind(), std::nullopt);

        // The model moves the file in itself (no key held).
        const QString landed = s.projects.path + QStringLiteral("/Report.pdf");
        // The file lands before the drop's end reaches the GUI thread: wait for both.
        settleDrops(s.f, [&] {
            return QFile::exists(landed) && s.f.feedback->haptics.contains(Haptic::alignment);
        });
        QVERIFY(QFile::exists(landed));
        QVERIFY(!QFile::exists(file));
        QVERIFY(s.f.feedback->haptics.contains(Haptic::alignment));
    }

    // A kept folder let go over another tile goes before it, into its theme, with a tap.
    void aKeptFolderIsPutBeforeTheTile()
    {
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        s.f.model->dropController().startFolderDrag(s.recipes.id);
        const std::unique_ptr<QMimeData> data(DragSupport::folderPayload(s.recipes));

        DropEvents events { &tile };
        QVERIFY(events.enter(data.get()).first);
        QCOMPARE(tile.dropKind(), TileDropKind::reorder);
        QVERIFY(events.drop(data.get()).first);
        QCOMPARE(tile.dropKind(), std::nullopt);
        settleDrops(s.f);

        QCOMPARE(s.folderOrder(), QStringList({ "Recipes", "Projects", "Downloads" }));
        const FolderItem moved = *s.f.store->folder(s.recipes.id);
        QCOMPARE(moved.themeID, std::optional<QUuid>(s.work.id));
        QVERIFY(moved.isThemeLockedByUser);
        QCOMPARE(s.f.feedback->haptics, QList<Haptic>({ Haptic::generic }));
        QCOMPARE(s.f.model->drag().draggingFolderID(), std::nullopt);
        // Nothing went into the folder on disk.
        QVERIFY(QFileInfo(s.recipes.path).isDir());
        QVERIFY(!QFileInfo::exists(s.projects.path + QStringLiteral("/Recipes")));
    }

    // The drop runs on the drag's state as it was at the drop: our own drag ending right after
    // (QDrag::exec returning) must not turn a reorder into a move of the folder on disk.
    void theDragEndingBeforeTheWorkKeepsTheReorder()
    {
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        s.f.model->dropController().startFolderDrag(s.recipes.id);
        const std::unique_ptr<QMimeData> data(DragSupport::folderPayload(s.recipes));
        DropEvents events { &tile };
        QVERIFY(events.enter(data.get()).first);
        QVERIFY(events.drop(data.get()).first);
        s.f.model->endDrag();
        settleDrops(s.f);
        QCOMPARE(s.folderOrder(), QStringList({ "Recipes", "Projects", "Downloads" }));
        QVERIFY(QFileInfo(s.recipes.path).isDir());
    }

    // A theme card let go over a folder goes before the folder's theme, when the dragged text
    // is that card's name and both themes still exist.
    void aThemeCardIsPutBeforeTheFoldersTheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("removeTarget");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("its own name") << "Home" << false << QStringList({ "Home", "Work" });
        QTest::newRow("another text") << "Work" << false << QStringList({ "Work", "Home" });
        QTest::newRow("the folder's theme is gone") << "Home" << true << QStringList({ "Home" });
    }

    void aThemeCardIsPutBeforeTheFoldersTheme()
    {
        QFETCH(QString, text);
        QFETCH(bool, removeTarget);
        QFETCH(QStringList, order);
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        s.f.model->dropController().startThemeDrag(s.home.id);
        Theme dragged = s.home;
        dragged.name = text;
        const std::unique_ptr<QMimeData> data(DragSupport::themePayload(dragged));

        DropEvents events { &tile };
        QVERIFY(events.enter(data.get()).first);
        // A theme shows no highlight on a tile.
        QCOMPARE(tile.dropKind(), std::nullopt);
        if (removeTarget) {
            // The folder keeps pointing at the theme it had.
            QList<Theme> themes = s.f.store->themes();
            themes.removeIf([&](const Theme& t) { return t.id == s.work.id; });
            s.f.store->setThemes(themes);
        }
        const qint64 version = s.f.store->arrangementVersion();
        QVERIFY(events.drop(data.get()).first);
        settleDrops(s.f);
        QCOMPARE(s.themeOrder(), order);
        const bool moved = order.first() == QLatin1String("Home") && !removeTarget;
        QCOMPARE(s.f.store->arrangementVersion() != version, moved);
        // Only a drop that moved the theme ends the theme's drag; otherwise the drag's end does.
        QCOMPARE(s.f.model->drag().draggingThemeID().has_value(), !moved);
    }

    // A folder found on disk is kept next to the tile's folder, not moved into it.
    void aFoundFolderIsAddedNextToTheTile()
    {
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        const QString found = s.f.makeFolder(QStringLiteral("Invoices"));
        s.f.model->dropController().startFoundFolderDrag(QUrl::fromLocalFile(found));
        const std::unique_ptr<QMimeData> data(DragSupport::filePayload(found));

        DropEvents events { &tile };
        QVERIFY(events.enter(data.get()).first);
        QVERIFY(events.drop(data.get()).first);
        settleDrops(s.f);

        const std::optional<FolderItem> kept = s.f.store->folder(found);
        QVERIFY(kept);
        QCOMPARE(kept->themeID, std::optional<QUuid>(s.work.id));
        QCOMPARE(s.folderOrder(), QStringList({ "Invoices", "Projects", "Recipes", "Downloads" }));
        QVERIFY(QFileInfo(found).isDir());
        QVERIFY(!QFileInfo::exists(s.projects.path + QStringLiteral("/Invoices")));
        QCOMPARE(s.f.model->drag().draggingDiskURL(), std::nullopt);
    }

    // Files that hold the folder itself are not taken, and nothing moves even when the
    // drop arrives without a drag that entered first.
    void aDropHoldingTheFolderItselfDoesNothing()
    {
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        const QString file = writeFile(s.outside + QStringLiteral("/a.txt"), "a");
        const auto data = fileDrag({ file, s.projects.path });

        DropEvents events { &tile };
        QVERIFY(!events.enter(data.get()).first);
        QVERIFY(!events.drop(data.get()).first);
        settleDrops(s.f);
        QVERIFY(QFile::exists(file));
        QVERIFY(QFileInfo(s.projects.path).isDir());
        QCOMPARE(s.f.feedback->beeps, 0);
    }

    // A missing folder may be the empty mount point of a disk that is not connected: files
    // are not taken, and nothing lands in it.
    void aMissingFolderRefusesFiles()
    {
        DropScene s;
        s.f.store->setMissingFolderIDs({ s.projects.id });
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        const QString file = writeFile(s.outside + QStringLiteral("/a.txt"), "a");
        const auto data = fileDrag({ file });

        DropEvents events { &tile };
        QVERIFY(!events.enter(data.get()).first);
        QCOMPARE(tile.dropKind(), std::nullopt);
        const auto [dropped, action] = events.drop(data.get());
        QVERIFY(!dropped);
        settleDrops(s.f);
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFile::exists(s.projects.path + QStringLiteral("/a.txt")));
    }

    // The drag's URLs are read once, when it enters, and that reading serves its drop.
    void urlsAreReadOncePerDrag()
    {
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        const QString a = writeFile(s.outside + QStringLiteral("/a.txt"), "a");
        const QString b = writeFile(s.outside + QStringLiteral("/b.txt"), "b");
        const auto data = fileDrag({ a });
        DropEvents events { &tile };
        QVERIFY(events.enter(data.get()).first);
        // Whatever the data says later, the drop uses what was read on entering.
        data->setUrls(urls({ b }));
        QVERIFY(events.drop(data.get()).first);
        settleDrops(s.f, [&] { return !QFile::exists(a); });
        QVERIFY(!QFile::exists(a));
        QVERIFY(QFile::exists(b));
    }

    // While files are over a tile the drag shows what the drop will do: a copy while Alt is
    // held, a move otherwise (Ctrl asks for the move across file systems too); a reorder is a
    // move whatever the keys. Another program is told only what it offers.
    void theOperationFollowsTheKeys_data()
    {
        QTest::addColumn<bool>("reorder");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("shown");
        const int copy = Qt::CopyAction, move = Qt::MoveAction, link = Qt::LinkAction;
        const int all = copy | move | link;
        QTest::newRow("files, no key") << false << int(Qt::NoModifier) << all << move;
        QTest::newRow("files, Alt") << false << int(Qt::AltModifier) << all << copy;
        QTest::newRow("files, Ctrl") << false << int(Qt::ControlModifier) << all << move;
        QTest::newRow("files, Alt and Ctrl") << false << int(Qt::AltModifier | Qt::ControlModifier) << all << copy;
        QTest::newRow("files, no key, a source that offers no move") << false << int(Qt::NoModifier) << copy << copy;
        QTest::newRow("files, Alt, a source that offers no copy") << false << int(Qt::AltModifier) << (link | move)
                                                                   << link;
        QTest::newRow("a kept folder, Alt") << true << int(Qt::AltModifier) << all << move;
    }
    void theOperationFollowsTheKeys()
    {
        QFETCH(bool, reorder);
        QFETCH(int, keys);
        QFETCH(int, offered);
        QFETCH(int, shown);
        DropScene s;
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        std::unique_ptr<QMimeData> data;
        if (reorder) {
            s.f.model->dropController().startFolderDrag(s.recipes.id);
            data.reset(DragSupport::folderPayload(s.recipes));
        } else {
            data = fileDrag({ writeFile(s.outside + QStringLiteral("/a.txt"), "a") });
        }
        DropEvents events { &tile };
        events.offered = Qt::DropActions(offered);
        // Enter with no key held, then the keys go down while the drag moves over the tile.
        QVERIFY(events.enter(data.get()).first);
        s.f.input->heldModifiers = Qt::KeyboardModifiers(keys);
        QDragMoveEvent move(events.at + QPoint(3, 3), events.offered, data.get(), Qt::LeftButton,
            Qt::KeyboardModifiers(keys));
        QCoreApplication::sendEvent(&tile, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::DropAction(shown));
        // The keys let go: the move again.
        s.f.input->heldModifiers = Qt::NoModifier;
        QDragMoveEvent back(events.at + QPoint(4, 3), events.offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tile, &back);
        QCOMPARE(back.dropAction(), (Qt::DropActions(offered) & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction);
        events.leave();
    }

    // While a kept folder would go before it, the tile draws the insertion mark in its tint on
    // its leading edge; otherwise nothing is drawn there.
    void theInsertionMarkIsDrawnOnTheLeadingEdge()
    {
        DropScene s;
        MotionClock::pin(1000);
        FolderTileView tile(s.f.model.get(), s.projects, ThemeTint::Orange);
        tile.resize(96, int(FolderTileView::kTileSize.height()));
        // Where the mark stands once the contents have moved aside for it.
        tile.setDropKind(TileDropKind::reorder);
        MotionClock::pin(1000.5);
        const QRectF mark = tile.insertionMarkRect();
        QVERIFY(tile.rect().contains(mark.toAlignedRect()));
        tile.setDropKind(std::nullopt);
        MotionClock::pin(1002);
        QCOMPARE(mark.width(), 3.0);
        QCOMPARE(mark.height(), 82.0);
        QCOMPARE(mark.center().y(), tile.height() / 2.0);
        // 4 left of the contents, which moved 6 right.
        QVERIFY(qAbs(mark.left() - 2) < 0.2);
        auto markPixel = [&] {
            QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.pixelColor(mark.center().toPoint());
        };
        QCOMPARE(markPixel().alpha(), 0);
        tile.setDropKind(TileDropKind::reorder);
        MotionClock::pin(1004);
        const QColor drawn = markPixel();
        const QColor tint = Appearance::instance()->tint(ThemeTint::Orange);
        QVERIFY2(qAbs(drawn.red() - tint.red()) < 8 && qAbs(drawn.green() - tint.green()) < 8
                && qAbs(drawn.blue() - tint.blue()) < 8,
            qPrintable(drawn.name()));
        tile.setDropKind(std::nullopt);
        MotionClock::pin(1007);
        QCOMPARE(markPixel().alpha(), 0);
        MotionClock::pin(std::nullopt);
    }
};

QTEST_MAIN(TestTileDrop)
#include "tst_TileDrop.moc"
