// Menus and names typed in place on the panel, on the X server with the real pointer and
// keyboard (xdotool): a menu grabs the pointer while it is open, so the tiles under it hear of
// no leave, and whatever had the keyboard must give it back. The panel on the real model, with
// the model's clock in the test's hand.

#include "PanelViewFixture.h"
#include "insights/SpreadContents.h"
#include "panel/PanelHeader.h"
#include "panel/PanelRootView.h"
#include "platform/MotionPreference.h"
#include "support/XdoTool.h"
#include "tiles/FolderTileView.h"
#include "tiles/InlineNameField.h"
#include "tiles/ThemeCardView.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// The panel's content in a window of its own on the screen: a theme of two folders and one of
// one, each folder spreading three files when the pointer rests on it.
struct MenuScene : ModelFixture {
    std::unique_ptr<PanelRootView> root;
    Theme work;
    FolderTileView* tile = nullptr; // the first of "Work"
    FolderTileView* other = nullptr; // the second of "Work"
    ThemeCardView* card = nullptr; // "Work"

    MenuScene()
    {
        MotionPreference::instance()->setOverride(true);
        auto contents = std::make_shared<SpreadContents>();
        contents->fileCount = 3;
        makeModel([contents](ModelEnvironment& environment) {
            environment.loadSpread = [contents](const QString&) {
                return QtFuture::makeReadyFuture(std::shared_ptr<const SpreadContents>(contents));
            };
        });
        store->setHasCompletedOnboarding(true);
        work = store->addTheme(QStringLiteral("Work"), QStringLiteral("folder.fill"), ThemeTint::Blue, false, 0);
        keep(QStringLiteral("Reports"), work.id);
        keep(QStringLiteral("Letters"), work.id);
        const Theme home
            = store->addTheme(QStringLiteral("Home"), QStringLiteral("house.fill"), ThemeTint::Green, false, 1);
        keep(QStringLiteral("Recipes"), home.id);
    }

    ~MenuScene()
    {
        QCursor::setPos(QPoint(0, 0));
        root.reset();
        MotionPreference::instance()->setOverride(std::nullopt);
    }

    bool show()
    {
        root = std::make_unique<PanelRootView>(model.get());
        root->resize(960, 640);
        root->move(40, 40);
        root->show();
        root->activateWindow();
        if (!QTest::qWaitForWindowActive(root.get()))
            return false;
        model->panelDidOpen();
        for (FolderTileView* each : root->findChildren<FolderTileView*>()) {
            if (!each->isVisible() || each->folder().themeID != work.id)
                continue;
            (tile ? other : tile) = each;
        }
        for (ThemeCardView* each : root->findChildren<ThemeCardView*>()) {
            if (each->theme().id == work.id)
                card = each;
        }
        return tile && other && card && QTest::qWaitFor([this] { return search()->hasFocus(); }, 5000);
    }

    QLineEdit* search() const { return root->header()->searchField(); }
    static QPoint centre(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

    // The real pointer, moved by the X server.
    static void pointAt(QPoint global)
    {
        QCursor::setPos(global);
        QTest::qWait(60);
    }
    static void click(QPoint global, int button = 1)
    {
        pointAt(global);
        XdoTool::run(QStringLiteral("xdotool"), { QStringLiteral("click"), QString::number(button) });
    }
    static void type(const QString& text)
    {
        XdoTool::run(QStringLiteral("xdotool"),
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
        QTest::qWait(100);
    }
    static void key(const QString& keys)
    {
        XdoTool::press(keys);
        QTest::qWait(100);
    }

    // A right click at `at` and a click on the menu's entry named `entry` (its object name or
    // text), with the pointer.
    static bool choose(QPoint at, const QString& entry)
    {
        click(at, 3);
        if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000))
            return false;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == entry || action->text() == entry)
                chosen = action;
        }
        if (!chosen)
            return false;
        // Over the entry first, so that the menu has it under the pointer when the button goes down.
        const QPoint onEntry = menu->mapToGlobal(menu->actionGeometry(chosen).center());
        pointAt(onEntry - QPoint(6, 0));
        click(onEntry);
        return QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000);
    }
};

} // namespace

