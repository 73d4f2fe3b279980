// The panel as people see it all day: the theme board in three columns (12 themes, 120
// folders), the same library in a narrow panel, folders dragged in from another program over
// the panel, and a theme open in the editor over the blurred board.
#include "Gallery.h"

#include "GalleryModel.h"

#include "kit/Drawing.h"
#include "panel/ColumnEndZones.h"
#include "panel/PanelRootView.h"
#include "panel/ThemeColumnsView.h"
#include "platform/MotionPreference.h"
#include "support/ModelStaging.h"
#include "tiles/TileGlider.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>

namespace {

struct ThemeSample {
    const char* name;
    const char* symbol;
    ThemeTint tint;
    QStringList folders;
};

const QList<ThemeSample>& themeSamples()
{
    static const QList<ThemeSample> samples = {
        { "Clients", "briefcase.fill", ThemeTint::Blue,
            { "Acme Corp", "Northwind", "Globex", "Initech", "Umbrella", "Stark Industries", "Wayne Enterprises",
                "Hooli", "Vandelay", "Soylent" } },
        { "Design", "paintbrush.fill", ThemeTint::Purple,
            { "Brand Kit", "Icons", "Mockups", "Type Specimens", "Moodboards", "Illustrations", "UI Kit", "Logos",
                "Posters" } },
        { "Finance", "dollarsign.circle.fill", ThemeTint::Green,
            { "Invoices", "Receipts", "Taxes 2024", "Taxes 2023", "Bank Statements", "Payroll", "Budget" } },
        { "Home", "house.fill", ThemeTint::Orange,
            { "Recipes", "Manuals", "Warranty", "Garden", "Renovation", "Insurance", "Utilities", "Car" } },
        { "Photos", "photo.fill", ThemeTint::Pink,
            { "Holidays", "Family", "Wedding", "Screenshots", "Wallpapers", "Scans", "Birthday 2024", "Drone",
                "Portraits", "Film Scans", "Raw Imports", "Edits" } },
        { "Music", "music.note", ThemeTint::Red, { "Mixes", "Stems", "Samples", "Sheet Music", "Podcasts", "Demos" } },
        { "Projects", "hammer.fill", ThemeTint::Indigo,
            { "Website", "Cubbyhold", "Game Jam", "Thesis", "backend_api", "Prototypes", "Dotfiles", "Scripts",
                "Side Hustle", "Open Source", "Experiments", "Archive" } },
        { "Travel", "airplane", ThemeTint::Teal,
            { "Tickets", "Lisbon 2025", "Japan Trip", "Passports", "Maps", "Itineraries", "Hotel Bookings",
                "Road Trip" } },
        { "Studies", "graduationcap.fill", ThemeTint::Yellow,
            { "Lectures", "Papers", "Notes", "Exams", "Research", "Bibliography", "Slides", "Lab Reports",
                "Reading List", "Flashcards", "Seminars" } },
        { "Writing", "book.fill", ThemeTint::Brown,
            { "Drafts", "Novel", "Essays", "Letters", "Journal", "Blog Posts", "Poems", "Speeches", "Pitches" } },
        { "Work", "doc.text.fill", ThemeTint::Cyan,
            { "Reports", "Contracts", "Meeting Notes", "Proposals", "Presentations", "Templates", "Onboarding",
                "Reviews", "Roadmap", "OKRs", "Hiring", "Legal", "Policies", "Planning" } },
        { "Health", "heart.fill", ThemeTint::Mint,
            { "Medical Records", "Workouts", "Prescriptions", "Lab Results", "Meal Plans", "Dental", "Vaccines",
                "Insurance Claims", "Therapy", "Eye Exams", "Sleep Logs", "Running", "Yoga", "Physio" } },
    };
    return samples;
}

// The panel: its glass (as the panel window draws it) with the root filling it, over a model of
// its own that lives as long as the picture.
class BoardScene : public QWidget {
public:
    explicit BoardScene(QSize size, bool tour = false)
        : fixture(gallery::makeFixture())
    {
        setAttribute(Qt::WA_TranslucentBackground);
        MotionPreference::instance()->setOverride(true);
        FolderStore& store = *fixture->store;
        store.setHasCompletedOnboarding(true);
        fixture->settings->setTourDismissed(!tour);
        int column = 0;
        int total = 0;
        for (const ThemeSample& sample : themeSamples()) {
            const Theme theme = store.addTheme(QString::fromUtf8(sample.name), QString::fromUtf8(sample.symbol), sample.tint,
                false, column++ % 3);
            for (const QString& folder : sample.folders) {
                if (total++ < 120)
                    fixture->keep(QString::fromUtf8(sample.name) + QLatin1Char('/') + folder, theme.id);
            }
        }
        resize(size);
        gallery::setTime(0);
        root = new PanelRootView(model(), this);
        root->setGeometry(rect());
        model()->panelDidOpen();
        settle();
    }
    ~BoardScene() override
    {
        delete root;
        model()->setEditingThemeID(std::nullopt);
    }

