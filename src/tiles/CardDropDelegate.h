#pragma once

#include "library/Theme.h"
#include "model/DropController.h"
#include "model/DropDelegate.h"

#include <QPointer>
#include <functional>
#include <optional>

class AppModel;

// A theme card as a drop target: it tells the model's drop rules (DropController) that the
// drag is over its theme, and shows the feedback they give (the card's dropKind).
class CardDropDelegate : public DropDelegate {
public:
    using KindSetter = std::function<void(std::optional<CardDropKind>)>;

    CardDropDelegate(AppModel* model, const Theme& theme, KindSetter setKind);

    const Theme& theme() const { return m_theme; }
    void setTheme(const Theme& theme) { m_theme = theme; }

    bool validate(const DropInfo& info) const override;
    bool entered(const DropInfo& info) override;
    Qt::DropAction updated(const DropInfo& info) override;
    void left() override;
    bool dropped(const DropInfo& info) override;

private:
    void setKind(std::optional<CardDropKind> kind);

    QPointer<AppModel> m_model;
    Theme m_theme;
    KindSetter m_setKind;
};
