/*
 * Works out a colour in which a tray icon stays readable, and emits changed() when that colour may
 * be another. Three inputs feed it: the colour the tray announces, the pixels around the icon on
 * the screen and the desktop's colour scheme; iconColour ranks them in that order. TrayWatch turns
 * X events into calls of setTrayForeground, setTrayBackground and measureSoon, while the settings
 * portal leads to setColorScheme. Measuring is put off: measureSoon restarts a timer, and measure
 * then asks the locator for the icon's window and has TrayWatch read the screen. Without X11 there
 * is no TrayWatch, and the scheme or the caller's fallback decides.
 */
#include "platform/TrayAppearance.h"

#include "platform/Logging.h"
#include "platform/ColourContrast.h"
#include "platform/PortalSetting.h"
#include "platform/X11Windows.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
// Long enough for a tray to draw itself and the icon after a change, short enough to pass
// unnoticed.
constexpr Scheduler::Duration kSettle { 250 };

// Qt's own X connection, or null when there is no application object or it does not run on X11. It
// serves only as a test for X11; the watching is done on a separate connection.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A variant sent over D-Bus can hold another variant, so this peels layer after layer until a
// plain value is left.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// One channel of a pixel, scaled to 0…255, from its mask in the visual.
int channelOf(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    // Moves the mask down to bit 0, which makes it the channel's largest value. For the mask
    // 0xF800 the shift is 11 and the largest value 31, so a field of 31 gives 255 and a field of
    // 16 gives 16 * 255 / 31 = 131.
    const int shift = std::countr_zero(mask);
    const uint32_t most = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / most);
}

} // namespace

// Follows the owner of the tray selection and its _NET_SYSTEM_TRAY_COLORS on an X connection
// of its own: Qt's tray code sets its own event mask on the tray's window, which would
// replace ours on a shared connection (the mask is one per client and window). XFixes tells
// of a new owner (and a MANAGER message on the root window, where XFixes is missing),
// property events of a change of colours.
class TrayAppearance::TrayWatch {
public:
    explicit TrayWatch(TrayAppearance* owner)
        : m_owner(owner)
    {
    }

