#include "tiles/ThemeNameEditor.h"

#include "model/AppModel.h"
#include "tiles/InlineNameField.h"

#include <QTimer>

ThemeNameEditor::ThemeNameEditor(AppModel* model, QWidget* host)
    : QObject(host)
    , m_model(model)
    , m_host(host)
{
}

ThemeNameEditor::~ThemeNameEditor()
{
    // The field is the host's child and goes with it; only its ties to this end here.
    if (m_field)
        m_field->disconnect(this);
}

QString ThemeNameEditor::draft() const
{
    return m_field ? m_field->text() : QString();
}

bool ThemeNameEditor::watchesPresses() const
{
    return m_editing && m_field && m_field->watchesPresses();
}

bool ThemeNameEditor::keepsEditing(const QPointF& globalPosition) const
{
    return m_field && m_field->isVisible() && m_field->isNear(globalPosition);
}

void ThemeNameEditor::start(const QUuid& themeID, const QString& name, const QFont& font)
{
    if (m_editing)
        return;
    m_themeID = themeID;
    if (!m_field) {
        m_field = new InlineNameField(tr("Theme name"), font, InlineNameField::Look { 7, 0.55, 2, 6 }, m_host);
        m_field->setPressSlack(kSlackBeside, kSlackAbove);
        connect(m_field, &QLineEdit::returnPressed, this, &ThemeNameEditor::commit);
        connect(m_field, &InlineNameField::cancelled, this, &ThemeNameEditor::cancel);
        // Decided while the press is on its way, before it does anything else.
        connect(m_field, &InlineNameField::pressedOutside, this, &ThemeNameEditor::commit);
        // A focus that leaves for good saves; the check waits a turn so that a focus passing
        // through (a click that lands back in the field) does not.
        connect(m_field, &InlineNameField::focusLost, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (m_editing && m_field && !m_field->hasFocus())
                    commit();
            });
        });
    }
    m_field->begin(name);
    m_editing = true;
    emit started();
    m_field->show();
    // The keyboard one turn later, once the field is laid out and shown.
    QTimer::singleShot(0, m_field, [field = m_field, this] {
        if (field && m_editing)
            field->setFocus(Qt::OtherFocusReason);
    });
}

void ThemeNameEditor::commit()
{
    if (!m_editing)
        return;
    m_model->renameTheme(m_themeID, draft());
    end();
}

void ThemeNameEditor::cancel()
{
    end();
}

void ThemeNameEditor::place(const QRect& geometry)
{
    if (m_field)
        m_field->setGeometry(geometry);
}

void ThemeNameEditor::end()
{
    if (!m_editing)
        return;
    m_editing = false;
    QPixmap picture;
    QRectF where;
    if (InlineNameField* field = m_field) {
        // Let go of before anything else, so that its focus leaving does not save again.
        m_field = nullptr;
        field->disconnect(this);
        field->stopWatchingPresses();
        // It fades out where it stood, as a picture.
        field->setGraphicsEffect(nullptr);
        if (m_host->isVisible())
            picture = field->grab();
        where = field->geometry();
        field->hide();
        field->deleteLater();
    }
    emit ended(picture, where);
    m_model->searchController().requestFocus();
}
