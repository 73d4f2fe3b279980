/*
 * Builds a settings section as a column: an optional header, a plate of rows, an optional footer.
 * The addRow overloads and addCustomRow each hand a row to the plate, which stacks the rows
 * without gaps and paints its background and the lines between them itself. Header and footer are
 * created the first time they are given a text, and later calls only change that text. The fixed
 * width given at construction sets the plate's width and the wrapping of both texts.
 */
#include "panel/SettingsSection.h"

#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "panel/SettingsForm.h"
#include "panel/WrappedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kPlateRadius = 8;
// The header and the small print line up with the rows' labels.
constexpr int kFooterInsetX = SettingsSection::kRowInsetX;

} // namespace

// The rounded plate that holds a section's rows, with a hairline between two rows.
class SettingsSection::Plate : public QWidget {
public:
    explicit Plate(QWidget* parent)
        : QWidget(parent)
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }

    void addRow(QWidget* row)
    {
        m_rows << row;
        m_layout->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the one-pixel outline, centred on its path, stays
        // inside the widget: a plate 400 wide is outlined from 0.5 to 399.5.
        const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(SettingsForm::hairlineColor(palette()), 1));
        painter.setBrush(SettingsForm::plateColor(palette()));
        painter.drawRoundedRect(plate, kPlateRadius, kPlateRadius);

        // Hairlines between visible rows, inset on the leading side as the rows' text is.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(SettingsForm::hairlineColor(palette()), 0));
        // A line belongs to the top of a visible row that has a visible row before it. With rows
        // A, B and C and B hidden, one line is drawn, at the top of C, and none above A.
        QWidget* previous = nullptr;
        for (QWidget* row : std::as_const(m_rows)) {
            if (!row->isVisible())
                continue;
            if (previous) {
                const int y = row->geometry().top();
                // Both ends are drawn, hence the -1: at a width of 400 the line covers pixels 12
                // to 387 and leaves 12 blank on each side.
                painter.drawLine(QPoint(kRowInsetX, y), QPoint(width() - kRowInsetX - 1, y));
            }
            previous = row;
        }
    }

private:
    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
};

SettingsSection::SettingsSection(int width, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
    , m_layout(new QVBoxLayout(this))
    , m_plate(new Plate(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_plate->setFixedWidth(width);
    m_layout->addWidget(m_plate);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsSection::setHeader(const QString& text)
{
    if (!m_header) {
        // Wraps at the plate's width less both insets: 400 gives 376.
        m_header = new WrappedLabel(text, m_width - 2 * kFooterInsetX, this);
        m_header->setFont(TypeScale::font(font(), TypeScale::headline));
        m_header->setContentsMargins(0, 0, 0, 2);
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(kFooterInsetX, 0, kFooterInsetX, 0);
        holder->addWidget(m_header);
        // Inserted at index 0, so the header stands above the plate even when the footer was set
        // first.
        m_layout->insertLayout(0, holder);
    }
    m_header->setText(text);
}

void SettingsSection::setFooter(const QString& text)
{
    if (!m_footer) {
        m_footer = new WrappedLabel(text, m_width - 2 * kFooterInsetX, this);
        m_footer->setFont(TypeScale::font(font(), TypeScale::caption));
        // Needed here as well as in changeEvent, since no palette change need follow the footer's
        // creation.
        applySecondaryColor();
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(kFooterInsetX, 0, kFooterInsetX, 0);
        holder->addWidget(m_footer);
        m_layout->addLayout(holder);
    }
    m_footer->setText(text);
}

void SettingsSection::applySecondaryColor()
{
    // The palette can change before a footer exists.
    if (m_footer)
        Palette::setTextColor(m_footer, SettingsForm::secondaryTextColor(palette()));
}

void SettingsSection::changeEvent(QEvent* event)
{
    // Light or dark: the small print follows.
    if (event->type() == QEvent::PaletteChange)
        applySecondaryColor();
    QWidget::changeEvent(event);
}

QLabel* SettingsSection::addRow(const QString& label, QWidget* control, int trailingRoom)
{
    auto* row = new QWidget(m_plate);
    auto* layout = new QHBoxLayout(row);
    // The control's own blank pixels count towards the trailing inset, so that it looks aligned
    // with the other rows: a trailingRoom of 4 leaves a margin of 8, and 12 or more leaves 0.
    layout->setContentsMargins(kRowInsetX, kRowInsetY, qMax(0, kRowInsetX - trailingRoom), kRowInsetY);
    layout->setSpacing(12);
    auto* text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 1);
    // The layout makes the control a child of the row, whatever parent it was created with.
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->setMinimumHeight(kMinimumRowHeight);
    text->setBuddy(control);
    m_plate->addRow(row);
    return text;
}

QWidget* SettingsSection::addRow(QWidget* content)
{
    auto* row = new QWidget(m_plate);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowInsetX, kRowInsetY, kRowInsetX, kRowInsetY);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    row->setMinimumHeight(kMinimumRowHeight);
    m_plate->addRow(row);
    return row;
}

QWidget* SettingsSection::addCustomRow(QWidget* row)
{
    // The plate becomes the parent and so the owner. No margins are added: a custom row brings its
    // own.
    row->setParent(m_plate);
    row->setMinimumHeight(kMinimumRowHeight);
    m_plate->addRow(row);
    return row;
}
