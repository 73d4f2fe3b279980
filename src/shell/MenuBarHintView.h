#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The tray icon's first-hide hint: a title over a short body, as a frameless tool-tip window
// (it takes no pointer grab, so the next click still reaches what it was meant for).
class MenuBarHintView : public QWidget {
    Q_OBJECT
public:
    MenuBarHintView(const QString& title, const QString& body, int width, QWidget* parent = nullptr);
    QString title() const;
    QString body() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
};