    ~TrayWatch()
    {
        // The notifier goes first because it watches the socket that xcb_disconnect closes.
        delete m_notifier;
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Opens the connection, looks up the atoms, subscribes to events and takes up the present
    // tray. On false the caller deletes the object, and the destructor closes whatever had been
    // opened by then.
    bool start()
    {
        // Only where the program itself runs on X11.
        if (!connection())
            return false;
        int screen = 0;
        // xcb_connect returns an object even when it fails, so the error has to be asked for
        // separately, and the failed connection still has to be passed to xcb_disconnect. The call
        // also sets screen to the number of the display's default screen.
        m_connection = xcb_connect(nullptr, &screen);
        xcb_connection_t* c = m_connection;
        if (xcb_connection_has_error(c))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps to the default screen but stops at the last one, so the iterator still points at a
        // valid screen if the number is too high.
        for (int i = screen; i > 0 && screens.rem > 1; --i)
            xcb_screen_next(&screens);
        m_root = screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
        // Each screen has a tray selection of its own: for screen 0 the name is
        // _NET_SYSTEM_TRAY_S0.
        m_selection = X11Windows::atom(c, QByteArray("_NET_SYSTEM_TRAY_S") + QByteArray::number(screen));
        m_colors = X11Windows::atom(c, "_NET_SYSTEM_TRAY_COLORS");
        m_manager = X11Windows::atom(c, "MANAGER");
        // Where desktops keep the background picture that see-through trays copy.
        m_rootPictures[0] = X11Windows::atom(c, "_XROOTPMAP_ID");
        m_rootPictures[1] = X11Windows::atom(c, "ESETROOT_PMAP_ID");
        if (m_root == XCB_WINDOW_NONE || m_selection == XCB_ATOM_NONE || m_colors == XCB_ATOM_NONE)
            return false;
        m_screen = screens.data;
        // Structure events on the root window bring the MANAGER message of a new tray; property
        // events tell of a new background picture.
        const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &rootMask);
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (extension && extension->present) {
            // XFixes requires a client to state its version before it makes other requests. Only
            // the exchange matters, so the reply is freed unread.
            std::free(xcb_xfixes_query_version_reply(
                c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
            // Extensions get their event numbers from the server at run time, so handle has to
            // compare with this base rather than with a constant.
            m_firstXfixesEvent = extension->first_event;
            // Asked before the owner is, so that no change falls between the two.
            xcb_xfixes_select_selection_input(c, m_root, m_selection,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_owner, [this] { processEvents(); });
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
        const xcb_window_t current = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        follow(current);
        // Events that came in with the replies wait in the connection's queue, not the socket.
        processEvents();
        return true;
    }

    // The tray's colour around the icon's window as the screen shows it now; none while the
    // window is not on screen. The window's changes and exposures are followed from then on.
    std::optional<QColor> readAround(xcb_window_t icon)
    {
        xcb_connection_t* c = m_connection;
        if (icon == XCB_WINDOW_NONE || xcb_connection_has_error(c))
            return std::nullopt;
        // Subscribing comes before the questions, so that a window not yet on screen reports when
        // it is mapped and a new measurement follows.
        watchIcon(icon);
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, icon), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            return std::nullopt;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr);
        // The geometry's position is relative to the parent, which is the tray's window once the
        // icon is embedded. Translating the icon's origin to the root window gives the place on
        // the screen.
        xcb_translate_coordinates_reply_t* place
            = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, icon, m_root, 0, 0), nullptr);
        QRect area;
        // Clipped to the screen because the server refuses an image request that reaches outside
        // the root window. An icon 48 wide at x = 1900 on a screen 1920 wide leaves an area 20
        // wide.
        if (geometry && place)
            area = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height)
                & QRect(0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels);
        std::free(geometry);
        std::free(place);
        if (area.isEmpty())
            return std::nullopt;
        // The root window's image is what the screen shows, whatever visual the icon has and
        // whether or not a compositing manager blends it.
        xcb_get_image_reply_t* image = xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()), int16_t(area.y()),
                uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        // A failed request or an unknown layout gives a null image, which backgroundOf answers
        // with no colour.
        const QImage picture = image ? decode(image, area.size()) : QImage();
        std::free(image);
        return backgroundOf(picture);
    }

