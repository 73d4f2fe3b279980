#include "model/AppSettings.h"

#include "platform/Autostart.h"
#include "platform/DesktopEntries.h"
#include "platform/KnownApps.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// One stored setting: its key, how a stored value (invalid when the key is absent) is
// read, and the form it is written in.
template <typename T> struct Setting {
    const char* key;
    T (*read)(const QVariant& stored);
    QVariant (*store)(const T& value);
};

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return true;
    default: return false;
    }
}

bool isString(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// True unless a Boolean false is stored: any other type, or nothing, reads as true.
bool readBooleanOrTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool ? v.toBool() : true;
}

// The lenient Boolean reading of a preferences store: a Boolean as it is, a number when
// not zero, a text "true"/"yes" (any case) or one starting with a non-zero whole number;
// anything else, or nothing, is false.
bool readLenientBoolean(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    if (isString(v)) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        static const QRegularExpression leadingInteger(QStringLiteral("^[-+]?\\d+"));
        const auto match = leadingInteger.match(text);
        return match.hasMatch() && match.captured().toLongLong() != 0;
    }
    return false;
}

QVariant storeBoolean(const bool& value)
{
    return value;
}

std::optional<KeyCombo> readHotKey(const QVariant& v)
{
    // No data at all: the default. Data that does not decode (the empty data that
    // stands for "no hot key" included): none.
    QByteArray data;
    if (isString(v))
        data = v.toString().toUtf8();
    else if (v.typeId() == QMetaType::QByteArray)
        data = v.toByteArray();
    else
        return KeyCombo::defaultHotKey();
    const auto combo = KeyCombo::fromJson(data);
    if (!combo)
        return std::nullopt;
    // Ctrl+Alt+Space (key code 49 with control plus option) was an earlier default that
    // clashed with other programs; it reads as the current default, in memory only.
    if (combo->keyCode == 49 && combo->modifiers == 786432)
        return KeyCombo::defaultHotKey();
    return combo;
}

QVariant storeHotKey(const std::optional<KeyCombo>& combo)
{
    return combo ? QString::fromUtf8(combo->toJson()) : QStringLiteral("");
}

AppSettings::PanelPlacement readPlacement(const QVariant& v)
{
    return isString(v) && v.toString() == QLatin1String("center") ? AppSettings::PanelPlacement::center
                                                                  : AppSettings::PanelPlacement::menuBar;
}

QVariant storePlacement(const AppSettings::PanelPlacement& placement)
{
    return AppSettings::toString(placement);
}

QString readTerminalBundleID(const QVariant& v)
{
    return isString(v) ? v.toString() : DesktopEntries::defaultTerminalID();
}

QVariant storeString(const QString& value)
{
    return value;
}

QSizeF readPanelSize(const QVariant& v)
{
    const QSizeF stored = isString(v) ? AppSettings::sizeFromString(v.toString()).value_or(QSizeF(0, 0)) : QSizeF(0, 0);
    // Only the width decides: a wide enough size is used whatever its height.
    return stored.width() >= AppSettings::minimumStoredPanelWidth ? stored : AppSettings::defaultPanelSize;
}

QVariant storePanelSize(const QSizeF& size)
{
    return AppSettings::sizeToString(size);
}

QSet<QString> readTourDone(const QVariant& v)
{
    // An array of texts only; an array holding anything else counts as none.
    QSet<QString> steps;
    if (v.typeId() == QMetaType::QStringList) {
        const QStringList list = v.toStringList();
        return QSet<QString>(list.begin(), list.end());
    }
    if (v.typeId() != QMetaType::QVariantList)
        return steps;
    for (const QVariant& item : v.toList()) {
        if (!isString(item))
            return {};
        steps.insert(item.toString());
    }
    return steps;
}

