#include "model/HotKeyCenter.h"

#include "platform/HotKeyBackend.h"

HotKeyCenter& HotKeyCenter::shared()
{
    // Never destroyed: presses may arrive until the very end of the process.
    static HotKeyCenter* center = new HotKeyCenter(HotKeyBackend::create());
    return *center;
}

HotKeyCenter::HotKeyCenter(std::unique_ptr<HotKeyBackend> backend, QObject* parent)
    : QObject(parent)
    , m_backend(std::move(backend))
{
    connect(m_backend.get(), &HotKeyBackend::pressed, this, &HotKeyCenter::handleHotKeyEvent);
    connect(m_backend.get(), &HotKeyBackend::revoked, this, [this] {
        if (m_registered) {
            m_registered.reset();
            emit registrationLost();
        }
    });
}

HotKeyCenter::~HotKeyCenter() = default;

bool HotKeyCenter::canHoldKeys() const
{
    return m_backend && m_backend->holdsKeys();
}

bool HotKeyCenter::registerHotKey(const std::optional<KeyCombo>& combo, std::function<void()> action)
{
    unregister();
    m_action = std::move(action);
    if (!combo)
        return true;
    if (!m_backend->grab(combo->keyCode, combo->modifiers))
        return false;
    m_registered = combo;
    // While suspended the key stays free for the recorder (the grab above only asked
    // whether the desktop grants it); it is taken again when recording ends.
    if (m_isSuspended)
        m_backend->release();
    return true;
}

void HotKeyCenter::unregister()
{
    if (m_registered) {
        m_backend->release();
        m_registered.reset();
    }
}

void HotKeyCenter::setSuspended(bool suspended)
{
    if (suspended == m_isSuspended)
        return;
    m_isSuspended = suspended;
    if (!m_registered)
        return;
    if (suspended) {
        m_backend->release();
    } else if (!m_backend->grab(m_registered->keyCode, m_registered->modifiers)) {
        m_registered.reset();
        emit registrationLost();
    }
}

void HotKeyCenter::handleHotKeyEvent()
{
    if (!m_isSuspended && m_action)
        m_action();
}
