/*
 * Builds the settings window: a tab bar over two pages, with one page shown at a time. Controls
 * write to the model's settings when the user operates them, and change signals from the settings
 * bring the controls up to date, so a change made elsewhere shows here too. The window's height is
 * an animated value: showTab and layout requests go through fitTab, which sets its target, and
 * applyHeight turns the current value into a fixed window size. The page for the current tab is
 * swapped in by showPage once the window can hold it.
 */
#include "panel/SettingsView.h"

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/TypeScale.h"
#include "platform/LanguageModel.h"
#include "model/Springs.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/HotKeyCenter.h"
#include "model/SoundEffects.h"
#include "panel/AppPicker.h"
#include "panel/SettingsForm.h"
#include "panel/SettingsSection.h"
#include "panel/WrappedLabel.h"
#include "panel/ShortcutRecorder.h"
#include "platform/OutsideText.h"
#include "platform/Symbols.h"
#include "tiles/ToggleSwitch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

using Section = SettingsSection;

namespace {

constexpr int kPageMarginX = 20;
constexpr int kPageMarginTop = 20;
constexpr int kPageMarginBottom = 24;
constexpr int kSectionSpacing = 22;
// The pages have a fixed width, so the plate's width is known before any layout runs; the wrapped
// texts are measured against it.
constexpr int kPlateWidth = SettingsView::kContentWidth - 2 * kPageMarginX;
// Symbols at the size of text of these many pixels.
constexpr qreal kStatusSymbolSize = 13;

// The hairline under the tab bar.
class Hairline : public QWidget {
public:
    // The fixed height also sets minimumHeight, which heightFor reads when it adds up the window's
    // height.
    explicit Hairline(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SettingsForm::hairlineColor(palette()));
    }
};

// Creates an empty page and hands its layout back through `layout`. The width is fixed, and the
// fixed vertical policy keeps the page at the height its content asks for.
QWidget* newPage(QWidget* parent, QVBoxLayout** layout)
{
    auto* page = new QWidget(parent);
    page->setFixedWidth(SettingsView::kContentWidth);
    page->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    *layout = new QVBoxLayout(page);
    (*layout)->setContentsMargins(kPageMarginX, kPageMarginTop, kPageMarginX, kPageMarginBottom);
    (*layout)->setSpacing(kSectionSpacing);
    return page;
}

} // namespace

// With default options the window uses the shared hot key centre and the updater's own version
// string.
SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : SettingsView(model, Options(), parent)
{
}

