#pragma once

#include <QPointer>
#include <QWidget>

class AppModel;
class QLineEdit;

// A stand-in for the panel root until it exists: the search field (its text is the
// model's query, its focus mirrored into the model) over the themes as plain cards that
// list their folders; a click opens a folder. Nothing else of the panel lives here.
class InterimPanelContent : public QWidget {
    Q_OBJECT
public:
    explicit InterimPanelContent(AppModel& model, QWidget* parent = nullptr);
    QLineEdit* searchField() const { return m_search; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<AppModel> m_model;
    QLineEdit* m_search = nullptr;
};