    AppModel* model() const { return fixture->model.get(); }

    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        root->measureScroll();
    }

    std::unique_ptr<ModelFixture> fixture;
    PanelRootView* root = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The panel window's glass: the window colour, a hairline round the edge.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor window = palette().color(QPalette::Window);
        const bool dark = window.lightnessF() < 0.5;
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = Drawing::continuousRoundedRect(bounds, PanelRootView::kCornerRadius);
        QLinearGradient fill(0, 0, 0, 120);
        fill.setColorAt(0, window.lighter(dark ? 118 : 104));
        fill.setColorAt(1, window);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 34), 1));
        painter.drawPath(shape);
    }
};

// The cards' entrance played out, as the panel stands a moment after opening.
void entered(BoardScene& scene)
{
    gallery::setTime(3);
    gallery::settle(50);
    scene.settle();
}

// `at`: seconds after the scene was built, when every entrance is over.
std::unique_ptr<QWidget> finished(std::unique_ptr<BoardScene> scene, double at = 3)
{
    gallery::setTime(at);
    gallery::settle(50);
    scene->settle();
    return scene;
}

} // namespace

GALLERY_STATE("board-three-columns")
{
    return finished(std::make_unique<BoardScene>(QSize(960, 640)));
}

GALLERY_STATE("board-narrow")
{
    return finished(std::make_unique<BoardScene>(QSize(560, 640)));
}

GALLERY_STATE("board-drop-to-add")
{
    auto scene = std::make_unique<BoardScene>(QSize(960, 640));
    // Folders from another program over the middle of the panel.
    auto* data = new QMimeData;
    data->setParent(scene.get());
    data->setUrls({ QUrl::fromLocalFile(scene->fixture->makeFolder(QStringLiteral("Incoming/Holiday 2025"))) });
    scene->root->dropDelegate().entered({ DragReading::of(data), QPointF(480, 300), Qt::NoModifier });
    return finished(std::move(scene));
}

GALLERY_STATE("board-new-theme-targeted")
{
    auto scene = std::make_unique<BoardScene>(QSize(960, 640));
    // Laid out at the panel's size before scrolling.
    scene->setAttribute(Qt::WA_DontShowOnScreen);
    scene->show();
    entered(*scene);
    // Folders arriving, over the end of the middle column, scrolled to the bottom of the board.
    ModelStaging::setIsReceivingFolders(*scene->model(), true);
    ModelStaging::setColumnDropTarget(*scene->model(), 1);
    scene->settle();
    QScrollBar* bar = scene->root->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    return finished(std::move(scene));
}

GALLERY_STATE("board-editor")
{
    auto scene = std::make_unique<BoardScene>(QSize(960, 640));
    scene->setAttribute(Qt::WA_DontShowOnScreen);
    scene->show();
    entered(*scene);
    const QList<Theme> themes = scene->fixture->store->sortedThemes();
    scene->model()->setEditingThemeID(themes.at(1).id);
    // The editor's entrance, begun at 3 s, is over.
    return finished(std::move(scene), 6);
}