// Qt::Window makes this a window of its own even when it has a parent. The order of the body
// matters: the pages need the model and the font, and showTab at the end needs the tab buttons,
// both pages and the animated height.
SettingsView::SettingsView(AppModel& model, const Options& options, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_model(model)
    , m_hotKeys(options.hotKeys ? *options.hotKeys : HotKeyCenter::shared())
    , m_versionString(options.versionString.isEmpty() ? AppUpdater::versionString() : options.versionString)
{
    setObjectName(QStringLiteral("settingsWindow"));
    // Every text of the window in a style of the type scale, the rows' in the body style.
    setFont(TypeScale::font(font(), TypeScale::body));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window's height is set by hand (fitTab), so that it can follow the tab shown
    // without ever cutting off a page.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    m_tabBar = buildTabBar();
    root->addWidget(m_tabBar);
    m_hairline = new Hairline(this);
    root->addWidget(m_hairline);
    m_generalPage = buildGeneral();
    m_intelligencePage = buildIntelligence();
    // A page keeps its own height at the top; while the window is taller, the rest is blank.
    root->addWidget(m_generalPage, 0, Qt::AlignTop);
    root->addWidget(m_intelligencePage, 0, Qt::AlignTop);
    // Takes up the height left over while the window is taller than its page.
    root->addStretch(1);

    // Starts at 0, a height applyHeight ignores, so the window gets its first size from showTab
    // below.
    m_windowHeight = new AnimatedValue(this, 0, [this] { applyHeight(); });

    updateSymbols();
    showTab(Tab::general);
}

SettingsView::~SettingsView() = default;

// Creates the tab buttons, centred between two stretches. Their order counts: showTab takes index
// 0 of m_tabButtons for General and index 1 for Intelligence.
QWidget* SettingsView::buildTabBar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(4);
    layout->addStretch(1);
    const std::pair<QString, QString> tabs[] = {
        { tr("General"), QStringLiteral("gearshape") },
        { tr("Intelligence"), QStringLiteral("sparkles") },
    };
    for (int i = 0; i < 2; ++i) {
        auto* button = new PanelButton(tabs[i].first, PanelButton::Look::Tab, bar);
        button->setSymbol(tabs[i].second);
        button->setAccessibleName(tabs[i].first);
        button->setObjectName(i == 0 ? QStringLiteral("generalTab") : QStringLiteral("intelligenceTab"));
        connect(
            button, &QAbstractButton::clicked, this, [this, i] { showTab(i == 0 ? Tab::general : Tab::intelligence); });
        m_tabButtons << button;
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return bar;
}

// Builds the General page, section by section. Each control is first set from the stored value and
// then connected both ways: the user's action goes to the model, and the model's change signal
// goes back to the control.
QWidget* SettingsView::buildGeneral()
{
    AppSettings& settings = m_model.settings();
    AppUpdater& updater = m_model.updater();
    QVBoxLayout* layout = nullptr;
    QWidget* page = newPage(this, &layout);
    page->setObjectName(QStringLiteral("generalPage"));

    // Shortcut and login.
    auto* first = new Section(kPlateWidth, page);
    m_recorder = new ShortcutRecorder(m_hotKeys, m_model.environment().scheduler, page);
    m_recorder->setObjectName(QStringLiteral("shortcutRecorder"));
    m_recorder->setCombo(settings.hotKey());
    // The recorder keeps kShakeRoom blank on its trailing side, and the row takes that off its
    // margin.
    first->addRow(tr("Shortcut"), m_recorder, ShortcutRecorder::kShakeRoom);
    connect(m_recorder, &ShortcutRecorder::comboChanged, this, [this](const std::optional<KeyCombo>& combo) {
        // The setting first, then the hot key from the setting.
        m_model.settings().setHotKey(combo);
        m_model.registerHotKey();
    });
    // The recorder is the context object, so the connection ends with it while the settings live
    // on in the model.
    connect(&settings, &AppSettings::hotKeyChanged, m_recorder,
        [this] { m_recorder->setCombo(m_model.settings().hotKey()); });

    m_launchAtLogin = new ToggleSwitch(page);
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    first->addRow(tr("Open at login"), m_launchAtLogin)->setObjectName(QStringLiteral("launchAtLoginLabel"));
    m_launchAtLogin->setAccessibleName(tr("Open at login"));
    // clicked comes from a click and not from setChecked, so refreshing a switch from its setting
    // can't write the setting again. The other switches rely on this too.
    connect(m_launchAtLogin, &QAbstractButton::clicked, this, [this](bool on) {
        AppSettings::setLaunchAtLogin(on);
        // The switch shows what the desktop will do, also when the change failed.
        refreshLaunchAtLogin();
    });
    layout->addWidget(first);

    // Panel, alternate application, sounds.
    auto* second = new Section(kPlateWidth, page);
    m_placement = new QComboBox(page);
    m_placement->setObjectName(QStringLiteral("panelPosition"));
    for (const auto placement : { AppSettings::PanelPlacement::menuBar, AppSettings::PanelPlacement::center })
        m_placement->addItem(AppSettings::title(placement), QVariant::fromValue(placement));
    // Looked up by value and not by position, so the order of the entries can change without
    // selecting the wrong one.
    m_placement->setCurrentIndex(m_placement->findData(QVariant::fromValue(settings.placement())));
    second->addRow(tr("Panel position"), m_placement);
    // activated is sent when the user picks an entry, not when setCurrentIndex moves the
    // selection, so the handler below doesn't feed back into this one.
    connect(m_placement, &QComboBox::activated, this, [this](int index) {
        m_model.settings().setPlacement(m_placement->itemData(index).value<AppSettings::PanelPlacement>());
    });
    connect(&settings, &AppSettings::placementChanged, m_placement, [this] {
        m_placement->setCurrentIndex(m_placement->findData(QVariant::fromValue(m_model.settings().placement())));
    });

    m_appPicker = new AppPicker(page);
    m_appPicker->setObjectName(QStringLiteral("appPicker"));
    m_appPicker->setBundleID(settings.terminalBundleID());
    second->addRow(AppPicker::title(), m_appPicker);
    connect(m_appPicker, &AppPicker::bundleIDChosen, this,
        [this](const QString& id) { m_model.settings().setTerminalBundleID(id); });
    // Shows the stored choice again whenever it changes, whether it was picked here or set
    // elsewhere.
    connect(&settings, &AppSettings::terminalBundleIDChanged, m_appPicker,
        [this] { m_appPicker->setBundleID(m_model.settings().terminalBundleID()); });

    m_sounds = new ToggleSwitch(page);
    m_sounds->setObjectName(QStringLiteral("playSounds"));
    m_sounds->setChecked(settings.soundsEnabled());
    m_sounds->setAccessibleName(tr("Play sounds"));
    second->addRow(tr("Play sounds"), m_sounds);
    // The setting is stored first; turning sounds on then plays the chime as a sample, and turning
    // them off plays nothing.
    connect(m_sounds, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.settings().setSoundsEnabled(on);
        if (on)
            m_model.sounds().play(SoundEffects::Effect::chime);
    });
    connect(&settings, &AppSettings::soundsEnabledChanged, m_sounds,
        [this] { m_sounds->setChecked(m_model.settings().soundsEnabled()); });
    second->setFooter(tr("A soft shimmer while on-device AI sorts your folders, and a chime when it is done. "
                         "Follows the “Event sounds” setting of your desktop."));
    layout->addWidget(second);

    // Folder contents.
    auto* third = new Section(kPlateWidth, page);
    m_contents = new ToggleSwitch(page);
    m_contents->setObjectName(QStringLiteral("showFolderContents"));
    m_contents->setChecked(settings.showsFolderContents());
    m_contents->setAccessibleName(tr("Show what folders contain"));
    third->addRow(tr("Show what folders contain"), m_contents);
    // Takes effect at once: on gathers the insights again, off clears all those held. The setting
    // is stored before either happens.
    connect(m_contents, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.settings().setShowsFolderContents(on);
        if (on)
            m_model.refreshInsights();
        else
            m_model.insights().clearAll();
    });
    connect(&settings, &AppSettings::showsFolderContentsChanged, m_contents,
        [this] { m_contents->setChecked(m_model.settings().showsFolderContents()); });
    third->setFooter(tr("The latest files peek out of each folder, a picture can dress its front, a strip of colors "
                        "shows a mix of kinds of files, and a badge counts what arrived since you last opened it from "
                        "Cubbyhold. To draw the files, the desktop’s thumbnailers make small previews of them, as the "
                        "file manager does. They stay on this computer, and are erased when you turn this off."));
    layout->addWidget(third);

    // Updates. The program only tells of updates and never installs one, so there is no
    // switch for installing them automatically.
    auto* fourth = new Section(kPlateWidth, page);
    fourth->setObjectName(QStringLiteral("updatesSection"));
    fourth->setHeader(tr("Updates"));
    m_checksAutomatically = new ToggleSwitch(page);
    m_checksAutomatically->setObjectName(QStringLiteral("checkAutomatically"));
    m_checksAutomatically->setChecked(updater.checksAutomatically());
    m_checksAutomatically->setAccessibleName(tr("Check for updates automatically"));
    fourth->addRow(tr("Check for updates automatically"), m_checksAutomatically);
    connect(m_checksAutomatically, &QAbstractButton::clicked, this,
        [this](bool on) { m_model.updater().setChecksAutomatically(on); });
    connect(&updater, &AppUpdater::checksAutomaticallyChanged, m_checksAutomatically,
        [this] { m_checksAutomatically->setChecked(m_model.updater().checksAutomatically()); });

    m_checkNow = new PanelButton(tr("Check Now"), PanelButton::Look::Form, page);
    m_checkNow->setObjectName(QStringLiteral("checkNow"));
    m_checkNow->setEnabled(updater.canCheckForUpdates());
    // The version text is the row's label, with the button as its control; addRow returns that
    // label.
    m_version = fourth->addRow(tr("Version %1").arg(m_versionString), m_checkNow);
    m_version->setObjectName(QStringLiteral("version"));
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] { m_model.checkForUpdates(); });
    // The button is enabled only while the updater accepts a check, so it follows the updater's
    // signal as well as its state at the start.
    connect(&updater, &AppUpdater::canCheckForUpdatesChanged, m_checkNow,
        [this] { m_checkNow->setEnabled(m_model.updater().canCheckForUpdates()); });
    layout->addWidget(fourth);
    // A build without an update feed never checks: the section would offer what cannot be.
    if (!updater.hasFeed())
        fourth->hide();

    // Start Over.
    auto* fifth = new Section(kPlateWidth, page);
    m_startOver = new PanelButton(tr("Start Over…"), PanelButton::Look::Form, page);
    m_startOver->setDestructive(true);
    m_startOver->setObjectName(QStringLiteral("startOver"));
    // The button is the row's whole content and stands on the leading side, without a label.
    fifth->addRow(m_startOver);
    connect(m_startOver, &QAbstractButton::clicked, this, &SettingsView::askStartOver);
    layout->addWidget(fifth);

    return page;
}

