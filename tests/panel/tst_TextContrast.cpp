// Whether the views' quieter texts can be read: each named text is drawn by its real view, light
// and dark, over every backdrop it can stand on (the panel's glass, and the glass washed by the
// aurora in each theme's tint; the settings window's own colour), and the contrast of its
// strongest ink against the colour around it must reach the text's minimum: 4.5:1 for text,
// 3:1 for placeholders, the empty card's invitation and disabled titles.
#include "panel/PanelViewFixture.h"

#include "kit/Appearance.h"
#include "kit/PanelButton.h"
#include "kit/Palette.h"
#include "library/Theme.h"
#include "panel/EmptyStateView.h"
#include "panel/OnboardingView.h"
#include "panel/PanelFooter.h"
#include "panel/PanelHeader.h"
#include "panel/SettingsSection.h"
#include "panel/SettingsView.h"
#include "platform/MotionPreference.h"
#include "support/ModelFixture.h"
#include "support/ModelStaging.h"
#include "tiles/AuroraBackground.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/ThemeCardView.h"
#include "tiles/ThemeEditorOverlay.h"
#include "tiles/TileGlider.h"

#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Names the texts for the rows of quietTextsCanBeRead_data(). A new one needs a row there and a
// case in subject(), which stages the view and finds the text.
enum class Text {
    PrivacyNote,
    FirstRunSubtitle,
    AddTheseFoldersDisabled,
    FooterHints,
    DropFoldersHere,
    AddFoldersLink,
    InboxDropFoldersHere,
    SearchPlaceholder,
    EmptyStateSubtitle,
    SettingsFootnote,
    StartOver,
    DeleteTheme,
};


// The contrast of the ink inside `area`: the colour most of the area shows (the text's own
// background) against the pixel that stands out from it most.
double inkContrast(const QImage& image, const QRect& area, QColor* background = nullptr)
{
    QHash<QRgb, int> counts;
    // Clipped to the image, since pixel() must not be asked for a point outside it.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    }
    // With an empty area nothing is counted, both loops are skipped and the result is 1, which
    // fails any minimum.
    QRgb mode = 0;
    int most = -1;
    // The most frequent colour is the background. Of 1000 pixels with 900 white, 80 grey and 20
    // black, white wins.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            mode = it.key();
        }
    }
    const QColor back = QColor::fromRgb(mode);
    if (background)
        *background = back;
    // Starts at the contrast of a colour with itself. In the example above black sets the result;
    // the grey pixels, the blended edges of the letters, do not lower it.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Palette::contrast(QColor::fromRgb(it.key()), back));
    return best;
}

// A view on screen (off screen here) with one of its texts: where it is and what it stands on.
struct Subject {
    // Declared before the view so that it is destroyed after it: the views hold pointers into the
    // fixture's model.
    std::unique_ptr<ModelFixture> fixture;
    std::unique_ptr<QWidget> owner;
    // The widget that is drawn and whose coordinates `area` uses. It is the owner or the same
    // object behind it, so it stays valid when the Subject is moved.
    QWidget* view = nullptr;
    // Left empty when the text was not found or is not in the state to be measured; the test then
    // fails instead of measuring something else.
    std::function<QRect()> area;
    // Plain colours, tried one after the other as the ground under the view.
    QList<QColor> backdrops;
};

// The child's rectangle in the view's logical coordinates; `view` must be an ancestor of `child`.
// The inset keeps a button's edge out of the measurement: 100 by 32 with margins of 14 and 8
// leaves 72 by 16.
QRect areaOf(QWidget* view, QWidget* child, QMargins inset = {})
{
    return QRect(child->mapTo(view, QPoint(0, 0)), child->size()) - inset;
}

// The first descendant whose text begins with `text`, or null. A prefix is enough, so the rest of
// a long sentence may change without breaking the search.
template <typename T> T* childWithText(QWidget* root, const QString& text)
{
    for (T* child : root->findChildren<T*>()) {
        if (child->text().startsWith(text))
            return child;
    }
    return nullptr;
}

void show(Subject& s, QSize size)
{
    s.owner->resize(size);
    // Must be set before show(): the widget is then laid out and gets its show events, but no
    // window appears.
    s.owner->setAttribute(Qt::WA_DontShowOnScreen);
    s.owner->show();
    QCoreApplication::processEvents();
    // Entrances set going by the show come to rest.
    QTest::qWait(600);
}

