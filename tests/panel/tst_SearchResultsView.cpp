// The search results: the no-result state by the model's status, the local tiles (at most 40,
// badges on the first nine), the model section, and the disk tiles' clicks, hover and adding.
#include "support/ModelFixture.h"

#include "panel/DiskFolderTile.h"
#include "panel/SearchResultsView.h"
#include "tiles/FolderTileView.h"
#include "kit/Appearance.h"
#include "kit/TypeScale.h"
#include "tiles/Homonyms.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>

using Call = RecordingWorkspace::Call;

namespace {

// Answers the disk search that is waiting: the index first, then the search.
void answerDisk(ModelFixture& f, const QList<QUrl>& found)
{
    f.scheduler->advance(SearchController::diskSearchDelay);
    QVERIFY(QTest::qWaitFor([&] { return !f.finder->subfolderRequests.isEmpty(); }));
    if (!f.finder->subfolderRequests.last().isFinished())
        f.finder->subfolderRequests.last().finish({});
    QVERIFY(QTest::qWaitFor([&] { return !f.finder->searches.isEmpty() && !f.finder->searches.last().isFinished(); }));
    f.finder->searches.last().finish(found);
    QVERIFY(QTest::qWaitFor([&] { return !f.model->search().diskResults().isEmpty(); }));
}

// Pixels of two pictures of one size that differ by more than a trace of antialiasing.
int differingPixels(const QImage& one, const QImage& other)
{
    int differ = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QColor a = one.pixelColor(x, y);
            const QColor b = other.pixelColor(x, y);
            differ += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
                > 24;
        }
    return differ;
}

} // namespace

class TestSearchResultsView : public QObject {
    Q_OBJECT

private slots:
    void fortyTilesOfFortyFiveAndNineBadges()
    {
        ModelFixture f;
        for (int i = 1; i <= 45; ++i)
            f.keep(QStringLiteral("Project %1").arg(i, 2, 10, QLatin1Char('0')));
        SearchResultsView view(f.model.get());
        view.resize(900, 600);
        f.model->setQuery(QStringLiteral("proj"));
        QCOMPARE(f.model->search().searchResults().size(), 45);
        QCOMPARE(view.localTiles().size(), 40);
        QList<int> expected { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
        expected.resize(40, 0);
        QCOMPARE(view.badgeNumbers(), expected);
        QVERIFY(!view.isNoResultShown());

        // The keyboard still walks all 45: past the fortieth tile the selection goes on to a
        // result that has no tile here.
        const QList<QUuid> ids = f.model->navigableIDs();
        QCOMPARE(ids.size(), 45);
        f.model->setSelection(ids[39]);
        f.model->moveSelection(1);
        QCOMPARE(f.model->selection(), std::optional(ids[40]));
        for (FolderTileView* tile : view.localTiles())
            QVERIFY(tile->folder().id != ids[40]);
        // Only the first nine tiles carry a number, and they are the first nine results.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(view.localTiles().at(i)->folder().id, ids[i]);
    }

    // The key is written as the desktop writes shortcuts, as the hot key is.
    void badgesOnlyUpToNine()
    {
        QCOMPARE(SearchResultsView::badgeText(1), QStringLiteral("Ctrl+1"));
        QCOMPARE(SearchResultsView::badgeText(9), QStringLiteral("Ctrl+9"));
        QCOMPARE(SearchResultsView::badgeText(10), QString());
        QCOMPARE(SearchResultsView::badgeText(0), QString());
    }

    // On the narrowest tiles (104 pt) and on wide ones, each badge lies within its tile, clear
    // of the folder's tab (the raised part of its back, top leading) and above the name.
    void badgesKeepClearOfTheTabAndTheName_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tileWidth");
        QTest::newRow("104 pt tiles") << 4 * 104 + 3 * 4 << 104;
        QTest::newRow("wide tiles") << 3 * 104 + 2 * 4 + 100 << 137;
    }
    void badgesKeepClearOfTheTabAndTheName()
    {
        QFETCH(int, width);
        QFETCH(int, tileWidth);
        ModelFixture f;
        for (int i = 1; i <= 12; ++i)
            f.keep(QStringLiteral("Project %1").arg(i));
        SearchResultsView view(f.model.get());
        view.resize(width, 800);
        view.show();
        f.model->setQuery(QStringLiteral("proj"));
        QTRY_COMPARE(view.badgeRects().size(), 9);
        const QList<FolderTileView*> tiles = view.localTiles();
        QCOMPARE(tiles.first()->width(), tileWidth);
        for (int i = 0; i < 9; ++i) {
            const QRectF badge = view.badgeRects().at(i);
            const FolderTileView* tile = tiles.at(i);
            const QRectF glyph = tile->glyphFrame().translated(tile->pos());
            const QRectF tab(glyph.left(), glyph.top(), 0.44 * glyph.width(), 0.3 * glyph.height());
            QVERIFY2(QRectF(tile->geometry()).contains(badge), qPrintable(QString::number(i)));
            QVERIFY2(!badge.intersects(tab), qPrintable(QString::number(i)));
            QVERIFY2(badge.bottom() <= glyph.bottom(), qPrintable(QString::number(i)));
        }
    }