// Builds the Intelligence page: the switch with the status under it, then the button that sorts
// everything again. The status row and the button start empty or in their default state and are
// filled in by the two calls at the end, the same methods that later signals run.
QWidget* SettingsView::buildIntelligence()
{
    AppSettings& settings = m_model.settings();
    FolderIntelligence& intelligence = m_model.intelligence();
    QVBoxLayout* layout = nullptr;
    QWidget* page = newPage(this, &layout);
    page->setObjectName(QStringLiteral("intelligencePage"));

    auto* first = new Section(kPlateWidth, page);
    m_intelligenceEnabled = new ToggleSwitch(page);
    m_intelligenceEnabled->setObjectName(QStringLiteral("useIntelligence"));
    m_intelligenceEnabled->setChecked(settings.intelligenceEnabled());
    m_intelligenceEnabled->setAccessibleName(tr("Use on-device AI"));
    first->addRow(tr("Use on-device AI"), m_intelligenceEnabled);
    connect(m_intelligenceEnabled, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.settings().setIntelligenceEnabled(on);
        // The status follows at once.
        m_model.intelligence().setIsEnabled(on);
    });
    connect(&settings, &AppSettings::intelligenceEnabledChanged, m_intelligenceEnabled,
        [this] { m_intelligenceEnabled->setChecked(m_model.settings().intelligenceEnabled()); });

    // The status: why sorting uses the model or the keyword rules.
    auto* statusRow = new QWidget(page);
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(Section::kRowInsetX, 9, Section::kRowInsetX, 9);
    statusLayout->setSpacing(8);
    m_statusIcon = new QLabel(statusRow);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    const int iconSide = int(Symbols::boxSize(kStatusSymbolSize));
    m_statusIcon->setFixedSize(iconSide, iconSide);
    // What the row has left beside the icon: the plate's width less two insets of 12, the icon's
    // side and the gap of 8. The labels wrap at this width, so a change to the margins or spacing
    // above has to be made before this line.
    const int textWidth = kPlateWidth - 2 * Section::kRowInsetX - iconSide - statusLayout->spacing();
    m_statusText = new WrappedLabel(QString(), textWidth, statusRow);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setFont(TypeScale::font(font(), TypeScale::callout));
    // Which server was asked and which model it gave: what to look at when sorting uses the
    // keyword rules.
    m_modelDetails = new WrappedLabel(QString(), textWidth, statusRow);
    m_modelDetails->setObjectName(QStringLiteral("modelDetails"));
    m_modelDetails->setFont(TypeScale::font(font(), TypeScale::caption));
    Palette::setTextColor(m_modelDetails, SettingsForm::secondaryTextColor(palette()));
    // Lets the user select the server's address or the model's name and copy it.
    m_modelDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(m_statusText);
    texts->addWidget(m_modelDetails);
    statusLayout->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusLayout->addLayout(texts);
    first->addCustomRow(statusRow);
    // Two sources lead to the same refresh: the status itself, and a finished check of the server,
    // which can give another model name while the status stays as it was.
    connect(&intelligence, &FolderIntelligence::statusChanged, this, &SettingsView::showIntelligenceStatus);
    connect(&intelligence.languageModel(), &LanguageModel::availabilityChecked, this,
        &SettingsView::showIntelligenceStatus);
    first->setFooter(tr("Everything runs on this computer. On-device AI reads only folder and file names, never their "
                        "content."));
    layout->addWidget(first);

    auto* second = new Section(kPlateWidth, page);
    m_sortAgain = new PanelButton(tr("Sort All Folders Again"), PanelButton::Look::Form, page);
    m_sortAgain->setSymbol(QStringLiteral("sparkles"));
    m_sortAgain->setObjectName(QStringLiteral("sortAgain"));
    second->addRow(m_sortAgain);
    connect(m_sortAgain, &QAbstractButton::clicked, this, &SettingsView::sortAllAgain);
    // The button depends on two things, whether there are folders and whether a sort is running,
    // so it listens to both.
    connect(&m_model.store(), &FolderStore::foldersChanged, this, &SettingsView::updateSortButton);
    connect(&m_model.sorting(), &SortState::isSortingChanged, this, &SettingsView::updateSortButton);
    second->setFooter(tr("Locked themes 🔒 keep their name and their folders, and folders you moved yourself stay "
                         "where they are. You can undo a sort right after it."));
    layout->addWidget(second);

    // Fills in the status and the button's state now, since the signals above only report later
    // changes. Both need the widgets created before this point.
    showIntelligenceStatus();
    updateSortButton();
    return page;
}