private:
    // Subscribes to a window once; asking again for the same one does nothing. The event mask
    // belongs to this connection, so the one Qt keeps on its own window is untouched. The request
    // is checked so that an error, such as for a window already gone, is collected and freed here
    // instead of turning up among the events.
    void watchIcon(xcb_window_t icon)
    {
        if (icon == m_icon)
            return;
        m_icon = icon;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
        std::free(xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, icon, XCB_CW_EVENT_MASK, &mask)));
    }

    // A Z-format image of the root window in the root visual's true colours; a null image for
    // a layout this does not know.
    QImage decode(xcb_get_image_reply_t* reply, QSize size) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        int bitsPerPixel = 0;
        int pad = 0;
        // The server lists for each depth how many bits a pixel takes in an image and to what
        // boundary rows are padded. A depth of 24, for example, commonly takes 32 bits.
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
            if (formats.data->depth == reply->depth) {
                bitsPerPixel = formats.data->bits_per_pixel;
                pad = formats.data->scanline_pad;
            }
        }
        const xcb_visualtype_t* visual = nullptr;
        // The colour masks belong to the visual, so the root window's visual is looked up by its
        // id in the lists of all depths.
        for (auto depths = xcb_screen_allowed_depths_iterator(m_screen); depths.rem && !visual; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == m_screen->root_visual) {
                    visual = visuals.data;
                    break;
                }
            }
        }
        if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || (bitsPerPixel != 16 && bitsPerPixel != 32)
            || pad <= 0)
            return {};
        const int bytes = bitsPerPixel / 8;
        // Rounds a row up to whole padding units and then to bytes. Five pixels of 16 bits with a
        // padding of 32 are 80 bits, which become 96 bits or 12 bytes.
        const int stride = (size.width() * bitsPerPixel + pad - 1) / pad * pad / 8;
        const int length = xcb_get_image_data_length(reply);
        const uint8_t* data = xcb_get_image_data(reply);
        // Compares what the reply holds with what the loops below will read, so that a short reply
        // cannot lead them past its end.
        if (length < stride * size.height())
            return {};
        const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const uint8_t* p = data + y * stride + x * bytes;
                uint32_t pixel = 0;
                // Puts the pixel together in the server's byte order, not this machine's. The
                // bytes 11 22 33 00 (hex) give 0x00332211 with the least significant byte first
                // and 0x11223300 otherwise.
                for (int i = 0; i < bytes; ++i)
                    pixel |= uint32_t(p[i]) << (8 * (lsbFirst ? i : bytes - 1 - i));
                picture.setPixel(x, y,
                    qRgb(channelOf(pixel, visual->red_mask), channelOf(pixel, visual->green_mask),
                        channelOf(pixel, visual->blue_mask)));
            }
        }
        return picture;
    }

    void processEvents()
    {
        // xcb_poll_for_event does not block and hands over events that were allocated for the
        // caller, who must free each one. The loop runs until the queue is empty, including events
        // that arrive while handle waits for replies.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            handle(event);
            std::free(event);
        }
        // The socket of a broken connection stays readable, so the notifier would fire again and
        // again without end.
        if (xcb_connection_has_error(m_connection) && m_notifier)
            m_notifier->setEnabled(false);
    }

    void handle(const xcb_generic_event_t* event)
    {
        // The top bit marks events sent by another client rather than by the server. The MANAGER
        // message arrives that way and would not be recognised with the bit left in.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_tray && notify->atom == m_colors)
                read();
        } else if (m_firstXfixesEvent && type == m_firstXfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            // Of the three kinds asked for, only a new owner names a tray to follow. The other two
            // mean that the owner's window or its client has gone, which leaves no tray.
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->selection == m_selection)
                follow(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner
                                                                                         : xcb_window_t(XCB_WINDOW_NONE));
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // In a MANAGER message the second value is the selection and the third its new owner.
            // An owner already followed through XFixes is left out, so it is not taken up twice.
            if (client->window == m_root && client->type == m_manager && client->format == 32
                && client->data.data32[1] == m_selection && client->data.data32[2] != m_tray)
                follow(client->data.data32[2]);
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            // Window ids can be used again after a window is destroyed, so both are forgotten
            // here. Without that, watchIcon would take a new window with the old id for one it
            // already follows.
            if (destroyed->window == m_tray && m_tray != XCB_WINDOW_NONE)
                follow(XCB_WINDOW_NONE);
            else if (destroyed->window == m_icon)
                m_icon = XCB_WINDOW_NONE;
        }
        // What may change the pixels behind the icon: the icon moved, shown or uncovered in
        // its tray, or a new desktop background under a see-through tray.
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_root && (notify->atom == m_rootPictures[0] || notify->atom == m_rootPictures[1]))
                m_owner->measureSoon();
        } else if (m_icon != XCB_WINDOW_NONE) {
            // Exposures come in series, and count says how many are still to follow, so only the
            // last one asks for a measurement.
            if ((type == XCB_CONFIGURE_NOTIFY
                    && reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == m_icon)
                || (type == XCB_MAP_NOTIFY && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == m_icon)
                || (type == XCB_REPARENT_NOTIFY
                    && reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == m_icon)
                || (type == XCB_EXPOSE && reinterpret_cast<const xcb_expose_event_t*>(event)->window == m_icon
                    && reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0))
                m_owner->measureSoon();
        }
    }

    // Makes a window the current tray, or none. Its property events are asked for before its
    // colours are read, so a change between the two is still reported. Without a tray the measured
    // background is dropped too, since it belonged to the old one.
    void follow(xcb_window_t tray)
    {
        qCDebug(lcApp, "Tray selection owner: 0x%x", unsigned(tray));
        m_tray = tray;
        if (tray != XCB_WINDOW_NONE) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            // Checked: a tray gone meanwhile is no error, only no tray.
            xcb_generic_error_t* error = xcb_request_check(m_connection,
                xcb_change_window_attributes_checked(m_connection, tray, XCB_CW_EVENT_MASK, &mask));
            if (error)
                m_tray = XCB_WINDOW_NONE;
            std::free(error);
        }
        read();
        // A new tray takes the icon in a window of its own: read what lies behind it then.
        if (m_tray != XCB_WINDOW_NONE)
            m_owner->measureSoon();
        else
            m_owner->setTrayBackground(std::nullopt);
    }

    void read()
    {
        std::optional<QColor> colour;
        if (m_tray != XCB_WINDOW_NONE) {
            // The length of 12 counts units of 32 bits, so up to twelve numbers are fetched, of
            // which foregroundOf uses the first three. A tray without the property answers with
            // format 0, which leaves the colour empty.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, m_tray, m_colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
            if (reply && reply->format == 32) {
                const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                // xcb gives the length in bytes, hence the division by four.
                const int count = xcb_get_property_value_length(reply) / 4;
                colour = foregroundOf(QList<quint32>(values, values + count));
            }
            std::free(reply);
        }
        m_owner->setTrayForeground(colour);
    }

    TrayAppearance* m_owner;
    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    // Points into the setup data that the connection owns, so it is valid only as long as the
    // connection is open.
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_tray = XCB_WINDOW_NONE;
    // The last window passed to watchIcon, or none once it was destroyed. Its events are compared
    // with this id.
    xcb_window_t m_icon = XCB_WINDOW_NONE;
    xcb_atom_t m_rootPictures[2] = { XCB_ATOM_NONE, XCB_ATOM_NONE };
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_colors = XCB_ATOM_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    // 0 means that XFixes is missing. handle tests for that first, because errors arrive with type
    // 0 and would otherwise look like a selection event.
    uint8_t m_firstXfixesEvent = 0;
};

