// States of the panel footer, the sort report, the rename proposal and the suggestions row.

#include "Gallery.h"
#include "GalleryModel.h"

#include "insights/InsightDate.h"
#include "insights/SpreadContents.h"
#include "panel/AliasSuggestionBanner.h"
#include "panel/PanelFooter.h"
#include "panel/SortUndoBanner.h"
#include "panel/SuggestionsRow.h"
#include "support/ModelStaging.h"
#include "tiles/Homonyms.h"

#include <QCoreApplication>

namespace {

// Builds the widgets the gallery draws for the footer, the banners and the suggestions row, each
// from a fresh host with its own model. A state first fills the host's store, then stages on the
// model what user action or background work would have set, and then adds the widget to the host's
// layout. The two moving pictures show the host off screen first and make the change afterwards,
// so that the gallery's clock can stop part-way through it. All footer states share one builder,
// and every one but Missing is drawn at both 960 and 560.
enum class FooterState { Idle, Hover, Selection, Spread, Missing, Update };

std::unique_ptr<QWidget> footer(FooterState state, int width)
{
    auto host = std::make_unique<gallery::ModelHost>();
    ModelFixture& f = *host->fixture;
    FolderInsight insight;
    insight.itemCount = 128;
    // The counts add up to itemCount: 60 + 30 + 14 + 9 + 15 = 128. Change them together.
    insight.kinds = { { ContentKind::Images, 60 }, { ContentKind::Documents, 30 }, { ContentKind::Videos, 14 },
        { ContentKind::Code, 9 }, { ContentKind::Other, 15 } };
    const double now = InsightDate::now();
    insight.arrivals = { now - 60, now - 3600, now - 7200 };
    // The model goes before the insights are replaced and is made again after, so the new model is
    // built with the new insights in place.
    f.model.reset();
    // The reader captures the insight by value, because it is still called after this function's
    // locals are gone. It ignores the path, so every folder gets the same figures.
    f.insights = std::make_unique<FolderInsights>(f.dir.filePath("i.json"), f.dir.filePath("T"), f.dir.filePath("C"),
        nullptr, [insight](const QString&) -> std::optional<FolderInsight> { return insight; });
    f.makeModel();
    const FolderItem photos = host->keepHome("Pictures/Holidays/Brittany 2024");
    // This changes the store's folder only; the local copy keeps its old date, which is why the
    // wait below looks the folder up again by id.
    f.store->updateFolder(
        photos.id, [](FolderItem& item) { item.addedAt = QDateTime::currentDateTimeUtc().addDays(-5); });
    const FolderItem reports = host->keepHome("Documents/Work/Clients/Quarterly reports and statements");
    f.insights->refresh(f.store->folders(), {}, true);
    // Insights arrive through the event loop, hence the wait. After 3000 ms it only warns, and the
    // picture is still made, without them.
    if (!QTest::qWaitFor([&] { return f.insights->insight(*f.store->folder(photos.id)).has_value(); }, 3000))
        qWarning("gallery: the state did not come in time");

    switch (state) {
    case FooterState::Idle: break;
    case FooterState::Hover: f.model->setHoveredFolderID(photos.id); break;
    case FooterState::Selection: f.model->setSelection(reports.id); break;
    case FooterState::Spread: {
        auto contents = std::make_shared<SpreadContents>();
        contents->fileCount = 3;
        f.model->showSpread(photos.id, QUuid::createUuid(), contents, true);
        // The pointer is on a different folder from the spread one, so the footer has both a
        // spread and a hover to choose between.
        f.model->setHoveredFolderID(reports.id);
        break;
    }
    case FooterState::Missing: {
        FolderItem onDisk = FolderItem::make(QStringLiteral("/Volumes/Backup/Archive"));
        // The folder is added to a copy of the list and set directly, then marked missing by id,
        // so the state does not depend on what the machine has mounted.
        f.store->setFolders(QList<FolderItem>(f.store->folders()) << onDisk);
        f.store->setMissingFolderIDs({ onDisk.id });
        f.model->setHoveredFolderID(onDisk.id);
        break;
    }
    case FooterState::Update:
        f.updater->setPendingVersion(QStringLiteral("2.1"));
        // A selection is set along with the pending version, so the footer is drawn with both
        // present.
        f.model->setSelection(photos.id);
        break;
    }
    auto* bar = new PanelFooter(host->model(), host.get());
    bar->setContentsMargins(16, 4, 16, 4);
    // The 16-point side margins lie inside this width: at 960 the contents get 928, while the host
    // is 992 wide.
    bar->setFixedWidth(width);
    host->layout->addWidget(bar);
    host->setFixedWidth(width + 32);
    return host;
}

} // namespace