// Makes `tab` the current one: the buttons, the title, the window's height and the page follow.
// The constructor also calls it to set up the first tab.
void SettingsView::showTab(Tab tab)
{
    // Compared before m_tab is overwritten; a click on the tab already shown is no switch and
    // animates nothing.
    const bool switching = tab != m_tab;
    m_tab = tab;
    const bool general = tab == Tab::general;
    m_tabButtons[0]->setChecked(general);
    m_tabButtons[1]->setChecked(!general);
    setWindowTitle(general ? tr("General") : tr("Intelligence"));
    fitTab(switching);
    // While the window is hidden there is no need to ask the desktop; the Show event does it
    // later.
    if (general && isVisible())
        refreshLaunchAtLogin();
}

QWidget* SettingsView::page(Tab tab) const
{
    return tab == Tab::general ? m_generalPage : m_intelligencePage;
}

// The height the window needs for a tab: tab bar, hairline and page, so 44, 1 and 600 make 645. It
// asks the page directly because the root layout leaves out hidden pages, and a page has to be
// measured before it is shown.
int SettingsView::heightFor(Tab tab) const
{
    return m_tabBar->sizeHint().height() + m_hairline->minimumHeight() + page(tab)->sizeHint().height();
}

QSize SettingsView::sizeHint() const
{
    // The height the current tab needs, not the one an animation is passing through.
    return { kContentWidth, heightFor(m_tab) };
}

