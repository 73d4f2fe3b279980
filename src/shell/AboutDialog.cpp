/*
 * Builds the whole window once, in the constructor: a column of centred labels above a Close
 * button, each a child of the dialog and so deleted with it.
 */
#include "shell/AboutDialog.h"

#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "model/AppUpdater.h"
#include "platform/Symbols.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About Cubbyhold"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(6);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("folder.fill"), QColor(10, 132, 255), 56, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QStringLiteral("Cubbyhold"), this);
    name->setFont(TypeScale::font(font(), TypeScale::title));
    name->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(tr("Version %1").arg(AppUpdater::versionString()), this);
    version->setObjectName(QStringLiteral("version"));
    version->setAlignment(Qt::AlignCenter);
    // The class name is needed: the variable declared here already hides the method of the same
    // name.
    auto* credits = new QLabel(AboutDialog::credits(), this);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setFont(TypeScale::font(font(), TypeScale::caption));
    Palette::setTextColor(credits, Palette::withAlpha(credits->palette().color(QPalette::WindowText), 0.62));
    credits->setAlignment(Qt::AlignCenter);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the box reports a click on it as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    layout->addWidget(symbol);
    layout->addWidget(name);
    layout->addWidget(version);
    // Adds to the layout's own spacing: 6 + 6 = 12 pixels here, 6 + 10 = 16 above the button.
    layout->addSpacing(6);
    layout->addWidget(credits);
    layout->addSpacing(10);
    layout->addWidget(buttons);
    // Holds the dialog at its size hint: longer translated text widens it, and the person cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutDialog::credits()
{
    return tr("Your folders, at hand.");
}