TrayAppearance::TrayAppearance(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerScheduler>())
{
    // start already calls back into this object through follow. No locator is set at that point,
    // so measureSoon returns at once, and the first measurement is asked for by
    // setIconWindowLocator.
    m_watch = new TrayWatch(this);
    if (!m_watch->start()) {
        delete m_watch;
        m_watch = nullptr;
    }
    askPortal();
}

TrayAppearance::~TrayAppearance()
{
    delete m_watch;
}

// The locator is called at every measurement rather than once, so it may name another window each
// time. A result of 0 means there is no window yet and leads to a retry.
void TrayAppearance::setIconWindowLocator(std::function<quintptr()> locate)
{
    m_locateIcon = std::move(locate);
    measureSoon();
}

QColor TrayAppearance::iconColour(const QColor& fallback) const
{
    return iconColour(m_trayForeground, m_trayBackground, m_colorScheme, fallback);
}

QColor TrayAppearance::iconColour(const std::optional<QColor>& trayForeground,
    const std::optional<QColor>& trayBackground, ColorScheme scheme, const QColor& fallback)
{
    if (trayForeground)
        return *trayForeground;
    if (trayBackground)
        return inkFor(*trayBackground);
    switch (scheme) {
    // The scheme describes the desktop and the result is the ink on it, so a dark scheme gives
    // white and a light one black.
    case ColorScheme::dark: return QColor(255, 255, 255);
    case ColorScheme::light: return QColor(0, 0, 0);
    case ColorScheme::noPreference: break;
    }
    return fallback;
}

bool TrayAppearance::hasStatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    // The connection is tested first because interface() returns null on a bus that is not
    // connected.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks the caller for up to 500 ms. An error, a timeout or an empty answer all count as no
    // host.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 500);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && unwrap(reply.arguments().first()).toBool();
}

QColor TrayAppearance::standaloneInk()
{
    // The desktop's usual blue: 5.8:1 on black, 3.6:1 on white.
    return QColor(0x0a, 0x84, 0xff);
}

QColor TrayAppearance::inkFor(const QColor& background)
{
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    // When both contrasts are equal, white wins.
    return ColourContrast::ratio(white, background) >= ColourContrast::ratio(black, background) ? white : black;
}