// Brings the window to the height of the current tab, gliding when `switching` is set and the
// window is visible, and jumping otherwise.
void SettingsView::fitTab(bool switching)
{
    const int target = heightFor(m_tab);
    // Only a switch of tabs moves; the page shown asking for another height is met at once.
    const bool moves = switching && isVisible();
    // Nothing to do when the height is already set or on its way and the page is shown. Layout
    // requests come here often, and this keeps them from setting the same height again. The page
    // is tested too, since two tabs can need the same height and a switch still has to swap them.
    if (!moves && target == qRound(m_windowHeight->target()) && !page(m_tab)->isHidden())
        return;
    // A shorter page comes at once and the window closes up under it; a taller one waits
    // until the window has grown to hold it. Either way no page is ever cut off, and the
    // window's top edge stays where it is.
    if (target <= height() || !moves)
        showPage();
    // For example, from a page needing 700 to one needing 400 the new page is shown first and the
    // window shrinks. On the way back the 700 page stays hidden, and applyHeight shows it when the
    // window gets there.
    if (!moves)
        m_windowHeight->jumpTo(target);
    else
        m_windowHeight->animateTo(target, Springs::settingsHeight);
    // After a jump the window has its new size by the time this method returns.
    applyHeight();
}

// Shows the current tab's page and hides the other one. It can be called on every step of an
// animation, since it returns at once when the pages are already right.
void SettingsView::showPage()
{
    QWidget* shown = page(m_tab);
    QWidget* other = page(m_tab == Tab::general ? Tab::intelligence : Tab::general);
    // isHidden tells whether a page was itself hidden, so the test also works before the window is
    // on screen, where isVisible would be false for both.
    if (!shown->isHidden() && other->isHidden())
        return;
    // Hidden first, so that the two pages don't share the window's height in between.
    other->hide();
    shown->show();
}

