/*
 * Builds a folder's menu in two steps: entries() describes it as a list of values drawn from the
 * model, and build() turns such a list into Qt menus through the recursive fill(). The actions
 * keep the folder's id and a guarded pointer to the model, so they do nothing once the model is
 * gone. What is offered is settled when entries() runs; a menu already built does not follow later
 * changes. The destructive flag travels as an action property to DestructiveAwareMenu, which
 * colours that item as it is drawn.
 */
#include "tiles/FolderMenu.h"

#include "intelligence/FolderIntelligence.h"
#include "kit/Appearance.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "platform/DesktopEntries.h"
#include "platform/OutsideText.h"
#include "platform/Symbols.h"

#include <QGuiApplication>
#include <QFontInfo>
#include <QIcon>
#include <cmath>
#include <QPointer>
#include <QStyleOptionMenuItem>

namespace {

constexpr qreal iconPointSize = 13;

using Entry = FolderMenu::Entry;

Entry action(const QString& key, const QString& text, std::function<void()> run, const QString& symbol = {})
{
    Entry entry;
    entry.key = key;
    entry.text = text;
    entry.symbol = symbol;
    entry.run = std::move(run);
    return entry;
}

Entry separator()
{
    Entry entry;
    entry.kind = Entry::Kind::separator;
    return entry;
}

Entry submenu(const QString& key, const QString& text, QList<Entry> children)
{
    Entry entry;
    entry.kind = Entry::Kind::submenu;
    entry.key = key;
    entry.text = text;
    entry.children = std::move(children);
    return entry;
}

QIcon symbolIcon(const QString& name, const QColor& color)
{
    QIcon icon;
    // One pixmap for each scale, so that the icon has a sharp one on a display at double density.
    for (const qreal ratio : { 1.0, 2.0 })
        icon.addPixmap(Symbols::pixmap(name, color, iconPointSize, ratio));
    return icon;
}

void fill(QMenu& menu, const QList<Entry>& entries, const QColor& ink)
{
    for (const Entry& entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::separator:
            menu.addSeparator();
            break;
        case Entry::Kind::submenu: {
            // The parent owns the submenu, since addMenu() does not take ownership. It is of the
            // same class as the top menu, so a destructive entry inside it would turn red as well.
            auto* child = new DestructiveAwareMenu(entry.text, &menu);
            fill(*child, entry.children, ink);
            menu.addMenu(child);
            break;
        }
        case Entry::Kind::action: {
            // An ampersand in a theme's name is text, not a mnemonic.
            QString text = entry.text;
            text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction* act = menu.addAction(text);
            act->setObjectName(entry.key);
            if (!entry.symbol.isEmpty())
                act->setIcon(symbolIcon(entry.symbol, ink));
            if (entry.destructive)
                act->setProperty(DestructiveAwareMenu::destructiveProperty, true);
            if (entry.isEmoji) {
                // Drawn from the colour emoji font (the text font's own symbols would show a plain
                // heart and aeroplane), a little larger than text so that they can be told apart.
                QFont font = menu.font();
                // The emoji font comes first and the menu's own family stays as the fallback for
                // characters it lacks.
                font.setFamilies({ QStringLiteral("Noto Color Emoji"), font.family() });
                // QFontInfo gives the size in pixels even when the font was set in points, where
                // QFont::pixelSize() returns -1. A 13 pixel font gives 17.55, rounded to 18.
                font.setPixelSize(int(std::lround(QFontInfo(menu.font()).pixelSize() * 1.35)));
                act->setFont(font);
            }
            if (entry.run)
                QObject::connect(act, &QAction::triggered, act, entry.run);
            break;
        }
        }
    }
}

} // namespace

const QStringList& FolderMenu::emoji()
{
    // The star, the aeroplane and the heart carry the emoji presentation selector, so that
    // they are drawn as emoji and not as text symbols.
    static const QStringList list = [] {
        QStringList l;
        for (const char32_t* e : { U"\u2B50\uFE0F", U"\U0001F525", U"\U0001F4BC", U"\U0001F4B6", U"\U0001F3A8",
                 U"\U0001F4F8", U"\U0001F3AC", U"\U0001F3B5", U"\U0001F4BB", U"\U0001F3E0", U"\u2708\uFE0F",
                 U"\U0001F4DA", U"\U0001F9FE", U"\U0001F680", U"\u2764\uFE0F" })
            l.append(QString::fromUcs4(e));
        return l;
    }();
    return list;
}

