#pragma once

#include "library/FolderItem.h"

#include <QCoreApplication>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <functional>

class AppModel;

// The context menu of a kept folder: opening, renaming, a clearer name, its theme, cover and
// emoji, and removal. The menu is first described as a list of entries (which ones are there
// depends on the folder and on the language model), then made into a QMenu.
class FolderMenu {
    Q_DECLARE_TR_FUNCTIONS(FolderMenu)
public:
    struct Entry {
        enum class Kind { action, separator, submenu };
        Kind kind = Kind::action;
        // What the entry stands for, independent of the language: "open", "reveal", "alternate",
        // "rename", "suggest", "restore", "theme", "theme:<id>", "newTheme", "cover",
        // "chooseCover", "automaticCover", "noCover", "emoji", "emoji:<emoji>", "noEmoji",
        // "remove"; empty for a separator.
        QString key;
        QString text;
        // A symbol name shown as the entry's icon; empty for none.
        QString symbol;
        // Drawn in red: the entry loses something.
        bool destructive = false;
        // The text is one emoji.
        bool isEmoji = false;
        std::function<void()> run;
        QList<Entry> children;
    };

    // The emoji the Emoji submenu offers, in order.
    static const QStringList& emoji();

    // The entries for the folder as the library has it now (the given record when the library
    // no longer has it). The actions hold the model weakly and the folder by its identifier:
    // on a folder removed meanwhile they change nothing.
    static QList<Entry> entries(AppModel& model, const FolderItem& folder);

    // The menu of those entries; destructive ones in red. The caller owns it.
    static QMenu* build(const QList<Entry>& entries, QWidget* parent = nullptr);
};

// A menu that draws the actions marked destructive in red.
class DestructiveAwareMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
    static constexpr char destructiveProperty[] = "destructive";

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