// Runs on the steps of the height animation and at the end of fitTab. It turns the current value
// into the window's size.
void SettingsView::applyHeight()
{
    const int height = qRound(m_windowHeight->value());
    // The value is 0 until the first tab has been fitted, and a window can't be given that height.
    if (height <= 0)
        return;
    // This is where a taller page that waited comes in: a page needing 700 stays hidden at 699 and
    // is shown at 700.
    if (height >= heightFor(m_tab))
        showPage();
    // Fixed, so the user can't resize the window. An unchanged size is skipped, as several steps
    // can round to the same pixel.
    if (size() != QSize(kContentWidth, height))
        setFixedSize(kContentWidth, height);
}

void SettingsView::refreshLaunchAtLogin()
{
    // Set from the desktop's state, never acted upon.
    m_launchAtLogin->setChecked(AppSettings::launchAtLogin());
}

// Asks before the library is emptied. The question is opened without blocking, so the answer
// arrives through the buttons' signals after this method has returned.
void SettingsView::askStartOver()
{
    // A second click brings the open question to the front instead of making another.
    if (m_confirmReset) {
        m_confirmReset->raise();
        return;
    }
    // Drawn like the rest of the window: the red button is the one that empties the library,
    // Cancel is the default and answers Return and Escape.
    auto* question = new QDialog(this);
    question->setObjectName(QStringLiteral("startOverQuestion"));
    // A window of its own takes neither the window's palette nor its font by itself.
    question->setPalette(palette());
    question->setFont(font());
    // A closed question deletes itself, and the next click builds a new one.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    question->setWindowTitle(tr("Start Over"));
    auto* layout = new QVBoxLayout(question);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(8);
    // The dialog takes exactly the size its texts and buttons ask for and can't be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    constexpr int kQuestionWidth = 340;
    auto* title = new WrappedLabel(tr("Remove all folders and themes from Cubbyhold?"), kQuestionWidth, question);
    title->setObjectName(QStringLiteral("startOverTitle"));
    title->setFont(TypeScale::font(font(), TypeScale::title3));
    auto* message = new WrappedLabel(tr("Your real folders on disk are not touched."), kQuestionWidth, question);
    message->setObjectName(QStringLiteral("startOverMessage"));
    Palette::setTextColor(message, SettingsForm::secondaryTextColor(palette()));
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* confirm = new PanelButton(tr("Start Over"), PanelButton::Look::Form, question);
    confirm->setObjectName(QStringLiteral("confirmStartOver"));
    confirm->setDestructive(true);
    auto* cancel = new PanelButton(tr("Cancel"), PanelButton::Look::FormDefault, question);
    cancel->setObjectName(QStringLiteral("cancelStartOver"));
    // Cancel is the default answer: Return and Enter give it wherever the focus is (eventFilter).
    question->installEventFilter(this);
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, question, &QDialog::reject);
    // The question closes before the library is emptied. Its deletion is deferred, so using it
    // inside its own button's handler is fine.
    connect(confirm, &QAbstractButton::clicked, question, [this, question] {
        question->accept();
        startOver();
    });
    // Cancel has the focus from the start, so a stray key press doesn't confirm.
    cancel->setFocus();
    m_confirmReset = question;
    question->open();
}

void SettingsView::startOver()
{
    m_model.startOver();
}

// Starts a sort of the whole library and then brings up the panel, where its progress can be seen.
void SettingsView::sortAllAgain()
{
    // Not waited for: the sort belongs to the model, and the panel shows it running.
    m_model.sortController().sortAll();
    m_model.showPanel();
}

