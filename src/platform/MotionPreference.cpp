/*
 * Settles one yes or no, whether motion is reduced, from up to four optional answers. The
 * constructor takes the environment's and KDE's once; the portal's arrives later through a signal,
 * and an override may come at any time. Whoever stores an answer then calls update(), which picks
 * the first one present and emits only when the result differs.
 */
#include "platform/MotionPreference.h"

#include "platform/PortalSetting.h"
#include "platform/RegularFile.h"

#include <QDBusVariant>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kGnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeKey = QStringLiteral("enable-animations");

std::optional<bool> environmentChoice()
{
    const QByteArray value = qgetenv("CUBBYHOLD_REDUCE_MOTION").trimmed().toLower();
    if (value == "1" || value == "true" || value == "yes")
        return true;
    if (value == "0" || value == "false" || value == "no")
        return false;
    return std::nullopt;
}

// The portal wraps the value in one variant more than the setting itself has.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<bool> gnomeAnswer(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    // A value of another type is no answer, so m_gnome stays empty and does not count in update().
    if (value.userType() != QMetaType::Bool)
        return std::nullopt;
    // The setting says whether animations run, the answer whether to reduce them: false becomes
    // true.
    return !value.toBool();
}

} // namespace

MotionPreference* MotionPreference::instance()
{
    static MotionPreference* shared = new MotionPreference;
    return shared;
}

MotionPreference::MotionPreference(QObject* parent)
    : QObject(parent)
    , m_environment(environmentChoice())
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty())
        m_kde = kdeReducesMotion(config + QStringLiteral("/kdeglobals"));
    update();
    // An answer from the environment ranks above GNOME's in update(), so the portal's could never
    // count.
    if (!m_environment)
        askPortal();
}

void MotionPreference::setOverride(std::optional<bool> reduce)
{
    m_override = reduce;
    update();
}

std::optional<bool> MotionPreference::kdeReducesMotion(const QString& kdeglobalsPath)
{
    // Another program's file: a pipe under its name would hold the start up for good, and a
    // huge one for long. Only a regular file of a sensible size is handed to QSettings.
    {
        QFile probe;
        if (!RegularFile::openForReading(probe, kdeglobalsPath) || probe.size() > 1024 * 1024)
            return std::nullopt;
    }
    QSettings file(kdeglobalsPath, QSettings::IniFormat);
    const QVariant factor = file.value(QStringLiteral("KDE/AnimationDurationFactor"));
    if (!factor.isValid())
        return std::nullopt;
    bool ok = false;
    const double value = factor.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // "0" and "0.0" give true. "0.5" gives false, which is still an answer and keeps GNOME's from
    // being looked at.
    return value == 0.0;
}

void MotionPreference::askPortal()
{
    auto* setting = new PortalSetting(kGnomeGroup, kGnomeKey, this);
    connect(setting, &PortalSetting::valueChanged, this, [this](const QVariant& value) {
        m_gnome = gnomeAnswer(value);
        update();
    });
}

void MotionPreference::update()
{
    bool reduce = false;
    // Each test asks whether an answer is there, not what it says: a false from KDE ends the
    // search even when GNOME says true.
    if (m_override)
        reduce = *m_override;
    else if (m_environment)
        reduce = *m_environment;
    else if (m_kde)
        reduce = *m_kde;
    else if (m_gnome)
        reduce = *m_gnome;
    if (reduce == m_reduce)
        return;
    // Stored before the signal, so that a slot calling reduceMotion() gets the new value.
    m_reduce = reduce;
    emit reduceMotionChanged(reduce);
}
