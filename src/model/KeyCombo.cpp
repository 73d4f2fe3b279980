/*
 * Converts a hot key between its stored numbers, its JSON form and the text shown to the user.
 * Reading JSON back is strict: a missing, fractional or out-of-range number rejects the whole
 * combination instead of giving a partial one. For display, the key code is looked up first in a
 * table of worded keys and then by the character it types, and the modifier names go in front in a
 * fixed order.
 */
#include "model/KeyCombo.h"

#include "platform/HotKeyCodes.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace {

// Keys named by word rather than by the character they type, as the desktop names them.
// Built once; the names are looked up in the translations at first use.
const QHash<quint32, QString>& namedKeys()
{
    static const QHash<quint32, QString> names = [] {
        auto tr = [](const char* text) { return QCoreApplication::translate("KeyCombo", text); };
        QHash<quint32, QString> table {
            { 49, tr("Space") },
            { 36, tr("Return") },
            { 48, tr("Tab") },
            { 51, tr("Backspace") },
            { 117, tr("Del") },
            { 53, tr("Esc") },
            { 123, tr("Left") },
            { 124, tr("Right") },
            { 126, tr("Up") },
            { 125, tr("Down") },
            { 115, tr("Home") },
            { 119, tr("End") },
            { 116, tr("PgUp") },
            { 121, tr("PgDown") },
        };
        // Position gives the number: index 0 (code 122) becomes F1 and index 19 (code 90) becomes
        // F20. The order must stay, and the loop bound must match the array's length.
        const quint32 functionKeys[]
            = { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90 };
        for (int i = 0; i < 20; ++i)
            table.insert(functionKeys[i], QStringLiteral("F%1").arg(i + 1));
        return table;
    }();
    return names;
}

// A JSON number that is a whole number in [0, max]; doubles hold integers exactly only
// up to 2^53, which is more than any modifier flag uses.
std::optional<quint64> wholeNumber(const QJsonValue& value, quint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || std::floor(number) != number)
        return std::nullopt;
    // For the modifiers, max as a double rounds up to 2^64, so the 2^53 bound is the one that
    // keeps the cast below in range. For key codes max is the tighter bound.
    if (number > 9007199254740992.0 || number > static_cast<double>(max))
        return std::nullopt;
    return static_cast<quint64>(number);
}

} // namespace

QByteArray KeyCombo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("keyCode"), static_cast<qint64>(keyCode));
    object.insert(QStringLiteral("modifiers"), static_cast<qint64>(modifiers));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KeyCombo> KeyCombo::fromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto keyCode = wholeNumber(object.value(QStringLiteral("keyCode")), std::numeric_limits<quint32>::max());
    const auto modifiers = wholeNumber(object.value(QStringLiteral("modifiers")), std::numeric_limits<quint64>::max());
    if (!keyCode || !modifiers)
        return std::nullopt;
    return KeyCombo { static_cast<quint32>(*keyCode), *modifiers };
}

QString KeyCombo::displayString() const
{
    return withModifiers(modifiers, keyName(keyCode));
}

QString KeyCombo::withModifiers(quint64 modifiers, const QString& key)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("KeyCombo", text); };
    QStringList parts;
    // With modifiers 1179648 (0x100000 + 0x20000) the command and shift tests pass, so the key
    // "Space" gives "Ctrl+Shift+Space".
    if (modifiers & HotKeyCodes::CommandFlag)
        parts << tr("Ctrl");
    if (modifiers & HotKeyCodes::OptionFlag)
        parts << tr("Alt");
    if (modifiers & HotKeyCodes::ShiftFlag)
        parts << tr("Shift");
    if (modifiers & HotKeyCodes::ControlFlag)
        parts << tr("Super");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

QString KeyCombo::keyName(Qt::Key key)
{
    const std::optional<quint32> code = HotKeyCodes::keyCodeForQtKey(key);
    return code ? keyName(*code) : QStringLiteral("?");
}

QString KeyCombo::keyName(quint32 keyCode)
{
    const auto& names = namedKeys();
    if (const auto it = names.constFind(keyCode); it != names.constEnd())
        return *it;
    const QString character = HotKeyCodes::keyCharacter(keyCode);
    return character.isEmpty() ? QStringLiteral("?") : character;
}

bool KeyCombo::isFunctionKey(quint32 keyCode)
{
    const Qt::Key key = HotKeyCodes::qtKeyForKeyCode(keyCode);
    // Qt numbers its function keys consecutively, so a range test covers them.
    return key >= Qt::Key_F1 && key <= Qt::Key_F20;
}
