// The footer on the real model: which row it shows, which width variant, the cuts of names and
// locations, missing folders, the contents and the update badge.
#include "PanelViewFixture.h"
#include "insights/SpreadContents.h"
#include "kit/Palette.h"
#include "panel/PanelFooter.h"
#include "platform/DesktopEntries.h"
#include "support/InstalledApps.h"
#include "tiles/AuroraBackground.h"

#include <QDir>
#include <QTest>

using Row = PanelFooter::Row;
using RowKind = PanelFooter::RowKind;
using Role = PanelFooter::Item::Role;

Q_DECLARE_METATYPE(PanelFooter::RowKind)

namespace {

std::shared_ptr<const SpreadContents> someContents()
{
    auto contents = std::make_shared<SpreadContents>();
    contents->fileCount = 1;
    return contents;
}

// The items of a variant, as "role:text" for names and plain texts and "key" for key hints.
QStringList describe(const PanelFooter::Variant& variant)
{
    QStringList out;
    for (const auto& item : variant) {
        switch (item.role) {
        case Role::Name: out << QStringLiteral("name"); break;
        case Role::Location: out << QStringLiteral("location"); break;
        case Role::Contents: out << QStringLiteral("contents"); break;
        case Role::KeyHint: out << item.key; break;
        case Role::Text: out << item.label; break;
        }
    }
    return out;
}

} // namespace

