#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <Qt>
#include <optional>

// A global hot key: a virtual key code (49 is Space) and modifier flags (shift 0x20000,
// control 0x40000, option 0x80000, command 0x100000). These are the stored numbers; the
// desktop's keys and modifiers come from them through platform/HotKeyCodes.h.
struct KeyCombo {
    quint32 keyCode = 0;
    quint64 modifiers = 0;

    bool operator==(const KeyCombo&) const = default;

    // Ctrl+Shift+Space: the stored default (key code 49, shift plus command).
    static KeyCombo defaultHotKey() { return { 49, 1179648 }; }

    // {"keyCode":49,"modifiers":1179648}
    QByteArray toJson() const;
    // Needs both keys with whole, non-negative numbers that fit; other keys are ignored.
    static std::optional<KeyCombo> fromJson(const QByteArray& json);

    // As the desktop shows shortcuts: "Ctrl+Alt+Shift+Super+Space", only the modifiers
    // that are set, followed by the key's name.
    QString displayString() const;

    // "Space", "Return", "F1" … for the named keys; otherwise the character the key
    // types, upper-cased; "?" when it types none.
    static QString keyName(quint32 keyCode);
    // The same for a Qt key ("Return" for Qt::Key_Return).
    static QString keyName(Qt::Key key);
    // The one notation of every key and click the program names (hints, badges, tool tips):
    // the modifiers' names as displayString writes them, then `key`: "Ctrl+Return",
    // "Alt+Click", "Ctrl+1".
    static QString withModifiers(quint64 modifiers, const QString& key);
    // F1 to F20: the shortcut recorder takes these without a modifier.
    static bool isFunctionKey(quint32 keyCode);
};

inline size_t qHash(const KeyCombo& combo, size_t seed = 0)
{
    return qHashMulti(seed, combo.keyCode, combo.modifiers);
}
