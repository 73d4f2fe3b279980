// The spread of a folder at fixed moments of its flight out of the glyph and back: above and
// below its tile, with subfolders, a movie, a PDF, a picture and a plain file; the keyboard
// focus; reduced motion.

#include "Gallery.h"
#include "GalleryModel.h"
#include "support/ModelFakes.h"
#include "support/TestFiles.h"

#include "insights/FolderInsights.h"
#include "insights/InsightDate.h"
#include "intelligence/FolderIntelligence.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"
#include "platform/MotionPreference.h"
#include "support/ModelStaging.h"
#include "tiles/FolderSpread.h"
#include "tiles/SpreadThumbnails.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Created on the first call and kept for the whole run; the directory and what was written into it
// go when the static is destroyed at exit.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A picture of a harbour at dusk, as a camera would have written it.
QImage harbourPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient ends at the horizon, 0.62 of the height. For the 1200 by 800 picture that is y
    // = 496.
    QLinearGradient sky(0, 0, 0, size.height() * 0.62);
    sky.setColorAt(0, QColor(38, 52, 110));
    sky.setColorAt(0.6, QColor(232, 120, 92));
    sky.setColorAt(1, QColor(252, 196, 120));
    p.fillRect(QRectF(0, 0, size.width(), size.height() * 0.62), sky);
    p.setBrush(QColor(255, 226, 150));
    p.setPen(Qt::NoPen);
    // The sun reaches below the horizon: at a height of 800 its centre is at 448 and its radius is
    // 72, so it ends at 520, past 496. The sea is painted afterwards and cuts it off there, so
    // this has to stay before the sea.
    p.drawEllipse(QPointF(size.width() * 0.68, size.height() * 0.56), size.height() * 0.09, size.height() * 0.09);
    QLinearGradient sea(0, size.height() * 0.62, 0, size.height());
    sea.setColorAt(0, QColor(70, 70, 120));
    sea.setColorAt(1, QColor(18, 26, 56));
    // Sky and sea together cover the full height, 0.62 + 0.38. The image starts uninitialised, so
    // a gap between them would show stray pixels.
    p.fillRect(QRectF(0, size.height() * 0.62, size.width(), size.height() * 0.38), sea);
    p.setBrush(QColor(20, 22, 40));
    // Boats start every 0.12 of the width and are 0.08 wide, which leaves gaps of 0.04. At a width
    // of 1200 they start at 96, 240, 384, 528 and 672.
    for (int i = 0; i < 5; ++i) {
        const qreal x = size.width() * (0.08 + 0.12 * i);
        QPolygonF hull;
        hull << QPointF(x, size.height() * 0.66) << QPointF(x + size.width() * 0.08, size.height() * 0.66)
             << QPointF(x + size.width() * 0.065, size.height() * 0.7) << QPointF(x + size.width() * 0.01, size.height() * 0.7);
        p.drawPolygon(hull);
        // The mast runs from 0.44 down to 0.44 + 0.22 = 0.66 of the height, exactly where the
        // hull's upper edge lies.
        p.fillRect(QRectF(x + size.width() * 0.038, size.height() * 0.44, size.width() * 0.004, size.height() * 0.22),
            QColor(20, 22, 40));
    }
    return image;
}

// A frame of a film: a beach in bright daylight.
QImage beachFrame(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height() * 0.5);
    sky.setColorAt(0, QColor(70, 150, 230));
    sky.setColorAt(1, QColor(170, 215, 245));
    p.fillRect(QRectF(0, 0, size.width(), size.height() * 0.5), sky);
    p.fillRect(QRectF(0, size.height() * 0.5, size.width(), size.height() * 0.2), QColor(30, 140, 170));
    // The three bands take 0.5, 0.2 and 0.3 of the height, so no part of the uninitialised image
    // is left unpainted.
    p.fillRect(QRectF(0, size.height() * 0.7, size.width(), size.height() * 0.3), QColor(236, 214, 166));
    return image;
}