    void aRemovedFolderLeavesNoGapButKeepsTheNumbers()
    {
        ModelFixture f;
        const FolderItem a = f.keep(QStringLiteral("Plan A"));
        f.keep(QStringLiteral("Plan B"));
        f.keep(QStringLiteral("Plan C"));
        SearchResultsView view(f.model.get());
        f.model->setQuery(QStringLiteral("plan"));
        QCOMPARE(view.localTiles().size(), 3);
        const QUuid first = f.model->search().searchResults().first().id;
        f.store->removeFolder(first);
        // The model's list may still hold it until the next search; the view skips it either way.
        QCOMPARE(view.localTiles().size(), 2);
        for (int number : view.badgeNumbers())
            QVERIFY(number >= 1 && number <= 3);
        Q_UNUSED(a);
    }

    void noResultHintByStatus()
    {
        {
            ModelFixture f;
            SearchResultsView view(f.model.get());
            f.model->setQuery(QStringLiteral("zzqx"));
            QVERIFY(view.isNoResultShown());
            QCOMPARE(
                view.noResultHintShown(), QStringLiteral("Check the spelling, or add the folder by dropping it here."));
            QVERIFY(!view.isModelSectionShown());
            QVERIFY(!view.isDiskSectionShown());
        }
        {
            ModelFixture f({ .modelServer = true });
            QVERIFY(f.waitUntilModelIsReady());
            SearchResultsView view(f.model.get());
            f.model->setQuery(QStringLiteral("the invoices"));
            QVERIFY(view.isNoResultShown());
            QCOMPARE(view.noResultHintShown(), QStringLiteral("Try describing it: “the invoices from last year”."));
            // The setting turned off counts as not ready.
            f.intelligence->setIsEnabled(false);
            QTRY_COMPARE(
                view.noResultHintShown(), QStringLiteral("Check the spelling, or add the folder by dropping it here."));
        }
    }

    void theModelLookingHidesTheNoResultState()
    {
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        f.keep(QStringLiteral("Taxes"));
        SearchResultsView view(f.model.get());
        f.model->setQuery(QStringLiteral("my receipts from the trip"));
        f.scheduler->advance(SearchController::intelligenceSearchDelay);
        QTRY_VERIFY(f.model->search().isIntelligenceSearching());
        QVERIFY(!view.isNoResultShown());
        QVERIFY(view.isModelSectionShown());
        QCOMPARE(view.modelTitleShown(), QStringLiteral("on-device AI is looking…"));
        QVERIFY(view.modelTiles().isEmpty());
        QCOMPARE(SearchResultsView::modelTitle(false), QStringLiteral("on-device AI suggests"));
    }

