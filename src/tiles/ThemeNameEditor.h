#pragma once

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QUuid>

class AppModel;
class InlineNameField;
class QWidget;

// A theme's name typed in place in its card's header. It owns the name field for the length of
// one rename and decides how the rename ends: Return, a press anywhere but on the field or just
// beside it, the field losing the keyboard and the panel hiding save the name through the model;
// Escape drops it. The field's own watch over presses is the one that decides, grown by the
// slack around it, so that no second watch can end the rename first.
class ThemeNameEditor : public QObject {
    Q_OBJECT
public:
    // How far beside (left and right) and above or below the field a press still keeps editing.
    static constexpr qreal kSlackBeside = 8;
    static constexpr qreal kSlackAbove = 5;

    // The field is made on `host` (the card's header) when a rename starts.
    ThemeNameEditor(AppModel* model, QWidget* host);
    ~ThemeNameEditor() override;

    bool isEditing() const { return m_editing; }
    InlineNameField* field() const { return m_field; }
    QString draft() const;
    // Whether presses are being watched for one that ends the rename.
    bool watchesPresses() const;
    // Whether a press at this global position keeps editing.
    bool keepsEditing(const QPointF& globalPosition) const;

    // Shows the field over the name with `name` all selected; the keyboard goes to it a turn later.
    void start(const QUuid& themeID, const QString& name, const QFont& font);
    // Saves the draft through the model, then ends.
    void commit();
    // Ends without saving.
    void cancel();
    // Where the field stands in the host.
    void place(const QRect& geometry);

signals:
    // The field stands, shown, in the header; the header follows it.
    void started();
    // The rename is over: the field's last picture and where it stood, for the header to fade
    // out (a null picture when the card was not shown).
    void ended(const QPixmap& leavingField, const QRectF& where);

private:
    void end();

    AppModel* m_model;
    QWidget* m_host;
    QPointer<InlineNameField> m_field;
    QUuid m_themeID;
    bool m_editing = false;
};