QList<FolderMenu::Entry> FolderMenu::entries(AppModel& appModel, const FolderItem& given)
{
    // The store's current copy wins over the caller's, which may be out of date; the caller's
    // serves only when the store no longer has the folder. The alias, theme, cover and emoji tests
    // below rely on it.
    const FolderItem folder = appModel.store().folder(given.id).value_or(given);
    const QUuid id = folder.id;
    const QPointer<AppModel> model(&appModel);
    // Called while the list is built, this returns the callback that runs later. The inner lambda
    // copies the mode, as the parameter is gone by then.
    auto open = [model, id](AppModel::OpenMode mode) {
        return [model, id, mode] {
            if (model)
                model->open(id, mode);
        };
    };

    QList<Entry> list;
    list.append(action(QStringLiteral("open"), tr("Open"), open(AppModel::OpenMode::open)));
    list.append(action(QStringLiteral("reveal"), tr("Show in Enclosing Folder"), open(AppModel::OpenMode::reveal)));
    // Offered only where the alternate app is installed: elsewhere it would open the folder as
    // "Open" does.
    if (DesktopEntries::find(appModel.settings().terminalBundleID())) {
        list.append(action(QStringLiteral("alternate"),
            tr("Open in %1").arg(OutsideText::inSentence(appModel.settings().terminalName())),
            open(AppModel::OpenMode::alternateApp)));
    }
    list.append(separator());

    list.append(action(QStringLiteral("rename"), tr("Rename…"), [model, id] {
        if (model)
            model->setRenamingFolderID(id);
    }));
    if (appModel.intelligence().status() == FolderIntelligence::Status::Ready) {
        list.append(action(
            QStringLiteral("suggest"), tr("Suggest a Clearer Name"),
            [model, id] {
                if (model)
                    model->suggestAlias(id);
            },
            QStringLiteral("sparkles")));
    }
    if (folder.alias) {
        list.append(action(QStringLiteral("restore"), tr("Restore Original Name"), [model, id] {
            if (model)
                model->setAlias(id, std::nullopt);
        }));
    }

    QList<Entry> themes;
    for (const Theme& theme : appModel.store().sortedThemes()) {
        // The folder's current theme shows a checkmark in place of its symbol. Another theme shows
        // its own symbol if that is known, and otherwise a plain folder, so that no row goes
        // without an icon.
        const QString symbol = folder.themeID == theme.id ? QStringLiteral("checkmark")
            : Symbols::isKnown(theme.symbol)              ? theme.symbol
                                                          : QStringLiteral("folder.fill");
        const QUuid themeID = theme.id;
        themes.append(action(
            QStringLiteral("theme:") + themeID.toString(QUuid::WithoutBraces), theme.name,
            [model, id, themeID] {
                if (!model)
                    return;
                // Declared before the move so that it is still in scope while the model changes;
                // it ends with the callback.
                AnimationContext animation(Springs::themeMenu);
                model->moveFolderToTheme(id, themeID);
            },
            symbol));
    }
    themes.append(separator());
    // The model acknowledges a new theme with the haptic tap itself.
    themes.append(action(QStringLiteral("newTheme"), tr("New Theme…"), [model, id] {
        if (!model)
            return;
        AnimationContext animation(Springs::themeMenu);
        // Passing the folder's id ties the new theme to this folder, unlike a theme created on its
        // own.
        model->createTheme(std::nullopt, id);
    }));
    list.append(submenu(QStringLiteral("theme"), tr("Theme"), themes));

    QList<Entry> cover;
    cover.append(action(QStringLiteral("chooseCover"), tr("Choose a Picture…"), [model, id] {
        if (model)
            model->chooseCover(id);
    }));
    // An unset cover means the automatic choice. With it unset, the submenu offers choosing a
    // picture and no cover; when hidden, choosing and automatic; with any other choice, all three.
    if (folder.cover) {
        cover.append(action(QStringLiteral("automaticCover"), tr("Pick Automatically"), [model, id] {
            if (model)
                model->setCoverChoice(std::nullopt, id);
        }));
    }
    // An empty optional compares unequal to Hidden, so this entry also appears while the cover is
    // automatic.
    if (folder.cover != CoverChoice::Hidden) {
        cover.append(action(QStringLiteral("noCover"), tr("No Cover"), [model, id] {
            if (model)
                model->setCoverChoice(CoverChoice::Hidden, id);
        }));
    }
    list.append(submenu(QStringLiteral("cover"), tr("Cover"), cover));

    QList<Entry> emojis;
    for (const QString& e : emoji()) {
        Entry item = action(QStringLiteral("emoji:") + e, e, [model, id, e] {
            if (model)
                model->setEmoji(id, e);
        });
        item.isEmoji = true;
        emojis.append(item);
    }
    // Clearing is offered only when there is an emoji to clear, and the separator is added with it
    // so that the list never ends in a bare line.
    if (folder.emoji) {
        emojis.append(separator());
        emojis.append(action(QStringLiteral("noEmoji"), tr("No Emoji"), [model, id] {
            if (model)
                model->setEmoji(id, std::nullopt);
        }));
    }
    list.append(submenu(QStringLiteral("emoji"), tr("Emoji"), emojis));
    list.append(separator());

    Entry remove = action(QStringLiteral("remove"), tr("Remove from Cubbyhold"), [model, id] {
        if (!model)
            return;
        AnimationContext animation(Springs::removal);
        model->removeFolder(id);
    });
    remove.destructive = true;
    list.append(remove);
    return list;
}

QMenu* FolderMenu::build(const QList<Entry>& entries, QWidget* parent)
{
    auto* menu = new DestructiveAwareMenu(parent);
    // The icon ink is read from the palette once, here, and drawn into the pixmaps. A menu kept
    // across a change of appearance would keep its old icon colour, while the destructive red is
    // looked up at each drawing.
    fill(*menu, entries, menu->palette().color(QPalette::Text));
    return menu;
}

void DestructiveAwareMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    // The base class fills in the palette, so it has to run before the colours are replaced. A
    // disabled item keeps the base colours and still looks disabled.
    QMenu::initStyleOption(option, action);
    if (!action || !action->property(destructiveProperty).toBool() || !action->isEnabled())
        return;
    const QColor red = Appearance::systemColor(SystemColor::Red, Appearance::instance()->isDark());
    // Styles differ in which of these roles they draw menu text with, so the three are set
    // together.
    for (const QPalette::ColorRole role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
        option->palette.setColor(role, red);
}