    // A result tile that is kept from the last keystroke, or taken from the tiles put aside for
    // another folder, looks exactly like a tile made afresh for its folder: name, highlighted
    // characters, tint, location line and the selection ring.
    void reusedTilesShowTheirNewFolder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("next keystroke") << "ta" << "tax";
        QTest::newRow("another search") << "p" << "tax";
    }
    void reusedTilesShowTheirNewFolder()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        ModelFixture f;
        const Theme green = f.store->addTheme(QStringLiteral("Green"), QStringLiteral("folder"), ThemeTint::Green, false);
        const Theme pink = f.store->addTheme(QStringLiteral("Pink"), QStringLiteral("folder"), ThemeTint::Pink, false);
        for (const char* name : { "Plans", "Photos", "Projects" })
            f.keep(QString::fromLatin1(name), green.id);
        const FolderItem taxes = f.keep(QStringLiteral("Taxes"), pink.id);
        SearchResultsView view(f.model.get());
        view.resize(900, 600);
        f.model->setQuery(before);
        const QList<FolderTileView*> earlier = view.localTiles();
        QVERIFY(!earlier.isEmpty());
        const auto look = [](FolderTileView* tile) {
            QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        for (FolderTileView* tile : earlier)
            look(tile);

        f.model->setQuery(after);
        f.model->setSelection(taxes.id);
        QCOMPARE(view.localTiles().size(), 1);
        FolderTileView* reused = view.localTiles().first();
        QVERIFY(earlier.contains(reused));
        QCOMPARE(reused->folder().id, taxes.id);
        const QList<int> highlighted = f.model->search().searchResults().first().nameIndices;
        QCOMPARE(highlighted, QList<int>({ 0, 1, 2 }));
        FolderTileView fresh(f.model.get(), taxes, ThemeTint::Pink, highlighted, 0, true);
        fresh.resize(reused->size());
        QCOMPARE(look(reused), look(&fresh));
    }

    // The panel installs the search's homonyms after the results view made its tiles: two
    // folders of the same name then show what tells them apart instead of their location.
    void homonymsInstalledAfterTheTilesShow()
    {
        ModelFixture f;
        f.keep(QStringLiteral("Work/Proofs"));
        f.keep(QStringLiteral("Home/Proofs"));
        SearchResultsView view(f.model.get());
        view.resize(900, 600);
        f.model->setQuery(QStringLiteral("proofs"));
        QCOMPARE(view.localTiles().size(), 2);
        FolderTileView* tile = view.localTiles().first();
        const auto look = [tile] {
            QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        look();
        const QImage withLocation = look();
        QVERIFY(!tile->homonym());
        QVERIFY(!f.model->searchController().homonyms().isEmpty());
        Homonyms::install(&view, f.model->searchController().homonyms());
        QVERIFY(tile->homonym());
        QVERIFY(look() != withLocation);
    }

    void diskTilesOpenWithTheClicksModifiers_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("call");
        QTest::newRow("click") << Qt::KeyboardModifiers(Qt::NoModifier) << int(Call::Kind::open);
        QTest::newRow("alt") << Qt::KeyboardModifiers(Qt::AltModifier) << int(Call::Kind::openWithApplication);
        QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << int(Call::Kind::reveal);
        QTest::newRow("alt+ctrl") << (Qt::AltModifier | Qt::ControlModifier) << int(Call::Kind::openWithApplication);
    }

    void diskTilesOpenWithTheClicksModifiers()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, call);
        ModelFixture f;
        f.workspace->installedApplications.insert(f.settings->terminalBundleID());
        f.model->setIsPinnedOpen(true);
        f.keep(QStringLiteral("Plans"));
        const QString planets = f.makeFolder(QStringLiteral("Planets"));
        SearchResultsView view(f.model.get());
        view.resize(700, 500);
        view.show();
        f.model->setQuery(QStringLiteral("pla"));
        answerDisk(f, { QUrl::fromLocalFile(planets) });
        QVERIFY(view.isDiskSectionShown());
        QCOMPARE(view.diskTiles().size(), 1);
        DiskFolderTile* tile = view.diskTiles().first();
        QTRY_VERIFY(tile->isVisible() && tile->width() > 0);
        const std::optional<QUuid> selection = f.model->selection();
        QTest::mouseClick(tile, Qt::LeftButton, modifiers, tile->rect().center());
        QCOMPARE(f.workspace->calls.size(), 1);
        QCOMPARE(int(f.workspace->calls.first().kind), call);
        QCOMPARE(f.workspace->calls.first().paths.last(), planets);
        QCOMPARE(f.model->selection(), selection);
    }

    void hoverHandsOffBetweenDiskTiles()
    {
        ModelFixture f;
        const DiskFolder first { QUuid::createUuid(), QUrl::fromLocalFile(f.makeFolder("One")), FolderLocation() };
        const DiskFolder second { QUuid::createUuid(), QUrl::fromLocalFile(f.makeFolder("Two")), FolderLocation() };
        DiskFolderTile a(f.model.get(), first);
        DiskFolderTile b(f.model.get(), second);
        // The second tile's enter arrives before the first tile's leave.
        a.hoverChanged(true);
        b.hoverChanged(true);
        a.hoverChanged(false);
        QCOMPARE(f.model->hoveredFolderID(), std::optional(second.id));
        QVERIFY(!a.isHovering() && b.isHovering());
        b.hoverChanged(false);
        QCOMPARE(f.model->hoveredFolderID(), std::nullopt);
        // And in the usual order.
        a.hoverChanged(true);
        a.hoverChanged(false);
        b.hoverChanged(true);
        QCOMPARE(f.model->hoveredFolderID(), std::optional(second.id));
        b.hoverChanged(false);
        QCOMPARE(f.model->hoveredFolderID(), std::nullopt);
    }

    void theAddButtonKeepsAtHandWithoutOpening()
    {
        ModelFixture f;
        f.keep(QStringLiteral("Plans"));
        const QString planets = f.makeFolder(QStringLiteral("Planets"));
        SearchResultsView view(f.model.get());
        view.resize(700, 500);
        view.show();
        f.model->setQuery(QStringLiteral("pla"));
        answerDisk(f, { QUrl::fromLocalFile(planets) });
        QCOMPARE(view.localTiles().size(), 1);
        DiskFolderTile* tile = view.diskTiles().first();
        QTRY_VERIFY(tile->width() > 0);
        // The add button keeps the folder and opens nothing. (Adding itself is the model's:
        // once it has added the folder, the disk result leaves and the local results grow.)
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->addButtonRect().center().toPoint());
        QVERIFY(f.workspace->calls.isEmpty());
        f.store->addFolders({ planets }, std::nullopt);
        f.model->setQuery(QStringLiteral("plan"));
        QCOMPARE(view.localTiles().size(), 2);
    }

    void dragCarriesTheFileURL()
    {
        ModelFixture f;
        const DiskFolder found { QUuid::createUuid(), QUrl::fromLocalFile(f.makeFolder("Out")), FolderLocation() };
        f.model->dropController().startFolderDrag(QUuid::createUuid());
        DiskFolderTile tile(f.model.get(), found);
        std::unique_ptr<QMimeData> data(tile.dragItem());
        QCOMPARE(data->urls(), QList<QUrl> { found.url });
        QCOMPARE(f.model->drag().draggingDiskURL(), std::optional(found.url));
        QCOMPARE(f.model->drag().draggingFolderID(), std::nullopt);
    }

    // A name looks the same on a found folder's tile as on a kept folder's tile among the
    // results, given as much room: a name without a space shrinks a little before it is cut, a
    // name with spaces takes two lines (above a homonym's label too) and is cut in the middle
    // of the last.
    void namesAreLaidOutAsOnKeptTiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("room"); // of the name's width at its font
        QTest::addColumn<bool>("homonym");
        QTest::newRow("one word, shrinks") << "weather-app-2025" << 0.9 << false;
        QTest::newRow("one word, cut") << "weather-app-2025" << 0.6 << false;
        QTest::newRow("two lines, cut") << "Résumé & Cover Letters" << 0.4 << false;
        QTest::newRow("above a homonym, two lines") << "Résumé & Cover Letters" << 0.6 << true;
        QTest::newRow("above a homonym, cut") << "Résumé & Cover Letters" << 0.4 << true;
        QTest::newRow("fits") << "Invoices" << 1.5 << false;
    }
    void namesAreLaidOutAsOnKeptTiles()
    {
        QFETCH(QString, name);
        QFETCH(qreal, room);
        QFETCH(bool, homonym);
        Appearance::instance()->setOverride(false);
        ModelFixture f;
        QWidget holder;
        const FolderItem kept = f.keep(name);
        if (homonym)
            Homonyms::install(&holder, { { kept.path, Homonym { QStringLiteral("Work"), QString() } } });
        FolderLocation location;
        location.name = name;
        auto* found = new DiskFolderTile(
            f.model.get(), { QUuid::createUuid(), QUrl::fromLocalFile(kept.path), location }, &holder);
        // A kept folder's tile among the results, beside which found folders stand.
        auto* keptTile = new FolderTileView(f.model.get(), kept, ThemeTint::Blue, {}, 0, true, &holder);
        const QFont nameFont = TypeScale::font(holder.font(), TypeScale::calloutStrong);
        const int width = int(std::ceil(room * QFontMetricsF(nameFont).horizontalAdvance(name)));
        // The kept tile's name is 6 in from its sides; the found one's 6 in from its plate,
        // which is 3 in from the tile.
        keptTile->resize(width + 12, keptTile->sizeHint().height());
        found->resize(width + 18, DiskFolderTile::kHeight);
        // The kept tile's name, and no further down (where the homonym's pill is).
        const HighlightedText::Style style = FolderTileView::nameStyle(name, keptTile->nameOptions(), holder.font());
        const int height = int(std::ceil(HighlightedText::fit(name, {}, style, width).size.height()));
        const auto shot = [&](QWidget* tile, QPoint nameTopLeft) {
            QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.copy(QRect(nameTopLeft, QSize(width, height)));
        };
        // Both names start 5 under the 52 high folder, which is 8 under the top (of the plate).
        const QImage onKept = shot(keptTile, QPoint(6, 65));
        const QImage onDisk = shot(found, QPoint(9, 68));
        const int differ = differingPixels(onKept, onDisk);
        QVERIFY2(differ <= 4, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
    }

    // Among the results a found folder's tile stands wider than a kept one's (132 against 104 at
    // the least, and each row widens its tiles to fill it): one name still breaks into the same
    // lines on both, not "Résumé & / Cover Letters" on the one and "Résumé & Cover / Letters" on
    // the other.
    void oneNameBreaksAlikeOnTilesOfEveryWidth_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keptWidth");
        QTest::addColumn<int>("foundWidth");
        QTest::newRow("narrowest") << "Résumé & Cover Letters" << 104 << 132;
        QTest::newRow("rows widened") << "Résumé & Cover Letters" << 124 << 160;
        QTest::newRow("one word") << "cover-letters-2025-final" << 104 << 132;
    }
    void oneNameBreaksAlikeOnTilesOfEveryWidth()
    {
        QFETCH(QString, name);
        QFETCH(int, keptWidth);
        QFETCH(int, foundWidth);
        Appearance::instance()->setOverride(false);
        ModelFixture f;
        QWidget holder;
        const FolderItem kept = f.keep(name);
        FolderLocation location;
        location.name = name;
        auto* found = new DiskFolderTile(
            f.model.get(), { QUuid::createUuid(), QUrl::fromLocalFile(kept.path), location }, &holder);
        auto* keptTile = new FolderTileView(f.model.get(), kept, ThemeTint::Blue, {}, 0, true, &holder);
        keptTile->resize(keptWidth, keptTile->sizeHint().height());
        found->resize(foundWidth, DiskFolderTile::kHeight);
        const int measure = int(FolderTileView::kResultNameMeasure);
        const HighlightedText::Style style = FolderTileView::nameStyle(name, keptTile->nameOptions(), holder.font());
        const int height = int(std::ceil(HighlightedText::fit(name, {}, style, measure).size.height()));
        // The name's measure about the middle of each tile, from 5 under the 52 high folder, 8
        // under the top of the plate (which stands 3 in from a found folder's tile).
        const auto shot = [&](QWidget* tile, int top) {
            QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.copy(QRect(tile->width() / 2 - measure / 2 - 4, top, measure + 8, height));
        };
        const QImage onKept = shot(keptTile, 65);
        const QImage onDisk = shot(found, 68);
        const int differ = differingPixels(onKept, onDisk);
        QVERIFY2(differ <= 4, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
    }

    // Under a found folder's name, a homonym shows its pill and the rest of its path side by
    // side on one row when both fit, else the pill alone: the rest never wraps onto a row of
    // its own.
    void homonymLabelTakesOneRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("restShown");
        QTest::newRow("room for both") << 220 << true;
        QTest::newRow("room for the pill") << 118 << false;
    }
    void homonymLabelTakesOneRow()
    {
        QFETCH(int, width);
        QFETCH(bool, restShown);
        Appearance::instance()->setOverride(false);
        ModelFixture f;
        QWidget holder;
        const QString path = f.makeFolder(QStringLiteral("Proofs"));
        FolderLocation location;
        location.name = QStringLiteral("Proofs");
        auto* tile = new DiskFolderTile(
            f.model.get(), { QUuid::createUuid(), QUrl::fromLocalFile(path), location }, &holder);
        tile->resize(width, DiskFolderTile::kHeight);
        const auto shot = [&](const QString& rest) {
            Homonyms::install(&holder, { { path, Homonym { QStringLiteral("Elsewhere"), rest } } });
            QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage pill = shot(QString());
        const QImage both = shot(QStringLiteral("Home › Folders"));
        // The pill's row: what is drawn under the name (it starts 5 under the 52 high folder,
        // 8 under the top of the plate, 3 in from the tile).
        const HighlightedText::Style style
            = FolderTileView::nameStyle(location.name, tile->nameOptions(), holder.font());
        const int nameBottom
            = 68 + int(std::ceil(HighlightedText::fit(location.name, {}, style, width - 18).size.height()));
        int top = pill.height(), bottom = -1;
        const auto differs = [](const QImage& a, const QImage& b, int y) {
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return true;
            return false;
        };
        const QImage blank = [&] {
            QImage image(pill.size(), pill.format());
            image.fill(Qt::white);
            return image;
        }();
        for (int y = nameBottom; y < pill.height(); ++y)
            if (differs(pill, blank, y)) {
                top = std::min(top, y);
                bottom = y;
            }
        QVERIFY(bottom >= top);
        bool restSeen = false;
        for (int y = 0; y < pill.height(); ++y) {
            if (!differs(pill, both, y))
                continue;
            restSeen = true;
            QVERIFY2(y >= top - 1 && y <= bottom + 1,
                qPrintable(QStringLiteral("the rest is drawn at %1, the pill's row is %2 … %3")
                        .arg(y)
                        .arg(top)
                        .arg(bottom)));
        }
        QCOMPARE(restSeen, restShown);
    }

    void nameLinesAndHomonyms()
    {
        ModelFixture f;
        QWidget holder;
        FolderLocation spaced;
        spaced.name = QStringLiteral("Tax Returns");
        FolderLocation single;
        single.name = QStringLiteral("Taxes");
        const QString path = f.makeFolder(QStringLiteral("Tax Returns"));
        auto* two
            = new DiskFolderTile(f.model.get(), { QUuid::createUuid(), QUrl::fromLocalFile(path), spaced }, &holder);
        auto* one = new DiskFolderTile(
            f.model.get(), { QUuid::createUuid(), QUrl::fromLocalFile("/x/Taxes"), single }, &holder);
        QCOMPARE(two->nameLineLimit(), 2);
        QCOMPARE(one->nameLineLimit(), 1);
        // Above a homonym's label too, as a kept folder's name among the results.
        Homonyms::install(&holder, { { path, Homonym { QStringLiteral("Work"), QString() } } });
        QCOMPARE(two->nameLineLimit(), 2);
        QVERIFY(two->homonym());
    }
};

QTEST_MAIN(TestSearchResultsView)
#include "tst_SearchResultsView.moc"
