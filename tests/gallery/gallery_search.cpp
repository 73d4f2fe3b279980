// The search header and the results: typing "pro" over a library of 200 folders (kept folders
// and folders found on disk), a description with the on-device model's suggestions, the model
// still looking, and nothing found.
#include "Gallery.h"

#include "GalleryModel.h"

#include "panel/PanelHeader.h"
#include "panel/SearchResultsView.h"
#include "tiles/Homonyms.h"

#include <QJsonArray>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QStringList themeNames = { "Work", "Clients", "Studio", "Home", "Finance", "Travel", "Music", "Archive" };
const QList<ThemeTint> themeTints = { ThemeTint::Blue, ThemeTint::Purple, ThemeTint::Orange, ThemeTint::Green,
    ThemeTint::Teal, ThemeTint::Pink, ThemeTint::Red, ThemeTint::Brown };
const QStringList names = { "Projects", "Proposals", "Product Specs", "Prototypes", "Promo Videos", "Proofs",
    "Invoices", "Receipts", "Photos", "Taxes 2024", "Contracts", "Drafts", "Slides", "Research", "Notes", "Recipes",
    "Scans", "Designs", "Mixes", "Reports", "Budget", "Tickets", "Letters", "Plans", "Manuals" };

// A panel's header and results over a model of its own, which lives as long as the picture.
class SearchScene : public QWidget {
public:
    explicit SearchScene(bool modelReady)
        : fixture(gallery::makeFixture(modelReady))
    {
        if (modelReady)
            fixture->waitUntilModelIsReady();
        fixture->store->setHasCompletedOnboarding(true);
        QList<QUuid> themes;
        for (int t = 0; t < themeNames.size(); ++t)
            themes.append(
                fixture->store->addTheme(themeNames[t], QStringLiteral("folder.fill"), themeTints[t], false).id);
        for (int i = 0; i < 200; ++i) {
            const QString name = i < names.size()
                ? names[i]
                : names[i % names.size()] + QStringLiteral(" %1").arg(i / names.size() + 1);
            fixture->keep(name, themes[i % themes.size()]);
        }
        model()->setIsPinnedOpen(true);

        auto* column = new QVBoxLayout(this);
        // The picture's size is set from the results' height at the panel's width.
        column->setSizeConstraint(QLayout::SetNoConstraint);
        column->setContentsMargins(14, 10, 14, 18);
        column->setSpacing(10);
        header = new PanelHeader(model(), this);
        results = new SearchResultsView(model(), this);
        column->addWidget(header);
        column->addWidget(results);
    }
    ~SearchScene() override
    {
        delete header;
        delete results;
    }

    AppModel* model() const { return fixture->model.get(); }

    void type(const QString& query)
    {
        model()->setQuery(query);
        Homonyms::install(results, model()->searchController().homonyms());
    }

    // Answers the disk search now waiting with folders made for it.
    void findOnDisk(const QStringList& folderNames)
    {
        QList<QUrl> found;
        for (const QString& name : folderNames)
            found.append(QUrl::fromLocalFile(fixture->makeFolder(QStringLiteral("Elsewhere/") + name)));
        fixture->scheduler->advance(SearchController::diskSearchDelay);
        if (!QTest::qWaitFor([this] { return !fixture->finder->subfolderRequests.isEmpty(); }, 2000))
            qWarning("gallery: the state did not come in time");
        if (!fixture->finder->subfolderRequests.isEmpty() && !fixture->finder->subfolderRequests.last().isFinished())
            fixture->finder->subfolderRequests.last().finish({});
        if (!QTest::qWaitFor([this] { return !fixture->finder->searches.isEmpty(); }, 2000))
            qWarning("gallery: the state did not come in time");
        if (!fixture->finder->searches.isEmpty())
            fixture->finder->searches.last().finish(found);
        if (!QTest::qWaitFor([this] { return !model()->search().diskResults().isEmpty(); }, 2000))
            qWarning("gallery: the state did not come in time");
        Homonyms::install(results, model()->searchController().homonyms());
    }

    std::unique_ptr<ModelFixture> fixture;
    PanelHeader* header = nullptr;
    SearchResultsView* results = nullptr;
};

// The panel's width, as tall as the results are.
std::unique_ptr<QWidget> finished(std::unique_ptr<SearchScene> scene)
{
    scene->layout()->activate();
    const int height = scene->layout()->totalHeightForWidth(900);
    scene->resize(900, height > 0 ? height : scene->layout()->sizeHint().height());
    return scene;
}

} // namespace