// Reads the status afresh and fills in the icon, the message and the details from it, so it can be
// called at any time and from any signal. A ready model gets a green check mark, every other
// status the info symbol in the secondary colour.
void SettingsView::showIntelligenceStatus()
{
    const FolderIntelligence::Status status = m_model.intelligence().status();
    const bool ready = status == FolderIntelligence::Status::Ready;
    const QPalette& pal = palette();
    const bool dark = Appearance::isDarkPalette(pal);
    const QColor tint = ready ? Appearance::systemColor(SystemColor::Green, dark)
                              : SettingsForm::secondaryTextColor(pal);
    // The tint and the pixel ratio are fixed in the pixmap, which is why a change of palette or
    // screen has to come through here again.
    m_statusIcon->setPixmap(
        Symbols::pixmap(ready ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle"), tint,
            kStatusSymbolSize, devicePixelRatioF()));
    // Keeps the symbol's name on the label, as it can't be read back from a pixmap.
    m_statusIcon->setProperty("symbol", ready ? "checkmark.circle.fill" : "info.circle");
    m_statusText->setText(FolderIntelligence::statusMessage(status));
    // A longer or shorter message changes the page's height. The layout request that follows
    // reaches event, which fits the window to it.
    m_statusText->updateGeometry();
    const QString details = modelDetails(m_model.intelligence().languageModel(), status);
    m_modelDetails->setText(details);
    // Without details the label is hidden, so it leaves no blank line or gap under the message.
    m_modelDetails->setVisible(!details.isEmpty());
    m_modelDetails->updateGeometry();
}

// Gives the line under the status message. An empty result, as when the feature is turned off,
// makes the caller hide the line.
QString SettingsView::modelDetails(const LanguageModel& languageModel, FolderIntelligence::Status status)
{
    // A user name or password in the address is left out, so it doesn't appear on screen. A
    // closing slash is dropped as well: an address ending in /v1/ is shown ending in /v1.
    const QString address = languageModel.settings().baseUrl.toDisplayString(
        QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    // The model's name and the address come from the server and the settings: each is set
    // apart from the sentence, in one line.
    const QString server = OutsideText::inSentence(address);
    switch (status) {
    case FolderIntelligence::Status::TurnedOff: return {};
    case FolderIntelligence::Status::Ready:
        // Both values go into one arg call, which fills the places in a single pass: a model name
        // that itself contains “%2” is shown as it is and not replaced by the server.
        return tr("Model “%1” on the server at %2").arg(OutsideText::inSentence(languageModel.modelName()), server);
    case FolderIntelligence::Status::ServerMissing: return tr("Looked for a server at %1").arg(server);
    default: return tr("Server at %1").arg(server);
    }
}

void SettingsView::updateSortButton()
{
    // There has to be something to sort and no sort under way: with no folders, or while one is
    // running, the button is disabled.
    m_sortAgain->setEnabled(!m_model.store().folders().isEmpty() && !m_model.sorting().isSorting());
}

// Renews what was coloured by hand from the palette or drawn for one pixel ratio; neither follows
// a change by itself.
void SettingsView::updateSymbols()
{
    Palette::setTextColor(m_modelDetails, SettingsForm::secondaryTextColor(palette()));
    showIntelligenceStatus();
}

// Makes Return and Enter cancel the Start Over question. A key press the focused button doesn't
// take passes up to the dialog, where this filter sees it; other keys go on as usual, and Escape
// is handled by QDialog.
bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses: the question also passes through here while it is being destroyed.
    if (event->type() == QEvent::KeyPress && m_confirmReset && watched == m_confirmReset.get()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_confirmReset->reject();
            // The event ends here, so the key can't also press a button.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the window in step with events from outside: being shown, a new palette, style or screen,
// and a page that asks for another height.
bool SettingsView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Each time the window comes on screen the switch shows the desktop's state.
        if (m_tab == Tab::general)
            refreshLaunchAtLogin();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    // A new screen can have another pixel ratio, so the status icon is drawn again for it.
    case QEvent::ScreenChangeInternal: updateSymbols(); break;
    default: break;
    }
    // The base class handles every event, including those acted on above; its answer is returned
    // unchanged.
    const bool handled = QWidget::event(event);
    // A page whose text changed asks for another height: the window follows.
    if (event->type() == QEvent::LayoutRequest && m_windowHeight)
        fitTab(false);
    return handled;
}