// The first page of a report.
QImage reportPage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Both axes are measured in sixtieths of the width. At 362 wide a unit is about 6 px, and the
    // last line of text ends at 33 + 22.5 + 1.6 = 57.1 units, about 345 px down a page of 512.
    const qreal u = size.width() / 60.0;
    p.fillRect(QRectF(6 * u, 7 * u, 34 * u, 4 * u), QColor(30, 60, 120));
    p.fillRect(QRectF(6 * u, 15 * u, 48 * u, 14 * u), QColor(120, 170, 220));
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(6 * u, (33 + i * 4.5) * u, (i % 3 == 2 ? 30 : 48) * u, 1.6 * u), QColor(150, 150, 150));
    return image;
}

// Puts a picture into the desktop's thumbnail cache for `path`, as a file manager would have.
void cacheThumbnail(const QString& path, QImage picture)
{
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails/x-large");
    QDir().mkpath(folder);
    // The encoded form matters: "Beach day.mp4" has its space as %20 here. The same bytes are
    // stored in the picture and hashed for its file name, so the two agree.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    picture.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    // The time is read from the file on disk, so the file has to be written before this function
    // is called. Writing it again later could leave the thumbnail with an outdated time.
    picture.setText(
        QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    // The freedesktop thumbnail cache finds a picture by the MD5 of its URI in hex, so the name
    // has to be built exactly this way.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}


// The folder on disk and what its spread shows: five subfolders (three shown with the files
// beside them) and fourteen files, the newest first.
struct Folder {
    QString path;
    // A template that spreadState() copies and then adapts. The dates in it are those of the first
    // call.
    SpreadContents contents;
    // Each file's age in seconds: its date is set afresh for every picture, so that "5 minutes
    // ago" reads the same however long the run has taken by then.
    QList<double> ages;
};

// The files and the contents are made once, by the first state that asks; later calls return the
// same object. It is const because the states share it, so one that needs other contents has to
// change a copy.
const Folder& projects()
{
    static Folder folder = [] {
        Folder made;
        made.path = scratch().filePath(QStringLiteral("Projects"));
        QDir().mkpath(made.path);
        // One reading of the clock serves all the files, so their dates differ by exactly the
        // differences of their ages.
        const double now = InsightDate::now();
        // The item counts are given to the spread as they stand; the directories made on disk are
        // empty. "Archive" with 0 covers the empty subfolder.
        const struct {
            const char* name;
            int items;
        } subfolders[] = { { "Invoices 2025", 12 }, { "Client photos", 48 }, { "Archive", 0 } };
        for (const auto& sub : subfolders) {
            const QString path = made.path + QLatin1Char('/') + QString::fromUtf8(sub.name);
            QDir().mkpath(path);
            made.contents.subfolders.append({ QUrl::fromLocalFile(path), QString::fromUtf8(sub.name), sub.items });
        }
        const QString movie = made.path + QStringLiteral("/Beach day.mp4");
        writeFile(movie, "x");
        // The movie on disk is a single byte with no frame to decode, so its picture has to come
        // from this cache entry, made after the file itself.
        cacheThumbnail(movie, beachFrame(QSize(512, 288)));
        const QString report = made.path + QStringLiteral("/Quarterly report Q3 final version.pdf");
        writeFile(report, "%PDF-1.4\n");
        cacheThumbnail(report, reportPage(QSize(362, 512)));
        const QString picture = made.path + QStringLiteral("/Harbour at dusk.jpg");
        // This one is a real JPEG and gets no cache entry here, so its thumbnail has to be made
        // from the file.
        harbourPicture(QSize(1200, 800)).save(picture, "JPEG", 88);
        const QString notes = made.path + QStringLiteral("/notes.txt");
        writeFile(notes, "Call the printer about the proofs.\n");
        const QString sketch = made.path + QStringLiteral("/Logo sketch.png");
        // Mirrored left to right so that it can be told from the other harbour: the sun sits at
        // 0.32 of the width instead of 0.68.
        harbourPicture(QSize(400, 400)).mirrored(true, false).save(sketch, "PNG");
        const QString budget = made.path + QStringLiteral("/Budget.ods");
        writeFile(budget, "x");
        const QString song = made.path + QStringLiteral("/Demo take 3.ogg");
        writeFile(song, "x");
        const QString letter = made.path + QStringLiteral("/Letter to the landlord.odt");
        writeFile(letter, "x");
        // The order of this table is the order of the cards, newest first. The index used by
        // focusCard counts along it, so a new row in front of "Harbour at dusk.jpg" would move the
        // focus to another card. The movie's age is 310 s, ten seconds past five full minutes,
        // which leaves 50 s before the sixth is full.
        const struct {
            QString path;
            double age;
            bool picture;
            bool movie;
        } files[] = { { movie, 5 * 60 + 10, true, true }, { report, 2 * 3600 + 60, false, false },
            { picture, 26 * 3600, true, false }, { notes, 3 * 86400, false, false }, { sketch, 9 * 86400, true, false },
            { budget, 20 * 86400, false, false }, { song, 45 * 86400, false, false },
            { letter, 400 * 86400, false, false } };
        for (const auto& file : files) {
            made.contents.files.append({ QUrl::fromLocalFile(file.path), QFileInfo(file.path).fileName(),
                now - file.age, file.picture, file.movie });
            // Appended in the same pass as the file, so ages[i] belongs to contents.files[i];
            // spreadState() relies on that.
            made.ages.append(file.age);
        }
        // The totals are larger than the lists: 5 subfolders with 3 listed, and 14 files with 8
        // listed. The spread thus stands for a folder that holds more than it lists.
        made.contents.folderCount = 5;
        made.contents.fileCount = 14;
        return made;
    }();
    return folder;
}

// Asks for every card's thumbnail and waits until all have answered, so the pictures show
// them at once.
void warmThumbnails(const SpreadContents& contents)
{
    QObject context;
    int waiting = 0;
    for (const SpreadContents::File& file : contents.files) {
        // Files already in the cache are not counted, so with all of them cached the wait below
        // ends before its first round.
        if (SpreadThumbnails::shared().cached(file))
            continue;
        // Counted before the request is made: an answer that came during the call itself would
        // take the count from 0 to 1 and back, not to -1.
        ++waiting;
        SpreadThumbnails::shared().thumbnail(file, &context, [&waiting](SpreadThumbnails::EntryPtr) { --waiting; });
    }
    // The wait gives up after 300 rounds, and the picture is then taken without the thumbnails
    // still outstanding. Settling lets the answers arrive.
    for (int i = 0; i < 300 && waiting > 0; ++i)
        gallery::settle(10);
}

// A stand-in for the panel: a few tiles with drawn folders, the spread's tile among them.
class PanelHost : public QWidget {
public:
    PanelHost(QSize size, QRectF tile, ThemeTint tint)
        : m_tile(tile)
        , m_tint(tint)
    {
        resize(size);
    }

    QRectF glyph() const { return glyphFor(m_tile); }
    static QRectF glyphFor(const QRectF& tile)
    {
        // The glyph is 62 by 52, centred across the tile and 8 below its top. The tile at (300,
        // 410) and 96 wide gives (317, 418). The drawing and the spread's source both use this
        // function, so the flight starts where the folder is painted.
        return QRectF(tile.center().x() - 31, tile.top() + 8, 62, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance* look = Appearance::instance();
        p.fillRect(rect(), look->color(SystemColor::WindowBackground));
        const QColor card = look->isDark() ? QColor(255, 255, 255, 16) : QColor(0, 0, 0, 10);
        p.fillPath(Drawing::continuousRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 18), card);
        const QStringList names = { "Documents", "Projects", "Downloads", "Music", "Screenshots", "Taxes" };
        for (int i = 0; i < 6; ++i) {
            // Index 1 falls on the spread's own tile and the others are set 112 apart around it, a
            // tile of 96 and a gap of 16. From 300 the row runs 188, 300, 412 and so on to 748,
            // where the last is cut by the edge of the 760 wide host.
            const QRectF tile(m_tile.left() + (i - 1) * 112, m_tile.top(), m_tile.width(), m_tile.height());
            paintTile(p, tile, i == 1 ? m_tint : ThemeTint(i % 13), names[i]);
        }
    }

private:
    void paintTile(QPainter& p, const QRectF& tile, ThemeTint tint, const QString& name)
    {
        const bool dark = Appearance::instance()->isDark();
        const QColor color = Appearance::tintColor(tint, dark);
        const QRectF g = glyphFor(tile);
        // The back begins 12% down the glyph, and the tab added next reaches from the top to 30%,
        // so the two overlap.
        QPainterPath back = Drawing::continuousRoundedRect(
            QRectF(g.x(), g.y() + 0.12 * g.height(), g.width(), 0.88 * g.height()), 0.09 * g.width());
        back.addPath(Drawing::continuousRoundedRect(
            QRectF(g.x(), g.y(), 0.44 * g.width(), 0.3 * g.height()), 0.8 * 0.09 * g.width()));
        // With the default odd-even rule the overlap of body and tab would be a hole; winding fill
        // makes them one shape.
        back.setFillRule(Qt::WindingFill);
        QLinearGradient backFill(g.topLeft(), g.bottomLeft());
        backFill.setColorAt(0, Drawing::oklabMix(color, Qt::black, 0.12));
        backFill.setColorAt(1, Drawing::oklabMix(color, Qt::black, 0.28));
        p.fillPath(back, backFill);
        // The flap covers the lower 60% and is painted after the back, so the back shows above it
        // alone.
        const QRectF flap(g.x(), g.y() + 0.4 * g.height(), g.width(), 0.6 * g.height());
        QLinearGradient front(flap.topLeft(), flap.bottomLeft());
        front.setColorAt(0, Drawing::oklabMix(color, Qt::white, 0.45));
        front.setColorAt(1, color);
        p.fillPath(Drawing::continuousRoundedRect(flap, 0.09 * g.width()), front);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(Appearance::instance()->color(SystemColor::Label));
        p.drawText(QRectF(tile.x(), g.bottom() + 8, tile.width(), 18), Qt::AlignHCenter | Qt::AlignTop, name);
    }

    QRectF m_tile;
    ThemeTint m_tint;
};

// The states name these fields in designated initialisers, which C++ wants in the order of
// declaration. Moving a field means changing the states that name it.
struct Options {
    bool above = true;
    bool subfolders = true;
    bool reduced = false;
    double outFor = 0; // seconds after the spread came out
    // When this is set, outFor is ignored.
    std::optional<double> backFor; // put back at 1.2 s, then this long
    // An index into the contents' files, with -1 for none. It wins over focusDrawer, an index into
    // the subfolders, if both are set.
    int focusCard = -1;
    int focusDrawer = -1;
};

std::unique_ptr<QWidget> spreadState(const Options& options)
{
    // The clock stands at 0 before anything is built, so outFor counts from the moment the spread
    // is shown.
    gallery::setTime(0);
    // Set for false as well, so that a state with reduced motion doesn't leave its override to the
    // next one.
    MotionPreference::instance()->setOverride(options.reduced);
    const QSize panel(760, 560);
    // A tile at 410 leaves the room above it, and one at 36 leaves 420 of the 560 below it.
    const QRectF tile = options.above ? QRectF(300, 410, 96, 104) : QRectF(300, 36, 96, 104);
    auto host = std::make_unique<PanelHost>(panel, tile, ThemeTint::Teal);

    ModelServices& services = (new gallery::OwnedServices(host.get()))->services;
    ModelServices::Options serviceOptions;
    serviceOptions.storedInsights = false;
    services.startServices(serviceOptions);
    const QList<FolderItem> kept = services.store->addFolders({ projects().path });
    // The model's own delays (clearing the spread once it is back) wait on a clock that stands
    // still: on the desktop's, a slow run would picture the spread already gone.
    ModelEnvironment environment;
    environment.scheduler = std::make_shared<FakeScheduler>();
    services.model = services.newModel(environment);
    AppModel* model = services.model.get();

    // A copy: the dates and perhaps the lists change below, and the shared folder has to stay as
    // it was.
    SpreadContents contents = projects().contents;
    const double now = InsightDate::now();
    for (qsizetype i = 0; i < contents.files.size(); ++i)
        contents.files[i].date = now - projects().ages.at(i);
    // The totals follow the lists here, 0 subfolders and 8 files, so nothing is announced beyond
    // what is listed.
    if (!options.subfolders) {
        contents.subfolders.clear();
        contents.folderCount = 0;
        contents.fileCount = int(contents.files.size());
    }
    // Done before the spread is shown, and with the fresh dates, so that the requests describe the
    // same files the cards will.
    warmThumbnails(contents);

    auto* spread = new FolderSpread(model, host.get());
    // The spread lies over the whole host from its origin, so the tile and glyph can be given in
    // the host's coordinates.
    spread->setGeometry(host->rect());
    spread->setSource(FolderSpread::Source { tile, ThemeTint::Teal, host->glyph() });
    // If the store kept no folder, the picture is the bare panel.
    if (!kept.isEmpty())
        model->showSpread(kept.first().id, QUuid::createUuid(),
            std::make_shared<const SpreadContents>(contents), false);
    // The focus comes at 1.2 s and the picture at outFor. With the 1.8 the focus states use, the
    // focus has had 0.6 s to appear.
    if (options.focusCard >= 0 || options.focusDrawer >= 0) {
        gallery::setTime(1.2);
        if (options.focusCard >= 0)
            ModelStaging::setSpreadFocus(*model, contents.files.value(options.focusCard).url);
        else
            ModelStaging::setSpreadFocus(*model, contents.subfolders.value(options.focusDrawer).url);
    }
    // Closing happens with the clock at 1.2, then the clock moves on by backFor; 0.08 gives a
    // picture at 1.28. Moving the clock before closing would start the way back at the wrong
    // moment.
    if (options.backFor) {
        gallery::setTime(1.2);
        model->spreadController().close(SpreadController::Close::afterItemsReturn);
        gallery::setTime(1.2 + *options.backFor);
    } else {
        gallery::setTime(options.outFor);
    }
    return host;
}

} // namespace

// The clock stays at 0, so this is the very first frame of the flight.
GALLERY_STATE("spread-above-t0")
{
    return spreadState({ .above = true, .outFor = 0, .backFor = {} });
}

GALLERY_STATE("spread-above-t0.1")
{
    return spreadState({ .above = true, .outFor = 0.1, .backFor = {} });
}

GALLERY_STATE("spread-above-t0.25")
{
    return spreadState({ .above = true, .outFor = 0.25, .backFor = {} });
}

GALLERY_STATE("spread-above-t0.6")
{
    return spreadState({ .above = true, .outFor = 0.6, .backFor = {} });
}

// Later than the 1.2 s at which the states of the way back start to close the spread.
GALLERY_STATE("spread-above-placed")
{
    return spreadState({ .above = true, .outFor = 1.5, .backFor = {} });
}

GALLERY_STATE("spread-above-back-t0.08")
{
    return spreadState({ .above = true, .backFor = 0.08 });
}

GALLERY_STATE("spread-above-back-t0.2")
{
    return spreadState({ .above = true, .backFor = 0.2 });
}

GALLERY_STATE("spread-below-t0.1")
{
    return spreadState({ .above = false, .outFor = 0.1, .backFor = {} });
}

GALLERY_STATE("spread-below-t0.25")
{
    return spreadState({ .above = false, .outFor = 0.25, .backFor = {} });
}

GALLERY_STATE("spread-below-placed")
{
    return spreadState({ .above = false, .outFor = 1.5, .backFor = {} });
}

GALLERY_STATE("spread-below-back-t0.15")
{
    return spreadState({ .above = false, .backFor = 0.15 });
}

GALLERY_STATE("spread-files-placed")
{
    return spreadState({ .above = true, .subfolders = false, .outFor = 1.5, .backFor = {} });
}

// Card 2 is "Harbour at dusk.jpg", counted from 0 in the table of files.
GALLERY_STATE("spread-focus-card")
{
    return spreadState({ .above = true, .outFor = 1.8, .backFor = {}, .focusCard = 2 });
}

// Drawer 1 is "Client photos".
GALLERY_STATE("spread-focus-drawer")
{
    return spreadState({ .above = true, .outFor = 1.8, .backFor = {}, .focusDrawer = 1 });
}

// The same moment as "spread-above-t0.1", so the two pictures differ by the motion preference
// alone.
GALLERY_STATE("spread-reduced-t0.1")
{
    return spreadState({ .above = true, .reduced = true, .outFor = 0.1, .backFor = {} });
}
