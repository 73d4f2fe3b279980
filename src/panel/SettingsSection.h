#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One section of a settings form in the grouped style: a rounded plate of rows, each row a
// label on the leading side and its control on the trailing side, with a hairline between two
// rows, an optional header above the plate and a footer of small print below it.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    // `width`: the width of the plate, which every row and the footer share.
    explicit SettingsSection(int width, QWidget* parent = nullptr);

    void setHeader(const QString& text);
    void setFooter(const QString& text);
    QLabel* header() const { return m_header; }
    QLabel* footer() const { return m_footer; }

    // A row with `label` on the leading side and `control` on the trailing side; returns the
    // label. `trailingRoom`: blank pixels the control keeps on its trailing side itself.
    QLabel* addRow(const QString& label, QWidget* control, int trailingRoom = 0);
    // A row that `content` fills from the leading side.
    QWidget* addRow(QWidget* content);
    // A row of its own making.
    QWidget* addCustomRow(QWidget* row);

    static constexpr int kRowInsetX = 12;
    static constexpr int kRowInsetY = 6;
    static constexpr int kMinimumRowHeight = 40;

protected:
    void changeEvent(QEvent* event) override;

private:
    class Plate;
    void applySecondaryColor();

    int m_width;
    QVBoxLayout* m_layout;
    Plate* m_plate;
    QLabel* m_header = nullptr;
    QLabel* m_footer = nullptr;
};