GALLERY_STATE("footer-idle-960")
{
    return footer(FooterState::Idle, 960);
}
GALLERY_STATE("footer-idle-560")
{
    return footer(FooterState::Idle, 560);
}
GALLERY_STATE("footer-hover-960")
{
    return footer(FooterState::Hover, 960);
}
GALLERY_STATE("footer-hover-560")
{
    return footer(FooterState::Hover, 560);
}
GALLERY_STATE("footer-selection-960")
{
    return footer(FooterState::Selection, 960);
}
GALLERY_STATE("footer-selection-560")
{
    return footer(FooterState::Selection, 560);
}
GALLERY_STATE("footer-spread-960")
{
    return footer(FooterState::Spread, 960);
}
GALLERY_STATE("footer-spread-560")
{
    return footer(FooterState::Spread, 560);
}
GALLERY_STATE("footer-missing-960")
{
    return footer(FooterState::Missing, 960);
}
GALLERY_STATE("footer-update-960")
{
    return footer(FooterState::Update, 960);
}
GALLERY_STATE("footer-update-560")
{
    return footer(FooterState::Update, 560);
}

GALLERY_STATE("banners-sort-report")
{
    auto host = std::make_unique<gallery::ModelHost>();
    ModelFixture& f = *host->fixture;
    const FolderItem a = host->keepHome("Documents/Taxes");
    const FolderItem b = host->keepHome("Documents/Invoices");
    const FolderItem c = host->keepHome("Pictures/Family");
    // Taken after the folders are kept and before any theme is added, so the report's difference
    // holds just the themes and moves below.
    const FolderStore::Arrangement before(f.store->folders(), f.store->themes());
    const Theme money = f.store->addTheme("Money", "banknote", ThemeTint::Green, false);
    const Theme photos = f.store->addTheme("Photos", "photo", ThemeTint::Orange, false);
    f.store->moveFolderToTheme(a.id, money.id);
    f.store->moveFolderToTheme(b.id, money.id);
    f.store->moveFolderToTheme(c.id, photos.id);
    SortReport report = SortController::makeSortReport(before, *f.store);
    // Written by hand, since no theme called "To sort" or "Misc" ever existed in this store.
    report.movedFrom = { { a.id, "To sort" }, { b.id, "To sort" }, { c.id, "To sort" } };
    report.newThemeIDs = { money.id, photos.id };
    report.removedThemeNames = { "Misc" };
    ModelStaging::setLastSort(*f.model, report);
    host->layout->addWidget(new SortUndoBanner(host->model(), host.get()));

    // Nothing changed.
    auto* still = new gallery::ModelHost;
    still->fixture->keep("Alone");
    ModelStaging::setLastSort(*still->fixture->model,
        SortController::makeSortReport(
            { still->fixture->store->folders(), still->fixture->store->themes() }, *still->fixture->store));
    // Without its own margins the inner banner lines up with the one above.
    still->layout->setContentsMargins(0, 0, 0, 0);
    still->layout->addWidget(new SortUndoBanner(still->model(), still));
    host->layout->addWidget(still);
    host->setFixedWidth(820);
    return host;
}

