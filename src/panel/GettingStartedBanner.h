#pragma once

#include "kit/CachedPicture.h"
#include "model/AppModel.h"

#include <QAbstractButton>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <functional>

class QLabel;

// The getting-started tour: four steps, ticked off as the person does them.
class GettingStartedBanner : public QWidget {
    Q_OBJECT
public:
    explicit GettingStartedBanner(AppModel* model, QWidget* parent = nullptr);

    static QString stepText(AppModel::TourStep step);
    // Whether a drag resting on the tray icon opens the panel on this desktop: the step about
    // drops then says so. None: it does not.
    static void setSpringOpensProvider(std::function<bool()> provider);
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
    void showEvent(QShowEvent* event) override;

private:
    class Step;
    struct Placement {
        bool sideBySide = false;
        QList<QRectF> rows;
        qreal height = 0;
    };
    Placement place(qreal width) const;
    void layOut();
    void refresh();
    // Asks the steps for their texts again, and places them anew when one changed.
    void refreshTexts();

    AppModel* m_model;
    QLabel* m_title;
    QAbstractButton* m_close;
    QList<Step*> m_steps;
    bool m_sideBySide = true;
    CachedPicture m_plate;
};