// Takes the colour from a frame two pixels wide at the edge of the area, where the tray is more
// likely to show than the icon's own drawing. An area of 22 by 22 gives 484 - 324 = 160 pixels.
// Below 5 by 5 the frame would leave no middle, and the answer is none.
std::optional<QColor> TrayAppearance::backgroundOf(const QImage& iconArea)
{
    const int width = iconArea.width();
    const int height = iconArea.height();
    if (width < 5 || height < 5)
        return std::nullopt;
    constexpr int ring = 2;
    QList<QColor> pixels;
    pixels.reserve(2 * ring * (width + height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x < ring || x >= width - ring || y < ring || y >= height - ring)
                pixels.append(iconArea.pixelColor(x, y));
        }
    }
    // The median by luminance, not an average: a few stray pixels of the icon or a border do not
    // shift it, and the result is a colour that really occurs. nth_element places just this one
    // element without sorting the rest.
    const auto middle = pixels.begin() + pixels.size() / 2;
    std::nth_element(pixels.begin(), middle, pixels.end(),
        [](const QColor& a, const QColor& b) { return ColourContrast::luminance(a) < ColourContrast::luminance(b); });
    QColor colour = *middle;
    colour.setAlpha(255);
    return colour;
}

std::optional<QColor> TrayAppearance::foregroundOf(const QList<quint32>& trayColors)
{
    if (trayColors.size() < 3)
        return std::nullopt;
    // The tray gives 16 bits for each channel and the upper eight are kept, so 0x8000 becomes 128.
    // A larger number is first cut to 0xFFFF and gives 255.
    const auto channel = [&trayColors](int i) { return int(std::min<quint32>(trayColors[i], 0xFFFF) >> 8); };
    return QColor(channel(0), channel(1), channel(2));
}

TrayAppearance::ColorScheme TrayAppearance::colorSchemeOf(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return ColorScheme::noPreference;
    // The portal's values are 1 for a dark preference and 2 for a light one; 0 and unknown numbers
    // count as no preference.
    switch (scheme) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return ColorScheme::noPreference;
    }
}

void TrayAppearance::askPortal()
{
    auto* setting = new PortalSetting(kAppearanceGroup, kColorSchemeKey, this);
    connect(setting, &PortalSetting::valueChanged, this,
        [this](const QVariant& value) { setColorScheme(colorSchemeOf(value)); });
}

void TrayAppearance::setTrayForeground(const std::optional<QColor>& colour)
{
    // TrayWatch reports after every read, even when nothing is new, so equal values stop here and
    // cause no signal.
    if (m_trayForeground == colour)
        return;
    m_trayForeground = colour;
    qCDebug(lcApp) << "Tray's icon colour:" << (colour ? colour->name() : QStringLiteral("none"));
    // The tray stopped naming its colours: what is behind the icon decides again.
    if (!colour)
        measureSoon();
    emit changed();
}

void TrayAppearance::setColorScheme(ColorScheme scheme)
{
    if (m_colorScheme == scheme)
        return;
    m_colorScheme = scheme;
    qCDebug(lcApp) << "Colour scheme:" << int(scheme);
    // A tray that follows the scheme draws itself anew.
    measureSoon();
    emit changed();
}

void TrayAppearance::setTrayBackground(const std::optional<QColor>& colour)
{
    // Compares the inks and not the colours: a tray that goes from one dark shade to another is
    // stored without a signal. The second test is reached with a colour only when the old one
    // exists too, so reading it is allowed.
    const bool inkChanged = colour.has_value() != m_trayBackground.has_value()
        || (colour && inkFor(*colour) != inkFor(*m_trayBackground));
    m_trayBackground = colour;
    if (!inkChanged)
        return;
    qCDebug(lcApp) << "Tray's colour behind the icon:" << (colour ? colour->name() : QStringLiteral("none"));
    emit changed();
}

// Every call starts the wait again, so a burst of events leads to one measurement, 250 ms after
// the last of them. It also refills the retries.
void TrayAppearance::measureSoon(int tries)
{
    if (!m_watch || !m_locateIcon)
        return;
    m_triesLeft = tries;
    m_settle.cancel();
    m_settle = m_scheduler->after(kSettle, this, [this] { measure(); });
}

void TrayAppearance::measure()
{
    // A tray that names its colours has said it all.
    if (!m_watch || !m_locateIcon || m_trayForeground)
        return;
    const std::optional<QColor> colour = m_watch->readAround(xcb_window_t(m_locateIcon()));
    if (colour)
        setTrayBackground(colour);
    else if (m_triesLeft-- > 0)
        m_settle = m_scheduler->after(kSettle, this, [this] { measure(); });
}
