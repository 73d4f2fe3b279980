#include "platform/HotKeyBackend.h"

#include "platform/HotKeyPortal.h"
#include "platform/HotKeyX11.h"

namespace {

class NoHotKey : public HotKeyBackend {
public:
    bool grab(quint32, quint64) override { return false; }
    void release() override { }
    bool holdsKeys() const override { return false; }
};

bool isWaylandSession()
{
    // Either variable is enough to count as Wayland.
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

std::unique_ptr<HotKeyBackend> HotKeyBackend::create()
{
    if (isWaylandSession()) {
        if (HotKeyPortal::isOffered())
            return std::make_unique<HotKeyPortal>();
        return createNone();
    }
    if (auto x11 = createX11())
        return x11;
    return createNone();
}

std::unique_ptr<HotKeyBackend> HotKeyBackend::createX11()
{
    return HotKeyX11::create();
}

std::unique_ptr<HotKeyBackend> HotKeyBackend::createNone()
{
    return std::make_unique<NoHotKey>();
}