class TestPanelMenusX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { panelviews::pinFont(); }

    // The folder's menu opened on a tile the pointer rests on: no spread opens under it (it
    // would cover the card's title), however long the menu stays; once it has gone, resting
    // spreads again.
    void noSpreadUnderAnOpenMenu()
    {
        MenuScene s;
        QVERIFY(s.show());
        const QPoint onTile = MenuScene::centre(s.tile);
        MenuScene::pointAt(onTile - QPoint(8, 8));
        MenuScene::pointAt(onTile);
        QTRY_VERIFY(s.tile->isHovering());
        s.scheduler->advance(0.2);
        QVERIFY(s.tile->isRestPending());
        MenuScene::click(onTile, 3);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        s.scheduler->advance(1.0);
        QVERIFY(!s.model->spreading().spread());

        MenuScene::key(QStringLiteral("Escape"));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        MenuScene::pointAt(onTile + QPoint(8, 4));
        QTRY_VERIFY(s.tile->isHovering());
        s.scheduler->advance(1.0);
        QVERIFY(s.model->spreading().spread());
        QCOMPARE(s.model->spreading().spread()->folderID, s.tile->folder().id);
    }

    // A name typed in place, chosen from a menu: a folder's while its spread is out, a theme's
    // on its card, a theme's in the editor. However the edit ends (Return, Escape, a click
    // away), the keyboard is the search field's again: typing searches, Escape steps back. For
    // the folder, the menu's entry lay beside the tile: the pointer had left it unheard, and
    // still the tile comes down, its spread goes back, and a rest on another tile spreads that.
    void theKeyboardComesBackAfterANameIsTyped_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("kept");
        for (const char* edit : { "folder", "theme", "editor" }) {
            QTest::addRow("%s, return", edit) << QString::fromLatin1(edit) << QStringLiteral("Return") << true;
            QTest::addRow("%s, escape", edit) << QString::fromLatin1(edit) << QStringLiteral("Escape") << false;
            QTest::addRow("%s, click away", edit) << QString::fromLatin1(edit) << QString() << true;
        }
    }
    void theKeyboardComesBackAfterANameIsTyped()
    {
        QFETCH(QString, edit);
        QFETCH(QString, ending);
        QFETCH(bool, kept);
        MenuScene s;
        QVERIFY(s.show());
        const QPoint onTile = MenuScene::centre(s.tile);
        const QPoint onTitle = MenuScene::centre(s.card->header());

        if (edit == QLatin1String("folder")) {
            MenuScene::pointAt(onTile - QPoint(8, 8));
            MenuScene::pointAt(onTile);
            QTRY_VERIFY(s.tile->isHovering());
            s.scheduler->advance(1.0);
            QVERIFY(s.model->spreading().isSpreadOut());
            QVERIFY(MenuScene::choose(onTile, QStringLiteral("rename")));
            QCOMPARE(s.model->renamingFolderID(), s.tile->folder().id);
            QVERIFY(!s.tile->rect().contains(s.tile->mapFromGlobal(QCursor::pos())));
        } else if (edit == QLatin1String("theme")) {
            QVERIFY(MenuScene::choose(onTitle, QStringLiteral("Rename")));
            QVERIFY(s.card->isRenaming());
        } else {
            QVERIFY(MenuScene::choose(onTitle, QStringLiteral("Edit Theme…")));
            QTRY_VERIFY(s.root->editor());
        }
        QTRY_VERIFY(InlineNameField::nameFieldHasKeyboard());
        MenuScene::key(QStringLiteral("ctrl+a"));
        MenuScene::type(QStringLiteral("Plans"));
        if (ending.isEmpty()) {
            // Above the search field, where nothing takes the keyboard or acts (the editor's
            // backdrop there).
            MenuScene::click(s.root->mapToGlobal(QPoint(s.root->width() / 2, 6)));
        } else {
            MenuScene::key(ending);
        }

        const QString name = kept ? QStringLiteral("Plans") : QString();
        if (edit == QLatin1String("folder")) {
            QTRY_COMPARE(s.model->renamingFolderID(), std::nullopt);
            QCOMPARE(s.store->folder(s.tile->folder().id)->alias, kept ? std::optional(name) : std::nullopt);
        } else {
            QTRY_VERIFY(!s.card->isRenaming() && !s.model->editingThemeID());
            QCOMPARE(s.store->theme(s.work.id)->name, kept ? name : QStringLiteral("Work"));
        }
        QTRY_VERIFY(s.search()->hasFocus());

        if (edit == QLatin1String("folder")) {
            // The pointer on the board away from the tile: the tile comes down, the spread goes.
            MenuScene::pointAt(MenuScene::centre(s.other) - QPoint(0, 60));
            QTRY_VERIFY(!s.tile->isHovering());
            QTRY_VERIFY(!s.tile->drawsBeyondItself());
            s.scheduler->advance(1.0);
            QVERIFY(!s.model->spreading().isSpreadOut());
        }

        // Typing searches; Escape clears the text.
        MenuScene::type(QStringLiteral("wo"));
        QTRY_COMPARE(s.model->search().query(), QStringLiteral("wo"));
        MenuScene::key(QStringLiteral("Escape"));
        QTRY_COMPARE(s.model->search().query(), QString());
        if (edit != QLatin1String("folder"))
            return;

        // Resting on another tile spreads it.
        MenuScene::pointAt(MenuScene::centre(s.other));
        QTRY_VERIFY(s.other->isHovering());
        s.scheduler->advance(1.0);
        QVERIFY(s.model->spreading().isSpreadOut());
        QCOMPARE(s.model->spreading().spread()->folderID, s.other->folder().id);
    }
};

QTEST_MAIN(TestPanelMenusX11)
#include "tst_PanelMenusX11.moc"
