#pragma once

#include <QSet>
#include <QString>

// Whether the desktop is asking the person for a permission or a secret right now: an
// authentication dialog of polkit, a keyring or pinentry prompt, or a portal dialog. The
// panel waits for such a dialog to go away instead of hiding. On X11 the window manager's
// list of client windows (_NET_CLIENT_LIST) is read and each mapped window's WM_CLASS
// compared, exactly, with the known owners; elsewhere (and when the list cannot be read)
// no dialog is assumed. GUI thread only.
namespace SystemAlerts {

// The WM_CLASS names (instance or class) of the programs whose windows count.
const QSet<QString>& ownerClasses();

bool isAlertOnScreen();

} // namespace SystemAlerts
