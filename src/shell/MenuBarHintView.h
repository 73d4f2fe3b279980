#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

// The tray icon's first-hide hint: the title "Cubbyhold is up here" over a short body, 270 pixels
// wide, as a frameless tool-tip window (it takes no pointer grab, so the next click still
// reaches what it was meant for).
class MenuBarHintView : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarHintView(const std::optional<QString>& shortcut, QWidget* parent = nullptr);
    QString title() const;
    QString body() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
};
