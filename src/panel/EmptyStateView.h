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

// The getting-started tour: four steps, ticked off as the person does them.
class GettingStartedBanner : public QWidget {
    Q_OBJECT
public:
    explicit GettingStartedBanner(AppModel* model, QWidget* parent = nullptr);

    static QString stepText(AppModel::TourStep step);
    bool isFinished() const;
    QString titleText() const;
    // Side by side when the four rows fit `width` 20 apart, each as wide as its text wants (at
    // most 200) or, short of that, at least 150; else one below the other.
    static bool fitsSideBySide(const QList<qreal>& idealRowWidths, qreal width);
    bool isSideBySide() const { return m_sideBySide; }
    QAbstractButton* closeButton() const { return m_close; }

    void hideTour();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr qreal kRowMaxWidth = 200;
    static constexpr qreal kRowMinWidth = 150;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Step;
    struct Placement {
        bool sideBySide = false;
        QList<QRectF> rows;
        qreal height = 0;
    };
    Placement place(qreal width) const;
    void refresh();

    AppModel* m_model;
    QLabel* m_title;
    QAbstractButton* m_close;
    QList<Step*> m_steps;
    bool m_sideBySide = true;
};