namespace {

// Folders from another program, dragged over the end of the middle column with the board
// scrolled to its bottom: the real drag events on the root.
struct OutsideDrag {
    std::unique_ptr<BoardScene> scene;
    QMimeData* data = nullptr;
    QPointF at;
};

OutsideDrag dragFoldersOverAColumnEnd()
{
    OutsideDrag drag;
    drag.scene = std::make_unique<BoardScene>(QSize(960, 640));
    BoardScene& scene = *drag.scene;
    scene.setAttribute(Qt::WA_DontShowOnScreen);
    scene.show();
    entered(scene);
    QScrollBar* bar = scene.root->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    scene.settle();
    drag.data = new QMimeData;
    drag.data->setParent(drag.scene.get());
    drag.data->setUrls({ QUrl::fromLocalFile(scene.fixture->makeFolder(QStringLiteral("Incoming/Holiday 2025"))),
        QUrl::fromLocalFile(scene.fixture->makeFolder(QStringLiteral("Incoming/Scans 2025"))) });
    // The drag comes in over the lower part of the panel, then rests on the column end that
    // shows most.
    const QRectF viewport = scene.root->columnEnds()->viewport();
    const QPoint from(int(viewport.center().x()), int(viewport.bottom() - 20));
    QDragEnterEvent enter(from, Qt::CopyAction | Qt::LinkAction, drag.data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scene.root, &enter);
    scene.settle();
    // Of ends that show as much, the leftmost: the model lists them in no fixed order.
    QRectF end;
    for (const ColumnEndZones::Zone& zone : scene.root->columnEnds()->zones()) {
        const QRectF seen = zone.frame.intersected(viewport);
        const double area = seen.width() * seen.height();
        const double best = end.width() * end.height();
        if (area > best + 0.5 || (area > 0.5 && std::abs(area - best) <= 0.5 && seen.x() < end.x()))
            end = seen;
    }
    drag.at = end.isEmpty() ? viewport.center() : end.center();
    QDragMoveEvent move(drag.at.toPoint(), Qt::CopyAction | Qt::LinkAction, drag.data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scene.root, &move);
    scene.settle();
    return drag;
}

} // namespace

GALLERY_STATE("board-drop-new-theme-dragging")
{
    OutsideDrag drag = dragFoldersOverAColumnEnd();
    return finished(std::move(drag.scene), 3.5);
}

GALLERY_STATE("board-drop-new-theme-dropped")
{
    OutsideDrag drag = dragFoldersOverAColumnEnd();
    QDropEvent drop(drag.at, Qt::CopyAction | Qt::LinkAction, drag.data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(drag.scene->root, &drop);
    // The editor's entrance has only begun: the board behind it is what the drop made.
    gallery::setTime(3.05);
    QCoreApplication::processEvents();
    return std::move(drag.scene);
}

// Panels narrowed to 810, 830 and 860 with the getting-started banner: the banner sits right
// under the search field, as tall as its steps.
GALLERY_STATE("board-tour-810")
{
    return finished(std::make_unique<BoardScene>(QSize(810, 640), true));
}
GALLERY_STATE("board-tour-830")
{
    return finished(std::make_unique<BoardScene>(QSize(830, 640), true));
}
GALLERY_STATE("board-tour-860")
{
    return finished(std::make_unique<BoardScene>(QSize(860, 640), true));
}

// ---- A search starting and ending over the board ----

namespace {

// The board shown, then "re" typed: the board fades out under the results while the tiles of
// the folders both show glide from their cards to their places among the results. `back`:
// the search ends once that is over, and the tiles glide home. `at`: seconds after the change.
std::unique_ptr<QWidget> searchSwitch(double at, bool back = false, bool reduced = false)
{
    auto scene = std::make_unique<BoardScene>(QSize(960, 640));
    scene->setAttribute(Qt::WA_DontShowOnScreen);
    scene->show();
    entered(*scene);
    MotionPreference::instance()->setOverride(reduced);
    scene->model()->setQuery(QStringLiteral("re"));
    scene->settle();
    if (back) {
        gallery::setTime(6);
        gallery::settle(50);
        scene->settle();
        scene->model()->setQuery(QString());
        scene->settle();
        gallery::setTime(6 + at);
    } else {
        gallery::setTime(3 + at);
    }
    scene->root->tileSpace()->advance();
    return scene;
}

} // namespace

GALLERY_STATE("search-switch-t0.05")
{
    return searchSwitch(0.05);
}

GALLERY_STATE("search-switch-t0.15")
{
    return searchSwitch(0.15);
}

GALLERY_STATE("search-switch-t0.3")
{
    return searchSwitch(0.3);
}

GALLERY_STATE("search-switch-done")
{
    return searchSwitch(2);
}

GALLERY_STATE("search-switch-back-t0.15")
{
    return searchSwitch(0.15, true);
}

GALLERY_STATE("search-switch-reduced-t0.1")
{
    return searchSwitch(0.1, false, true);
}
