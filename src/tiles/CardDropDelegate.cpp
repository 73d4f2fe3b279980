/*
 * Passes the stages of a drag over a theme card to the model's drop controller, naming the place
 * by the id of the theme held at that moment. The look for the card is asked for once, after the
 * controller accepts the entry, and cleared on leaving or dropping. Once the model is gone, drags
 * are refused.
 */
#include "tiles/CardDropDelegate.h"

#include "model/AppModel.h"

CardDropDelegate::CardDropDelegate(AppModel* model, const Theme& theme, KindSetter setKind)
    : m_model(model)
    , m_theme(theme)
    , m_setKind(std::move(setKind))
{
}

void CardDropDelegate::setKind(std::optional<CardDropKind> kind)
{
    if (m_setKind)
        m_setKind(kind);
}

bool CardDropDelegate::validate(const DropInfo& info) const
{
    return m_model && m_model->dropController().accepts(DropPlace::card(m_theme.id), info.reading);
}

bool CardDropDelegate::entered(const DropInfo& info)
{
    const DropPlace place = DropPlace::card(m_theme.id);
    if (!m_model || !m_model->dropController().dragEntered(place, info.reading))
        return false;
    setKind(m_model->dropController().look(place, info.reading).card);
    return true;
}

Qt::DropAction CardDropDelegate::updated(const DropInfo& info)
{
    if (!m_model)
        return Qt::IgnoreAction;
    return m_model->dropController().operation(DropPlace::card(m_theme.id), info.reading, info.modifiers);
}

void CardDropDelegate::left()
{
    setKind(std::nullopt);
}

bool CardDropDelegate::dropped(const DropInfo& info)
{
    // Cleared first, so the feedback goes even when the drop is refused.
    setKind(std::nullopt);
    return m_model && m_model->dropController().drop(DropPlace::card(m_theme.id), info.reading);
}
