#pragma once

#include "model/AppModel.h"

#include <QAbstractButton>
#include <QWidget>

class FrameDriver;
class PanelButton;
class QLabel;

// The main area of a library with neither folders nor themes: a bobbing folder in a dashed
// frame, an invitation to drop folders, and "Find my folders", which starts onboarding again.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateView(AppModel* model, QWidget* parent = nullptr);

    PanelButton* findButton() const { return m_find; }
    bool isBobbing() const;
    // 0 … 1: down and closed … up and open, at time t.
    static qreal bob(double t);

    // Empties the library and starts discovery again, but only while the library really is
    // still empty: a click that lands after folders arrived (a drop, the tray) changes nothing.
    void findMyFolders();
    // The main area is moving on: the button stops taking clicks.
    void disarm();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Glyph;
    void libraryChanged();

    AppModel* m_model;
    Glyph* m_glyph;
    PanelButton* m_find;
    QLabel* m_title;
    QLabel* m_subtitle;
};
