#pragma once

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

// The pieces of a settings form in the grouped style: sections drawn as rounded plates
// of rows, each row a label on the leading side and its control on the trailing side,
// with an optional header above a section and a footer of small print below it.
namespace SettingsForm {

// Colours of the grouped form, from the widget's palette.
bool isDark(const QPalette& palette);
QColor plateColor(const QPalette& palette);
QColor hairlineColor(const QPalette& palette);
QColor secondaryTextColor(const QPalette& palette);
// The small print of footers and status lines: a little smaller than the body text.
QFont smallFont(const QFont& base);

// A label that wraps its text at a fixed width and asks for exactly the height that
// takes, so a form of fixed width can be exactly as tall as its text.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    WrappedLabel(const QString& text, int width, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A push button drawn like the rest of the form rather than by the desktop's style: a rounded
// bezel with room round its text, legible when disabled in dark as in light. `destructive`
// draws its text in red, for an action that loses data; `prominent` fills it with the accent
// colour, for the default action.
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Role { plain, destructive, prominent };
    explicit Button(const QString& text, Role role = Role::plain, QWidget* parent = nullptr);

    Role role() const { return m_role; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The colours the button draws with now: its text and its bezel's fill.
    QColor textColor() const;
    QColor fillColor() const;

    static constexpr int kHeight = 28;
    static constexpr int kPaddingX = 14;
    static constexpr int kRadius = 7;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Role m_role;
    bool m_hovered = false;
};

// The rounded plate that holds a section's rows, with a hairline between two rows.
class Plate : public QWidget {
    Q_OBJECT
public:
    explicit Plate(QWidget* parent = nullptr);
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
};

class Section : public QWidget {
    Q_OBJECT
public:
    // `width`: the width of the plate, which every row and the footer share.
    explicit Section(int width, QWidget* parent = nullptr);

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
    void applySecondaryColor();

    int m_width;
    QVBoxLayout* m_layout;
    Plate* m_plate;
    QLabel* m_header = nullptr;
    QLabel* m_footer = nullptr;
};

} // namespace SettingsForm
