#include "panel/AppPicker.h"

#include "kit/Palette.h"
#include "model/AppSettings.h"
#include "model/KeyCombo.h"
#include "platform/DesktopEntries.h"
#include "platform/HotKeyCodes.h"
#include "platform/OutsideText.h"

#include <QFileDialog>
#include <QEvent>
#include <QFileInfo>
#include <QSignalBlocker>

namespace {
constexpr int kIconSize = 16;
} // namespace

AppPicker::AppPicker(QWidget* parent)
    : QComboBox(parent)
{
    setIconSize(QSize(kIconSize, kIconSize));
    // As wide as a usual application's name, whatever the list holds at the moment it is
    // measured: the list is rebuilt as applications come and go.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    // A long application name is cut short rather than crowding out the row's title.
    setMaximumWidth(260);
    setFocusPolicy(Qt::StrongFocus);
    // Only the person's choices count, never the list being rebuilt.
    connect(this, &QComboBox::activated, this, &AppPicker::onActivated);
    applyPlaceholderColor();
}

void AppPicker::applyPlaceholderColor()
{
    QPalette shown = palette();
    const QColor wanted = Palette::withAlpha(shown.color(QPalette::ButtonText), 0.6);
    if (shown.color(QPalette::PlaceholderText) == wanted)
        return;
    shown.setColor(QPalette::PlaceholderText, wanted);
    setPalette(shown);
}

void AppPicker::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // Light or dark: the colour follows the text's (and setting it stops here, unchanged).
    if (event->type() == QEvent::PaletteChange)
        applyPlaceholderColor();
}

QString AppPicker::title()
{
    const quint64 alt = HotKeyCodes::OptionFlag;
    const QString click = KeyCombo::withModifiers(alt, tr("Click"));
    return tr("%1 and %2 open in").arg(click, KeyCombo::withModifiers(alt, KeyCombo::keyName(Qt::Key_Return)));
}

void AppPicker::setBundleID(const QString& id)
{
    if (m_bundleID == id)
        return;
    m_bundleID = id;
    showSelection();
}

void AppPicker::refreshChoices()
{
    m_choices = AlternateApps::installed(m_bundleID);
    const QSignalBlocker blocker(this);
    clear();
    for (const AlternateApps::App& app : std::as_const(m_choices))
        addItem(app.icon, app.name, app.bundleID);
    if (count() > 0)
        insertSeparator(count());
    addItem(tr("Other App…"), otherTag);
    showSelection();
}

void AppPicker::showSelection()
{
    const QSignalBlocker blocker(this);
    const int index = findData(m_bundleID);
    // An application that is not installed has no item: the picker then names it and says that
    // it is missing.
    // (Only then: the picker's width makes room for its placeholder.)
    setPlaceholderText(
        index < 0 ? tr("%1 (not installed)").arg(OutsideText::inSentence(AppSettings::appName(m_bundleID))) : QString());
    setCurrentIndex(index);
}

void AppPicker::onActivated(int index)
{
    const QString tag = itemData(index).toString();
    if (tag == otherTag) {
        // The picker keeps showing the current application meanwhile.
        showSelection();
        chooseOtherApp();
        return;
    }
    if (tag.isEmpty())
        return;
    emit bundleIDChosen(tag);
    // The owner writes the setting and tells us back; until then, show what was chosen.
    if (m_bundleID != tag)
        showSelection();
}

void AppPicker::chooseOtherApp()
{
    QString start = QStringLiteral("/usr/share/applications");
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString altClick = KeyCombo::withModifiers(HotKeyCodes::OptionFlag, tr("Click"));
    QFileDialog dialog(window(), tr("Choose the app that opens folders on %1.").arg(altClick), start);
    dialog.setObjectName(QStringLiteral("otherAppDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.desktop"));
    dialog.setLabelText(QFileDialog::Accept, tr("Choose"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const std::optional<QString> id = DesktopEntries::idForFile(dialog.selectedFiles().constFirst());
        // Only an installed application can be started by its ID later.
        if (id && DesktopEntries::find(*id))
            emit bundleIDChosen(*id);
    }
    refreshChoices();
}

void AppPicker::showEvent(QShowEvent* event)
{
    refreshChoices();
    QComboBox::showEvent(event);
}