class tst_PanelFooter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(panelviews::pinFont(), "the font Inter is missing: bash scripts/install-deps --with-tests");
    }

    // Spread over hover over selection over idle; a name the model cannot find falls through.
    void precedence_data()
    {
        QTest::addColumn<bool>("spread");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("removeHovered");
        QTest::addColumn<RowKind>("expected");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("nothing") << false << false << false << false << RowKind::Idle << QString();
        QTest::newRow("selection") << false << false << true << false << RowKind::Selection << "Gamma";
        QTest::newRow("hover over selection") << false << true << true << false << RowKind::Hover << "Beta";
        QTest::newRow("spread over hover") << true << true << true << false << RowKind::Spread << "Alpha";
        QTest::newRow("removed hovered folder falls through")
            << false << true << true << true << RowKind::Selection << "Gamma";
    }
    void precedence()
    {
        QFETCH(bool, spread);
        QFETCH(bool, hover);
        QFETCH(bool, selection);
        QFETCH(bool, removeHovered);
        QFETCH(RowKind, expected);
        QFETCH(QString, expectedName);
        ModelFixture f;
        const FolderItem alpha = f.keep("Alpha");
        const FolderItem beta = f.keep("Beta");
        const FolderItem gamma = f.keep("Gamma");
        if (spread)
            f.model->showSpread(alpha.id, QUuid::createUuid(), someContents(), true);
        if (hover)
            f.model->setHoveredFolderID(beta.id);
        if (selection)
            f.model->setSelection(gamma.id);
        if (removeHovered)
            f.store->removeFolder(beta.id);
        PanelFooter footer(f.model.get());
        footer.resize(960, 30);
        QCOMPARE(footer.shownRow(), expected);
        const Row row = PanelFooter::row(*f.model);
        QCOMPARE(row.kind, expected);
        if (expected == RowKind::Idle) {
            QCOMPARE(describe(row.variants.first()),
                QStringList({ "Type to search", "↑↓←→", "Drop files on a folder to move them into it" }));
        } else {
            QCOMPARE(row.variants.first().first().label, expectedName);
        }
    }

    // The variants of each row, in the order they give way as the bar narrows. Keys and clicks
    // are written as the desktop writes shortcuts (the hot key's own notation).
    void variants()
    {
        InstalledApps apps;
        apps.addEntry(QStringLiteral("standin-terminal.desktop"), QStringLiteral("Stand-in Terminal"), true,
            QStringLiteral("standin-terminal"));
        ModelFixture f;
        f.settings->setTerminalBundleID(QStringLiteral("standin-terminal.desktop"));
        const FolderItem folder = f.keep("Projects");
        f.model->setSelection(folder.id);
        Row row = PanelFooter::row(*f.model);
        QCOMPARE(row.variants.size(), 5);
        // No insight yet: no contents item.
        QCOMPARE(describe(row.variants[0]),
            QStringList({ "name", "location", "Return", "Space", "Ctrl+Return", "Alt+Return" }));
        QCOMPARE(describe(row.variants[2]), QStringList({ "name", "location", "Return", "Space", "Ctrl+Return" }));
        QCOMPARE(describe(row.variants[3]), QStringList({ "name", "location", "Return", "Space" }));
        QCOMPARE(describe(row.variants[4]), QStringList({ "name", "Return", "Space" }));
        // The alternate application is named, its name set apart from the sentence's direction.
        QCOMPARE(row.variants[0].last().label, QStringLiteral("In \u2068Stand-in Terminal\u2069"));

        // Folder contents off: no Space hint anywhere.
        f.settings->setShowsFolderContents(false);
        row = PanelFooter::row(*f.model);
        for (const auto& variant : row.variants)
            QVERIFY(!describe(variant).contains("Space"));

        f.model->setHoveredFolderID(folder.id);
        row = PanelFooter::row(*f.model);
        QCOMPARE(describe(row.variants[0]), QStringList({ "name", "location", "Click", "Ctrl+Click", "Alt+Click" }));
        QCOMPARE(describe(row.variants[1]), QStringList({ "name", "location", "Ctrl+Click", "Alt+Click" }));
        QCOMPARE(describe(row.variants[3]), QStringList({ "name", "location" }));

        f.settings->setShowsFolderContents(true);
        f.model->showSpread(folder.id, QUuid::createUuid(), someContents(), true);
        row = PanelFooter::row(*f.model);
        QCOMPARE(describe(row.variants[0]), QStringList({ "name", "Tab", "Return", "Ctrl+Return", "Esc" }));
        QCOMPARE(describe(row.variants[1]), QStringList({ "name", "Tab", "Return", "Esc" }));
    }

    // Where the alternate app is not installed, Alt opens the folder as a plain click does, so
    // neither the hover nor the selection row offers it. A terminal only named by $TERMINAL, or
    // chosen once and removed since, counts as not installed.
    void theAlternateAppOnlyWhereInstalled_data()
    {
        QTest::addColumn<bool>("terminal"); // a terminal installed
        QTest::addColumn<QString>("chosen"); // the setting's desktop-entry ID; empty: the default
        QTest::addColumn<bool>("offered");
        QTest::newRow("the default terminal") << true << "" << true;
        QTest::newRow("the default with no terminal installed") << false << "" << false;
        QTest::newRow("a known terminal, not installed") << true << "org.kde.konsole.desktop" << false;
        QTest::newRow("an entry hidden by the person") << true << "hidden-terminal.desktop" << false;
    }
    void theAlternateAppOnlyWhereInstalled()
    {
        QFETCH(bool, terminal);
        QFETCH(QString, chosen);
        QFETCH(bool, offered);
        InstalledApps apps;
        if (terminal) {
            apps.addEntry(QStringLiteral("standin-terminal.desktop"), QStringLiteral("Stand-in Terminal"), true,
                QStringLiteral("standin-terminal"));
        }
        apps.addEntry(QStringLiteral("hidden-terminal.desktop"), QStringLiteral("Hidden"), true,
            QStringLiteral("hidden-terminal"), "Hidden=true\n");
        ModelFixture f;
        f.settings->setTerminalBundleID(chosen.isEmpty() ? DesktopEntries::defaultTerminalID() : chosen);
        const FolderItem folder = f.keep("Projects");
        f.model->setSelection(folder.id);
        const QString selection = describe(PanelFooter::row(*f.model).variants.first()).join(' ');
        f.model->setHoveredFolderID(folder.id);
        const QString hover = describe(PanelFooter::row(*f.model).variants.first()).join(' ');
        QCOMPARE(selection.contains("Alt+Return"), offered);
        QCOMPARE(hover.contains("Alt+Click"), offered);
        QVERIFY(selection.contains("Ctrl+Return"));
        QVERIFY(hover.contains("Ctrl+Click"));
    }

    // The first variant whose measured width fits is shown, the last when none fits, at the
    // pinned font.
    void widthFitting_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("hoverVariant");
        QTest::addColumn<int>("selectionVariant");
        QTest::addColumn<int>("spreadVariant");
        // Inter 13 px; the bar keeps 22 px for its spacer.
        QTest::newRow("960: everything") << 960 << 0 << 0 << 0;
        QTest::newRow("800: selection drops the contents") << 800 << 0 << 1 << 0;
        QTest::newRow("760: hover drops Click") << 760 << 1 << 1 << 0;
        QTest::newRow("640: no key hints on hover, no Alt+Return") << 640 << 2 << 2 << 0;
        QTest::newRow("480: selection drops Ctrl+Return, spread too") << 480 << 2 << 3 << 1;
        QTest::newRow("420: no location on selection, no contents on hover") << 420 << 3 << 4 << 1;
        QTest::newRow("200: nothing fits, the last") << 200 << 3 << 4 << 1;
    }
    void widthFitting()
    {
        QFETCH(int, width);
        QFETCH(int, hoverVariant);
        QFETCH(int, selectionVariant);
        QFETCH(int, spreadVariant);
        // A folder in the home folder, whose location reads the same on every machine, with
        // contents, so that every variant differs; the alternate app is installed and named
        // "Terminal" on every machine.
        InstalledApps apps;
        apps.addEntry(QStringLiteral("org.gnome.Terminal.desktop"), QStringLiteral("Terminal"), true,
            QStringLiteral("gnome-terminal"));
        ModelFixture f;
        FolderInsight insight;
        insight.itemCount = 12;
        insight.kinds = { { ContentKind::Images, 8 }, { ContentKind::Documents, 4 } };
        panelviews::useInsight(f, insight);
        const QString path = QDir::homePath() + QStringLiteral("/Documents/Clients/Projects");
        QVERIFY(QDir().mkpath(path));
        const FolderItem folder = f.store->addFolders({ path }).value(0);
        QVERIFY(panelviews::scanAll(f));
        PanelFooter footer(f.model.get());
        footer.resize(width, 30);

        f.model->setSelection(folder.id);
        QCOMPARE(footer.shownRow(), RowKind::Selection);
        QCOMPARE(footer.shownVariant(), selectionVariant);
        f.model->setHoveredFolderID(folder.id);
        QCOMPARE(footer.shownVariant(), hoverVariant);
        f.model->showSpread(folder.id, QUuid::createUuid(), someContents(), true);
        QCOMPARE(footer.shownRow(), RowKind::Spread);
        QCOMPARE(footer.shownVariant(), spreadVariant);

        // Exactly at a variant's width it fits; a hair narrower the next one is taken.
        const Row row = PanelFooter::row(*f.model);
        for (int i = 0; i < row.variants.size(); ++i) {
            const qreal w = PanelFooter::width(row.variants[i], footer.font());
            QCOMPARE(PanelFooter::chooseVariant(row, footer.font(), w), i);
            int next = i + 1;
            while (next < row.variants.size() && PanelFooter::width(row.variants[next], footer.font()) > w - 0.5)
                ++next;
            QCOMPARE(PanelFooter::chooseVariant(row, footer.font(), w - 0.5), qMin(next, int(row.variants.size()) - 1));
        }
    }

    // Cuts count user-perceived characters: an emoji or a letter with a combining mark is one.
    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLocation");
        QTest::addColumn<QString>("expected");
        const QString e = QString::fromUtf8("e\u0301"); // é as e + combining acute
        const QString family = QString::fromUtf8("👨‍👩‍👧");
        QTest::newRow("name 28 whole") << QString(28, 'a') << false << QString(28, 'a');
        QTest::newRow("name 29 cut") << QString(29, 'a') << false << QString(26, 'a') + "…";
        QTest::newRow("name 28 graphemes with marks whole") << e.repeated(28) << false << e.repeated(28);
        QTest::newRow("name 29 graphemes with marks cut") << e.repeated(29) << false << e.repeated(26) + "…";
        QTest::newRow("name 29 emoji cut") << family.repeated(29) << false << family.repeated(26) + "…";
        QTest::newRow("location 40 whole") << QString(40, 'b') << true << QString(40, 'b');
        QTest::newRow("location 41 cut") << QString("x") + QString(40, 'b') << true << "…" + QString(38, 'b');
        QTest::newRow("location 41 emoji cut")
            << QString::fromUtf8("🇫🇷") + family.repeated(40) << true << "…" + family.repeated(38);
        QTest::newRow("location 40 with marks whole") << e.repeated(40) << true << e.repeated(40);
    }
    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLocation);
        QFETCH(QString, expected);
        QCOMPARE(isLocation ? PanelFooter::cutLocation(text) : PanelFooter::cutName(text), expected);
    }

    // Missing folders show where they should be, in orange words.
    void missingLocations()
    {
        ModelFixture f;
        const FolderItem home = f.keep("Gone");
        FolderItem onDisk = FolderItem::make(QStringLiteral("/Volumes/Backup/Projects"));
        f.store->setFolders(QList<FolderItem>(f.store->folders()) << onDisk);
        f.store->setMissingFolderIDs({ home.id, onDisk.id });

        f.model->setHoveredFolderID(onDisk.id);
        Row row = PanelFooter::row(*f.model);
        QCOMPARE(describe(row.variants[0]).at(1), QStringLiteral("location"));
        QCOMPARE(row.variants[0][1].label, QStringLiteral("\u2068Backup\u2069 not connected"));
        QCOMPARE(row.variants[0][1].runs.first().text, QStringLiteral("externaldrive.badge.xmark"));

        f.model->setHoveredFolderID(home.id);
        row = PanelFooter::row(*f.model);
        QCOMPARE(row.variants[0][1].label, QStringLiteral("Not found"));
        QCOMPARE(row.variants[0][1].runs.first().text, QStringLiteral("questionmark.folder"));
        QCOMPARE(row.variants[0][1].runs.first().ink, PanelFooter::Run::Ink::Orange);
    }

    // The contents: the count, at most three kind chips without "other", and the red new count.
    void contents()
    {
        ModelFixture f;
        FolderInsight insight;
        insight.itemCount = 40;
        insight.kinds = { { ContentKind::Images, 10 }, { ContentKind::Videos, 8 }, { ContentKind::Audio, 6 },
            { ContentKind::Documents, 5 }, { ContentKind::Code, 4 }, { ContentKind::Other, 7 } };
        const double now = InsightDate::now();
        insight.arrivals = { now - 10, now - 20 };
        panelviews::useInsight(f, insight);
        FolderItem folder = f.keep("Mixed");
        f.store->updateFolder(
            folder.id, [](FolderItem& item) { item.addedAt = QDateTime::currentDateTimeUtc().addDays(-3); });
        QVERIFY(panelviews::scanAll(f));

        f.model->setHoveredFolderID(folder.id);
        Row row = PanelFooter::row(*f.model);
        const PanelFooter::Item contents = row.variants[0][2];
        QCOMPARE(contents.role, Role::Contents);
        QStringList texts;
        int dots = 0;
        for (const auto& run : contents.runs) {
            if (run.kind == PanelFooter::Run::Kind::Text)
                texts << run.text;
            else if (run.kind == PanelFooter::Run::Kind::Dot)
                ++dots;
        }
        QCOMPARE(dots, 3);
        QCOMPARE(texts, QStringList({ "40 items", "images", "videos", "audio", "2 new" }));
        QCOMPARE(contents.runs.last().ink, PanelFooter::Run::Ink::Red);

        // Only "other": the count alone; no new arrivals: no new text.
        FolderInsight plain;
        plain.itemCount = 3;
        plain.kinds = { { ContentKind::Other, 3 } };
        panelviews::useInsight(f, plain);
        QVERIFY(panelviews::scanAll(f));
        f.model->setHoveredFolderID(folder.id);
        row = PanelFooter::row(*f.model);
        QCOMPARE(row.variants[0][2].runs.size(), 1);
        QCOMPARE(row.variants[0][2].runs.first().text, QStringLiteral("3 items"));

        f.settings->setShowsFolderContents(false);
        row = PanelFooter::row(*f.model);
        QVERIFY(!describe(row.variants[0]).contains("contents"));
    }

    // The hints and key caps read at 4.5:1 or better over what lies behind the bar: the glass,
    // and the glass where the aurora washes it most (a corner) in any theme's tint. Measured on
    // the painted bar, at twice the pixels so that the letters' stems are solid.
    void hintsAreLegible_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void hintsAreLegible()
    {
        QFETCH(bool, dark);
        Appearance::instance()->setOverride(dark);
        ModelFixture f;
        PanelFooter footer(f.model.get());
        footer.resize(960, 30);
        QCOMPARE(footer.shownRow(), RowKind::Idle);
        const QColor glass = Appearance::systemColor(SystemColor::WindowBackground, dark);
        QList<QColor> behind { glass };
        for (const ThemeTint tint : ThemeTints::allCases()) {
            QColor wash = AuroraBackground::meshColors({ Appearance::tintColor(tint, dark) }, dark)[0];
            wash.setAlphaF(wash.alphaF() * float(AuroraBackground::washOpacity(dark)));
            behind << Palette::over(wash, glass);
        }
        qreal worst = 21;
        for (const QColor& back : std::as_const(behind)) {
            QImage image(footer.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(back);
            footer.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            qreal best = 1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    best = std::max(best, Palette::contrast(image.pixelColor(x, y), back));
            QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1:1 over %2").arg(best).arg(back.name())));
            worst = std::min(worst, best);
        }
        qInfo("hints at %.2f:1 over the faintest backdrop", worst);
        // Lifted no further than needed: a level fainter falls under 4.5:1 somewhere.
        QColor fainter = PanelFooter::hintInk();
        qInfo("tertiary opacity %d/255, hints %d/255", Palette::tertiary().alpha(), fainter.alpha());
        fainter.setAlpha(fainter.alpha() - 1);
        QVERIFY(std::any_of(behind.cbegin(), behind.cend(),
            [&](const QColor& back) { return Palette::contrast(Palette::over(fainter, back), back) < 4.5; }));
        Appearance::instance()->setOverride(false);
    }

    // The badge shows while an update waits and starts it when clicked.
    void updateBadge()
    {
        ModelFixture f;
        PanelFooter footer(f.model.get());
        footer.resize(960, 30);
        footer.show();
        QVERIFY(footer.updateBadge()->isHidden());
        const qreal roomWithout = footer.hintRoom();
        f.updater->setPendingVersion(QStringLiteral("2.1"));
        QVERIFY(!footer.updateBadge()->isHidden());
        QCOMPARE(footer.updateBadge()->text(), QStringLiteral("Version 2.1 available"));
        QVERIFY(footer.hintRoom() < roomWithout);
        QTest::mouseClick(footer.updateBadge(), Qt::LeftButton);
        QCOMPARE(f.hidePanelCalls, 1);
    }
};

QTEST_MAIN(tst_PanelFooter)
#include "tst_PanelFooter.moc"