QVariant storeTourDone(const QSet<QString>& steps)
{
    QStringList sorted(steps.begin(), steps.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The ten settings, each defined here once.
namespace Keys {
const Setting<std::optional<KeyCombo>> hotKey { "hotKey", &readHotKey, &storeHotKey };
const Setting<AppSettings::PanelPlacement> placement { "placement", &readPlacement, &storePlacement };
const Setting<bool> intelligenceEnabled { "intelligenceEnabled", &readBooleanOrTrue, &storeBoolean };
const Setting<QString> terminalBundleID { "terminalBundleID", &readTerminalBundleID, &storeString };
const Setting<bool> soundsEnabled { "soundsEnabled", &readBooleanOrTrue, &storeBoolean };
const Setting<bool> showsFolderContents { "showsFolderContents", &readBooleanOrTrue, &storeBoolean };
const Setting<QSizeF> panelSize { "panelSize", &readPanelSize, &storePanelSize };
const Setting<QSet<QString>> tourDone { "tourDone", &readTourDone, &storeTourDone };
const Setting<bool> tourDismissed { "tourDismissed", &readLenientBoolean, &storeBoolean };
const Setting<bool> menuBarHintShown { "menuBarHintShown", &readLenientBoolean, &storeBoolean };
} // namespace Keys

template <typename T> T read(QSettings& defaults, const Setting<T>& setting)
{
    return setting.read(defaults.value(QLatin1String(setting.key)));
}

template <typename T> void write(QSettings& defaults, const Setting<T>& setting, const T& value)
{
    // The key replaces whatever it held: an object under it (hand-edited, or from another
    // version) would otherwise be written back over the value.
    defaults.remove(QLatin1String(setting.key));
    defaults.setValue(QLatin1String(setting.key), setting.store(value));
}

template <typename T> bool sameValue(const T& a, const T& b)
{
    return a == b;
}

// QSizeF's own == forgives differences of about one part in 10^12; a size that differs
// at all is a change the readers must hear of.
bool sameValue(const QSizeF& a, const QSizeF& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

// Writes the key every time; tells the readers only of a real change.
template <typename T>
void assign(AppSettings* self, QSettings& defaults, T& field, const T& value, const Setting<T>& setting,
    void (AppSettings::*changed)())
{
    const bool differs = !sameValue(field, value);
    field = value;
    write(defaults, setting, value);
    if (differs)
        emit(self->*changed)();
}

} // namespace

AppSettings::AppSettings(std::unique_ptr<QSettings> defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
{
    QSettings& s = *m_defaults;
    m_hotKey = read(s, Keys::hotKey);
    m_placement = read(s, Keys::placement);
    m_intelligenceEnabled = read(s, Keys::intelligenceEnabled);
    m_terminalBundleID = read(s, Keys::terminalBundleID);
    m_soundsEnabled = read(s, Keys::soundsEnabled);
    m_showsFolderContents = read(s, Keys::showsFolderContents);
    m_panelSize = read(s, Keys::panelSize);
    m_tourDone = read(s, Keys::tourDone);
    m_announcedTourDone = m_tourDone;
    m_tourDismissed = read(s, Keys::tourDismissed);
    m_menuBarHintShown = read(s, Keys::menuBarHintShown);
}

AppSettings::~AppSettings() = default;

QString AppSettings::title(PanelPlacement placement)
{
    switch (placement) {
    case PanelPlacement::menuBar: return tr("Under the tray icon");
    case PanelPlacement::center: return tr("Center of the screen");
    }
    return {};
}

QString AppSettings::toString(PanelPlacement placement)
{
    return placement == PanelPlacement::center ? QStringLiteral("center") : QStringLiteral("menuBar");
}

void AppSettings::setHotKey(const std::optional<KeyCombo>& hotKey)
{
    assign(this, *m_defaults, m_hotKey, hotKey, Keys::hotKey, &AppSettings::hotKeyChanged);
}

void AppSettings::setPlacement(PanelPlacement placement)
{
    assign(this, *m_defaults, m_placement, placement, Keys::placement, &AppSettings::placementChanged);
}

void AppSettings::setIntelligenceEnabled(bool enabled)
{
    assign(this, *m_defaults, m_intelligenceEnabled, enabled, Keys::intelligenceEnabled,
        &AppSettings::intelligenceEnabledChanged);
}

void AppSettings::setTerminalBundleID(const QString& id)
{
    assign(this, *m_defaults, m_terminalBundleID, id, Keys::terminalBundleID, &AppSettings::terminalBundleIDChanged);
}

void AppSettings::setSoundsEnabled(bool enabled)
{
    assign(this, *m_defaults, m_soundsEnabled, enabled, Keys::soundsEnabled, &AppSettings::soundsEnabledChanged);
}

void AppSettings::setShowsFolderContents(bool shows)
{
    assign(this, *m_defaults, m_showsFolderContents, shows, Keys::showsFolderContents,
        &AppSettings::showsFolderContentsChanged);
}

void AppSettings::setPanelSize(QSizeF size)
{
    assign(this, *m_defaults, m_panelSize, size, Keys::panelSize, &AppSettings::panelSizeChanged);
}

void AppSettings::setTourDone(const QSet<QString>& steps)
{
    m_tourDone = steps;
    persistTourDone();
}

void AppSettings::setTourDismissed(bool dismissed)
{
    assign(this, *m_defaults, m_tourDismissed, dismissed, Keys::tourDismissed, &AppSettings::tourDismissedChanged);
}

void AppSettings::setMenuBarHintShown(bool shown)
{
    assign(this, *m_defaults, m_menuBarHintShown, shown, Keys::menuBarHintShown, &AppSettings::menuBarHintShownChanged);
}

void AppSettings::persistTourDone()
{
    write(*m_defaults, Keys::tourDone, m_tourDone);
    // Steps inserted in place passed no setter: the readers hear of them here.
    if (m_tourDone != m_announcedTourDone) {
        m_announcedTourDone = m_tourDone;
        emit tourDoneChanged();
    }
}

QString AppSettings::terminalName() const
{
    return appName(m_terminalBundleID);
}

QString AppSettings::appName(const QString& id)
{
    // A well-known application that is not installed keeps its own name.
    const QString name = KnownApps::name(id);
    return name.isEmpty() ? tr("Terminal") : name;
}

bool AppSettings::launchAtLogin()
{
    return Autostart::isEnabled();
}

void AppSettings::setLaunchAtLogin(bool enabled)
{
    QString error;
    if (!Autostart::setEnabled(enabled, QCoreApplication::applicationFilePath(), &error))
        qCCritical(lcApp).noquote() << QStringLiteral("Launch at login change failed: ") + error;
}

QString AppSettings::sizeToString(QSizeF size)
{
    auto number = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
    return QStringLiteral("{%1, %2}").arg(number(size.width()), number(size.height()));
}

std::optional<QSizeF> AppSettings::sizeFromString(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*\\{\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*,\\s*"
                       "([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*\\}\\s*$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool widthOk = false;
    bool heightOk = false;
    const double width = match.captured(1).toDouble(&widthOk);
    const double height = match.captured(2).toDouble(&heightOk);
    // "1e999" would be an endless panel.
    if (!widthOk || !heightOk || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    return QSizeF(width, height);
}