GALLERY_STATE("banners-alias")
{
    auto host = std::make_unique<gallery::ModelHost>();
    const FolderItem folder = host->keepHome("Documents/prj-2024-q3");
    host->layout->addWidget(
        new AliasSuggestionBanner(host->model(), folder, QStringLiteral("Q3 Projects"), host.get()));
    host->setFixedWidth(820);
    return host;
}

GALLERY_STATE("banners-suggestions")
{
    auto host = std::make_unique<gallery::ModelHost>();
    QList<FolderDiscovery::Candidate> found;
    // Two of the paths end in "Work", which gives the homonyms something to tell apart.
    for (const char* path : { "Documents/Clients/Work", "Projects/Work", "Downloads/Fonts", "Music/Mixes",
             "Pictures/Screenshots", "Documents/Recipes" })
        found.append(ModelFixture::candidate(host->homeFolder(QString::fromUtf8(path))));
    ModelStaging::setSuggestions(*host->fixture->model, found);
    // The homonyms are worked out from the model's suggestions, so this must follow
    // setSuggestions.
    Homonyms::install(host.get(), host->fixture->model->suggestionHomonyms());
    host->layout->addWidget(new SuggestionsRow(host->model(), host.get()));
    host->setFixedWidth(820);
    return host;
}

// A chip dismissed a moment ago: it shrinks and fades while the next ones slide over.
GALLERY_STATE("banners-suggestion-leaving")
{
    auto host = std::make_unique<gallery::ModelHost>();
    QList<FolderDiscovery::Candidate> found;
    for (const char* path : { "Documents/Clients/Work", "Projects/Work", "Downloads/Fonts", "Music/Mixes",
             "Pictures/Screenshots", "Documents/Recipes" })
        found.append(ModelFixture::candidate(host->homeFolder(QString::fromUtf8(path))));
    ModelStaging::setSuggestions(*host->fixture->model, found);
    Homonyms::install(host.get(), host->fixture->model->suggestionHomonyms());
    auto* row = new SuggestionsRow(host->model(), host.get());
    host->layout->addWidget(row);
    host->setFixedWidth(820);
    // The host is really shown, so its events and animations run, but no window appears on the
    // desktop.
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    QCoreApplication::processEvents();
    gallery::setTime(2);
    gallery::settle(50);
    // Drops "Downloads/Fonts", leaving three candidates after it to slide over. The clock goes
    // from 2 to 2.12, so the picture catches the change 0.12 after the dismissal.
    row->dismiss(found[2]);
    gallery::setTime(2.12);
    gallery::settle(50);
    return host;
}

// The sort report coming in from the top, a moment after the sort.
GALLERY_STATE("banners-sort-report-entering")
{
    auto host = std::make_unique<gallery::ModelHost>();
    ModelFixture& f = *host->fixture;
    const FolderItem a = host->keepHome("Documents/Taxes");
    const FolderStore::Arrangement before(f.store->folders(), f.store->themes());
    const Theme money = f.store->addTheme("Money", "banknote", ThemeTint::Green, false);
    f.store->moveFolderToTheme(a.id, money.id);
    SortReport report = SortController::makeSortReport(before, *f.store);
    report.movedFrom = { { a.id, "To sort" } };
    // The banner is made and shown while the model has no sort report; staging the report
    // afterwards is what makes it enter rather than stand there from the start.
    auto* banner = new SortUndoBanner(host->model(), host.get());
    // Leaves room above the banner for the way it comes in.
    host->layout->addSpacing(60);
    host->layout->addWidget(banner);
    host->setFixedSize(820, 160);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    QCoreApplication::processEvents();
    ModelStaging::setLastSort(*f.model, report);
    // Lets the banner take up the report before the clock moves to 0.14, part-way through its
    // entrance.
    QCoreApplication::processEvents();
    gallery::setTime(0.14);
    return host;
}
