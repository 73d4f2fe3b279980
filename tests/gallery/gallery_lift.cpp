// Tiles that draw beyond their rectangle, on the lift layer as in the panel: a hovered folder
// whose papers peek out above it, one at the card's edge, one whose subfolders rise with their
// names, and the insertion mark between two tiles while a kept folder is dragged over them.

#include "Gallery.h"

#include "support/ModelFixture.h"
#include "insights/FolderInsights.h"
#include "model/DragSupport.h"
#include "tiles/FolderTileView.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"
#include "tiles/TileLiftLayer.h"

#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QFile>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

namespace {

// A little photograph for a folder's newest files.
void writePicture(const QString& path, QColor sky, QColor ground)
{
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0, sky);
    fill.setColorAt(1, sky.lighter(130));
    p.fillRect(image.rect(), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QPointF(118, 34), 14, 14);
    p.setBrush(ground);
    p.drawPolygon(QPolygonF({ QPointF(0, 120), QPointF(55, 58), QPointF(110, 120) }));
    p.setBrush(ground.darker(130));
    p.drawPolygon(QPolygonF({ QPointF(60, 120), QPointF(115, 68), QPointF(160, 120) }));
    p.end();
    image.save(path);
}

void touch(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly);
        file.write("notes\n");
        file.close();
    }
    file.open(QIODevice::ReadWrite);
    file.setFileTime(when, QFileDevice::FileModificationTime);
}

// One theme's card on the real model, its folders full of files as the real insights scan
// them, under a lift layer as the panel has it.
class LiftHost : public QWidget {
public:
    std::unique_ptr<ModelFixture> fixture;
    ThemeCardView* card = nullptr;
    TileLiftLayer* lift = nullptr;

    explicit LiftHost(int width = 300)
        : fixture(std::make_unique<ModelFixture>(ModelFixtureSetup { .makesModel = false }))
        , m_width(width)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // The real scan of each folder, without a file or thumbnail folder of its own.
        fixture->insights = std::make_unique<FolderInsights>(std::nullopt, std::nullopt,
            fixture->dir.filePath(QStringLiteral("Covers")));
        fixture->makeModel();
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(24, 40, 24, 30);
    }
    ~LiftHost() override
    {
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

    // A folder of twelve files whose three newest are pictures (no cover, so that the papers
    // show whole), or of mostly subfolders.
    FolderItem keep(const QString& name, int shade, bool subfolders = false)
    {
        const QString path = QDir::homePath() + QStringLiteral("/Paperwork/") + name;
        QDir().mkpath(path);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1735000000);
        if (subfolders) {
            const QStringList names = { "Archive", "Letters", "Contracts", "Invoices", "Scans" };
            for (int i = 0; i < names.size(); ++i) {
                // A folder counts as new from when it came (its change time), which the file
                // system keeps only to a tick of its clock: apart by more, the order is fixed.
                QThread::msleep(20);
                QDir().mkpath(path + QLatin1Char('/') + names[i]);
                touch(path + QLatin1Char('/') + names[i], base.addSecs(i * 60));
            }
        } else {
            for (int i = 0; i < 9; ++i)
                touch(path + QStringLiteral("/note %1.txt").arg(i), base.addSecs(i * 60));
            const QList<std::pair<QColor, QColor>> pictures = { { QColor(120, 180, 240), QColor(90, 160, 100) },
                { QColor(250, 190, 120), QColor(200, 90, 80) }, { QColor(160, 140, 230), QColor(70, 90, 150) } };
            for (int i = 0; i < 3; ++i) {
                const QString file = path + QStringLiteral("/picture %1.png").arg(i);
                const auto [sky, ground] = pictures[(i + shade) % 3];
                writePicture(file, sky, ground);
                touch(file, base.addSecs(3600 + i * 60));
            }
        }
        FolderItem folder = fixture->store->addFolders({ path }, m_theme).value(0);
        // Kept after its files came, so that none of them counts as new (no badge, whatever
        // the second they were written in).
        fixture->store->updateFolder(folder.id, [](FolderItem& item) {
            item.cover = CoverChoice::Hidden;
            item.addedAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        });
        return *fixture->store->folder(folder.id);
    }

    void makeTheme()
    {
        m_theme = fixture->store->addTheme(QStringLiteral("Paperwork"), QStringLiteral("doc.text.fill"),
            ThemeTint::Blue, false).id;
    }

    // The card, once its folders were scanned and their pictures loaded.
    void build()
    {
        FolderStore& store = *fixture->store;
        fixture->insights->refresh(store.folders(), {}, true);
        if (!QTest::qWaitFor([&] { return !fixture->insights->isRefreshing(); }, 10000))
            qWarning("lift: the folders were not scanned in time");
        gallery::setTime(0);
        card = new ThemeCardView(fixture->model.get(), *store.theme(*m_theme), store.folders(*m_theme), 0,
            new TileGlider(this), this);
        card->setFixedWidth(m_width);
        m_layout->addWidget(card, 0, Qt::AlignTop | Qt::AlignLeft);
        card->reveal()->setPresented(true);
        lift = new TileLiftLayer(this);
        gallery::setTime(3);
        gallery::settle(30);
    }

    FolderTileView* tile(int index) const { return card->tiles().value(index); }

private:
    int m_width;
    QVBoxLayout* m_layout;
    std::optional<QUuid> m_theme;
};

std::unique_ptr<LiftHost> paperwork(int width = 300)
{
    auto host = std::make_unique<LiftHost>(width);
    host->makeTheme();
    host->keep(QStringLiteral("Invoices"), 0);
    host->keep(QStringLiteral("Receipts"), 1);
    host->keep(QStringLiteral("Contracts"), 2);
    host->keep(QStringLiteral("Letters"), 1, true);
    host->keep(QStringLiteral("Payslips"), 2);
    host->build();
    return host;
}

// The pointer comes to rest on the tile at `at`; the picture is taken once the springs are
// at rest.
void hover(FolderTileView* tile, QPointF at)
{
    gallery::setTime(3);
    QEnterEvent enter(at, tile->mapToGlobal(at), tile->mapToGlobal(at));
    QCoreApplication::sendEvent(tile, &enter);
    gallery::setTime(6);
    gallery::settle(20);
}

} // namespace

GALLERY_STATE("lift-card-hover")
{
    auto host = paperwork();
    hover(host->tile(1), QPointF(38, 40));
    return host;
}

// The last tile of a row, under the pointer: its papers and shadow reach past the card's edge.
GALLERY_STATE("lift-card-edge")
{
    auto host = paperwork();
    hover(host->tile(2), QPointF(60, 30));
    return host;
}

GALLERY_STATE("lift-card-hover-subfolders")
{
    auto host = paperwork();
    hover(host->tile(3), QPointF(40, 40));
    return host;
}

// "Payslips" dragged over "Receipts": the mark stands 4 left of Receipts' contents, between it
// and "Invoices".
GALLERY_STATE("lift-insertion-mark")
{
    auto host = paperwork();
    AppModel& model = *host->fixture->model;
    const FolderItem dragged = host->tile(4)->folder();
    model.dropController().startFolderDrag(dragged.id);
    const std::unique_ptr<QMimeData> data(DragSupport::folderPayload(dragged));
    FolderTileView* target = host->tile(1);
    const QPoint at(40, 40);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    gallery::setTime(6);
    gallery::settle(20);
    return host;
}
