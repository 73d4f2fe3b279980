/*
 * Declares a banner card that puts a rename question about one folder beside two buttons, not now
 * and rename. The question's wording comes from a static function, so it can be had without
 * building a banner.
 */
#pragma once

#include "library/FolderItem.h"
#include "panel/BannerCard.h"

#include <QString>

class AppModel;
class PanelButton;
class QLabel;

// A clearer name proposed for one folder.
class AliasSuggestionBanner : public BannerCard {
    Q_OBJECT
public:
    AliasSuggestionBanner(AppModel* model, const FolderItem& folder, const QString& name, QWidget* parent = nullptr);

    // "Rename “<name on disk>” to “<name>”?"
    static QString question(const FolderItem& folder, const QString& name);

    QString shownText() const;
    PanelButton* notNowButton() const { return m_notNow; }
    PanelButton* renameButton() const { return m_rename; }

    void notNow();
    void rename();

private:
    AppModel* m_model;
    QLabel* m_text;
    PanelButton* m_notNow;
    PanelButton* m_rename;
};