// The first-run page with three candidates. `picked` decides whether one of them is selected, and
// with it whether the button that adds them can be pressed.
Subject onboarding(bool picked)
{
    Subject s;
    s.fixture = std::make_unique<ModelFixture>();
    ModelFixture& f = *s.fixture;
    QList<FolderDiscovery::Candidate> found;
    for (const char* name : { "Invoices", "Taxes", "Website" })
        found.append(ModelFixture::candidate(f.makeFolder(QString::fromLatin1(name))));
    // The candidates, the selection and the opening of the panel come before the view is made, so
    // it is built on a finished state.
    ModelStaging::setOnboardingCandidates(*f.model, found);
    if (picked)
        f.model->onboarding().setOnboardingSelection({ found[0].url.toLocalFile() });
    f.model->panelDidOpen();
    s.owner = std::make_unique<OnboardingView>(f.model.get());
    s.view = s.owner.get();
    // Depends on the appearance at this moment, so the override has to be set before any subject
    // is made.
    s.backdrops = AuroraBackground::washedBackdrops(Appearance::instance()->isDark());
    show(s, QSize(960, 640));
    return s;
}

// A card without folders, which shows its invitation: either the inbox or a new theme.
Subject card(bool inbox)
{
    Subject s;
    s.fixture = std::make_unique<ModelFixture>();
    ModelFixture& f = *s.fixture;
    const Theme theme = inbox ? Theme::inbox()
                              : f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase.fill"),
                                    ThemeTint::Blue, false);
    // A bare widget around the card. It is what gets drawn, so the card stands on the backdrop
    // with 16 pixels free on its sides.
    auto space = std::make_unique<QWidget>();
    auto* glider = new TileGlider(space.get());
    auto* card = new ThemeCardView(f.model.get(), theme, {}, 0, glider, space.get());
    card->setGeometry(16, 16, 320, card->heightForWidth(320));
    card->reveal()->setPresented(true);
    s.view = space.get();
    s.owner = std::move(space);
    s.backdrops = AuroraBackground::washedBackdrops(Appearance::instance()->isDark());
    // 16 + 320 + 16 = 352 across, and the card's height with the same 16 above and below.
    show(s, QSize(352, card->height() + 32));
    QWidget* empty = card->findChild<QWidget*>(QStringLiteral("emptyState"));
    if (!empty)
        return s;
    QWidget* view = s.view;
    // Captures the two widgets and not `s`, which is moved out of this function.
    s.area = [view, empty] { return areaOf(view, empty); };
    return s;
}

// The settings window stands on its own opaque colour and not on the glass, so there is a single
// backdrop. It keeps its natural size, which is why show() above is not used.
Subject settings()
{
    Subject s;
    s.fixture = std::make_unique<ModelFixture>();
    s.fixture->useUpdateFeed();
    // The update feed is put in place first, so that the model is made with it.
    s.fixture->makeModel();
    SettingsView::Options options;
    options.versionString = QStringLiteral("1.0 (7)");
    s.owner = std::make_unique<SettingsView>(*s.fixture->model, options);
    s.view = s.owner.get();
    // Set on the view before its Window colour is read as the backdrop in the next line; otherwise
    // the two could belong to different appearances.
    s.owner->setPalette(Appearance::standardPalette(Appearance::instance()->isDark()));
    s.backdrops = { s.owner->palette().color(QPalette::Window) };
    s.owner->setAttribute(Qt::WA_DontShowOnScreen);
    s.owner->show();
    QCoreApplication::processEvents();
    return s;
}

