#pragma once

#include <QObject>
#include <functional>

// The base of the model's areas (search, spread, drags, sorting, onboarding): each area
// publishes its own fields, which its controller alone writes (besides what views report), and
// AppModel learns of every real change so that it can announce the values it derives from them.
class ModelState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    // Stores `value` and announces it when it differs from what was there; true when it did.
    template <typename T, typename Area> bool assign(T& field, const T& value, void (Area::*changed)())
    {
        if (field == value)
            return false;
        field = value;
        emit(static_cast<Area*>(this)->*changed)();
        if (m_afterChange)
            m_afterChange();
        return true;
    }

private:
    friend class AppModel;
    // Called after every announced change; AppModel installs it.
    std::function<void()> m_afterChange;
};