GALLERY_STATE("search-results-pro")
{
    auto scene = std::make_unique<SearchScene>(false);
    scene->type(QStringLiteral("pro"));
    scene->findOnDisk({ QStringLiteral("Pro Audio"), QStringLiteral("Prospects 2025"), QStringLiteral("Proofs"),
        QStringLiteral("Property") });
    // The keyboard's selection on the second result.
    const QList<QUuid> ids = scene->model()->navigableIDs();
    if (ids.size() > 1)
        scene->model()->setSelection(ids[1]);
    return finished(std::move(scene));
}

GALLERY_STATE("search-results-described")
{
    auto scene = std::make_unique<SearchScene>(true);
    scene->fixture->modelServer.enqueueChat(FakeModelServer::chatJson(
        QJsonArray { QStringLiteral("Receipts"), QStringLiteral("Taxes 2024"), QStringLiteral("Budget") }));
    scene->type(QStringLiteral("pro receipts"));
    scene->findOnDisk({ QStringLiteral("Pro Receipts") });
    scene->fixture->scheduler->advance(SearchController::intelligenceSearchDelay);
    if (!QTest::qWaitFor([&] { return !scene->model()->search().intelligenceResults().isEmpty(); }, 5000))
        qWarning("gallery: the state did not come in time");
    Homonyms::install(scene->results, scene->model()->searchController().homonyms());
    return finished(std::move(scene));
}

GALLERY_STATE("search-results-looking")
{
    auto scene = std::make_unique<SearchScene>(true);
    FakeModelServer::Answer slow = FakeModelServer::chatJson(QJsonArray {});
    slow.delay = std::chrono::milliseconds(20000);
    scene->fixture->modelServer.enqueueChat(slow);
    scene->type(QStringLiteral("the folder from last spring"));
    scene->fixture->scheduler->advance(SearchController::intelligenceSearchDelay);
    if (!QTest::qWaitFor([&] { return scene->model()->search().isIntelligenceSearching(); }, 2000))
        qWarning("gallery: the state did not come in time");
    return finished(std::move(scene));
}

// "pro" became "prot": the tiles glide to their new places, the disk results come in.
GALLERY_STATE("search-results-gliding")
{
    auto scene = std::make_unique<SearchScene>(false);
    scene->type(QStringLiteral("pro"));
    auto shown = finished(std::move(scene));
    auto* panel = static_cast<SearchScene*>(shown.get());
    shown->setAttribute(Qt::WA_DontShowOnScreen);
    shown->show();
    QCoreApplication::processEvents();
    panel->type(QStringLiteral("prot"));
    panel->findOnDisk({ QStringLiteral("Protocols"), QStringLiteral("Prototype Boards") });
    panel->layout()->activate();
    panel->resize(900, std::max(panel->height(), panel->layout()->totalHeightForWidth(900)));
    gallery::setTime(0.12);
    gallery::settle(60);
    return shown;
}

GALLERY_STATE("search-results-nothing")
{
    auto scene = std::make_unique<SearchScene>(false);
    scene->type(QStringLiteral("zqx"));
    return finished(std::move(scene));
}

GALLERY_STATE("search-header-empty")
{
    auto scene = std::make_unique<SearchScene>(false);
    scene->results->hide();
    scene->model()->setIsPinnedOpen(false);
    return finished(std::move(scene));
}

// Long names kept and found on disk, laid out by the one rule: a name without a space shrinks a
// little, then is cut in the middle; a name with spaces takes two lines, above a homonym's pill
// and path too. The matches of a grey theme are marked in the accent.
GALLERY_STATE("search-results-long-names")
{
    auto scene = std::make_unique<SearchScene>(false);
    const QUuid letters = scene->fixture->store
                              ->addTheme(QStringLiteral("Letters"), QStringLiteral("folder.fill"), ThemeTint::Graphite, false)
                              .id;
    scene->fixture->keep(QStringLiteral("Résumé & Cover Letters"), letters);
    scene->fixture->keep(QStringLiteral("cover-letters-2025"), letters);
    scene->fixture->keep(QStringLiteral("coverage"));
    scene->type(QStringLiteral("cover"));
    scene->findOnDisk({ QStringLiteral("Résumé & Cover Letters"), QStringLiteral("cover-letters-2025"),
        QStringLiteral("Covers") });
    return finished(std::move(scene));
}