// Builds the view that shows `text`, in the state in which it shows it, and sets `area` once the
// text is confirmed to be there.
Subject subject(Text text)
{
    Subject s;
    switch (text) {
    case Text::PrivacyNote:
    case Text::FirstRunSubtitle: {
        // With a folder picked; both labels are on this page and differ in how they begin.
        s = onboarding(true);
        QWidget* view = s.view;
        auto* label = childWithText<QLabel>(view,
            text == Text::PrivacyNote ? QStringLiteral("Cubbyhold reads") : QStringLiteral("Pick the folders"));
        if (label)
            s.area = [view, label] { return areaOf(view, label); };
        break;
    }
    case Text::AddTheseFoldersDisabled: {
        s = onboarding(false);
        auto* view = static_cast<OnboardingView*>(s.view);
        PanelButton* add = view->addButton();
        // With nothing selected the button should be disabled. If it were enabled its title would
        // have another colour, so no area is set and the row fails.
        if (!add->isEnabled())
            s.area = [view, add] { return areaOf(view, add, QMargins(14, 8, 14, 8)); };
        break;
    }
    case Text::FooterHints: {
        s.fixture = std::make_unique<ModelFixture>();
        s.owner = std::make_unique<PanelFooter>(s.fixture->model.get());
        s.view = s.owner.get();
        s.backdrops = AuroraBackground::washedBackdrops(Appearance::instance()->isDark());
        show(s, QSize(960, 30));
        QWidget* view = s.view;
        // The hints are spread over the footer, so all of it is measured and its most frequent
        // colour counts as the background.
        s.area = [view] { return view->rect(); };
        break;
    }
    case Text::DropFoldersHere:
    case Text::AddFoldersLink: {
        s = card(false);
        if (s.area) {
            // The text above, the link below the middle.
            const QRect whole = s.area();
            // For an invitation from y 100 to 159 the centre is 129 and the middle 131: the text
            // is sought in 100 to 130, the link in 131 to 158. Each has its own minimum, so the
            // stronger one must not stand in for the weaker.
            const int middle = whole.center().y() + 2;
            // Replaces the area from card(). `whole` is captured as a value, since calling s.area
            // from its own replacement would never end.
            s.area = [whole, middle, text] {
                return text == Text::DropFoldersHere ? QRect(whole.left(), whole.top(), whole.width(), middle - whole.top())
                                                     : QRect(whole.left(), middle, whole.width(), whole.bottom() - middle);
            };
        }
        break;
    }
    // The inbox is measured as a whole, not split in two like the card above.
    case Text::InboxDropFoldersHere: s = card(true); break;
    case Text::SearchPlaceholder: {
        s.fixture = std::make_unique<ModelFixture>();
        s.owner = std::make_unique<PanelHeader>(s.fixture->model.get());
        s.view = s.owner.get();
        s.backdrops = AuroraBackground::washedBackdrops(Appearance::instance()->isDark());
        show(s, QSize(960, s.owner->sizeHint().height()));
        QWidget* view = s.view;
        QLineEdit* field = static_cast<PanelHeader*>(view)->searchField();
        // A placeholder is drawn only while the field is empty; with text in it the ink measured
        // would be that of the text.
        if (field->text().isEmpty() && !field->placeholderText().isEmpty())
            s.area = [view, field] { return areaOf(view, field); };
        break;
    }
    case Text::EmptyStateSubtitle: {
        s.fixture = std::make_unique<ModelFixture>();
        s.owner = std::make_unique<EmptyStateView>(s.fixture->model.get());
        s.view = s.owner.get();
        s.backdrops = AuroraBackground::washedBackdrops(Appearance::instance()->isDark());
        show(s, QSize(700, 500));
        QWidget* view = s.view;
        auto* label = childWithText<QLabel>(view, QStringLiteral("Or let Cubbyhold"));
        if (label)
            s.area = [view, label] { return areaOf(view, label); };
        break;
    }
    case Text::SettingsFootnote: {
        s = settings();
        QWidget* view = s.view;
        // The first section with a footnote that shows does for all of them. The inner break
        // leaves this loop, the one after it the switch.
        for (SettingsSection* section : view->findChildren<SettingsSection*>()) {
            QLabel* footer = section->footer();
            if (footer && footer->isVisibleTo(view) && !footer->text().isEmpty()) {
                s.area = [view, footer] { return areaOf(view, footer); };
                break;
            }
        }
        break;
    }
    case Text::StartOver: {
        s = settings();
        QWidget* view = s.view;
        // Found by its object name and not by its title.
        auto* button = view->findChild<PanelButton*>(QStringLiteral("startOver"));
        if (button)
            s.area = [view, button] { return areaOf(view, button, QMargins(12, 6, 12, 6)); };
        break;
    }
    case Text::DeleteTheme: {
        s.fixture = std::make_unique<ModelFixture>();
        // The editor is opened on a theme that is already in the store.
        const Theme theme = s.fixture->store->addTheme(
            QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, false);
        s.owner = std::make_unique<ThemeEditorOverlay>(s.fixture->model.get(), theme);
        s.view = s.owner.get();
        s.backdrops = AuroraBackground::washedBackdrops(Appearance::instance()->isDark());
        show(s, QSize(960, 640));
        QWidget* view = s.view;
        auto* button = childWithText<PanelButton>(view, QStringLiteral("Delete Theme"));
        if (button)
            s.area = [view, button] { return areaOf(view, button, QMargins(10, 6, 10, 6)); };
        break;
    }
    }
    return s;
}

} // namespace

class TestTextContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!panelviews::pinFont())
            QFAIL("the Inter font is needed (scripts/install-deps --with-tests)");
        // At rest, as the pictures people look at.
        MotionPreference::instance()->setOverride(true);
    }

    void cleanup()
    {
        // False is the light appearance, not the lack of an override. The test sets both again for
        // its row, so this just keeps a dark row from leaking out.
        Appearance::instance()->setOverride(false);
        QApplication::setPalette(Appearance::standardPalette(false));
    }

    void quietTextsCanBeRead_data()
    {
        QTest::addColumn<Text>("text");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("minimum");
        const struct {
            const char* name;
            Text text;
            double minimum;
        } texts[] = {
            { "privacy note", Text::PrivacyNote, 4.5 },
            { "first-run subtitle", Text::FirstRunSubtitle, 4.5 },
            { "Add These Folders, disabled", Text::AddTheseFoldersDisabled, 3 },
            { "footer's key hints", Text::FooterHints, 4.5 },
            { "empty card: Drop folders here", Text::DropFoldersHere, 3 },
            { "empty card: Add Folders…", Text::AddFoldersLink, 4.5 },
            { "empty inbox: Drop folders here", Text::InboxDropFoldersHere, 3 },
            { "search placeholder", Text::SearchPlaceholder, 3 },
            { "empty panel's subtitle", Text::EmptyStateSubtitle, 4.5 },
            { "settings footnote", Text::SettingsFootnote, 4.5 },
            { "Start Over…", Text::StartOver, 4.5 },
            { "Delete Theme", Text::DeleteTheme, 4.5 },
        };
        // Twelve texts in two appearances make 24 rows, named like "privacy note, dark".
        for (const auto& row : texts) {
            for (const bool dark : { false, true })
                QTest::addRow("%s, %s", row.name, dark ? "dark" : "light") << row.text << dark << row.minimum;
        }
    }

    void quietTextsCanBeRead()
    {
        QFETCH(Text, text);
        QFETCH(bool, dark);
        QFETCH(double, minimum);
        // Before subject(): the views take their colours and the backdrops their washes from the
        // appearance and the palette.
        Appearance::instance()->setOverride(dark);
        QApplication::setPalette(Appearance::standardPalette(dark));
        Subject s = subject(text);
        QVERIFY2(s.area, "the text is not shown");
        // Asked once, after the view has been laid out; changing the backdrop does not move the
        // text.
        const QRect area = s.area();
        QVERIFY(!area.isEmpty());
        for (const QColor& backdrop : std::as_const(s.backdrops)) {
            // At twice the pixels, so that the letters' stems are solid: the colours are measured,
            // not how a stem falls on the pixel grid.
            QImage image(s.view->size() * 2, QImage::Format_ARGB32_Premultiplied);
            // The view still paints in its own coordinates, and a point of it covers two by two
            // pixels: 960 by 640 becomes 1920 by 1280.
            image.setDevicePixelRatio(2);
            image.fill(backdrop);
            // DrawChildren without DrawWindowBackground: the view's own background is left out,
            // otherwise it would cover the backdrop just filled in.
            s.view->render(&image, {}, {}, QWidget::DrawChildren);
            QColor background;
            // inkContrast() counts real pixels and knows nothing of the pixel ratio, so the area
            // is doubled too. A label at (40, 100) of 200 by 20 is read at (80, 200) as 400 by 40.
            const double ratio = inkContrast(image, QRect(area.topLeft() * 2, area.size() * 2), &background);
            // A colour lifted to just the minimum may land a hair under it once blended in 8 bits.
            QVERIFY2(ratio >= minimum - 0.01,
                qPrintable(QStringLiteral("%1:1 on %2 (backdrop %3)")
                               .arg(ratio, 0, 'f', 2)
                               .arg(background.name(), backdrop.name())));
        }
    }
};

QTEST_MAIN(TestTextContrast)
#include "tst_TextContrast.moc"
