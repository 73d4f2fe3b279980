// States of the name and location labels and of the tile flow.

#include "Gallery.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "tiles/DifferencePill.h"
#include "tiles/HighlightedText.h"
#include "tiles/HomonymLabel.h"
#include "tiles/LocationLabel.h"
#include "tiles/TileFlowLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The label has no parent until the layout it is added to hands it to that layout's widget, so
// each caller has to add it somewhere.
QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(10);
    label->setFont(f);
    // Only the text role is changed on a copy of the label's palette, which leaves its other
    // colours as they were. The colour is looked up once, when the label is made.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Appearance::instance()->color(SystemColor::SecondaryLabel));
    label->setPalette(palette);
    return label;
}

// Builds every name with the same font, width and middle cut, so that the rows differ only in
// text, indices, number of lines and smallest scale. The default scale of 1 allows no shrinking.
HighlightedText* name(const QString& text, const QList<int>& indices, int lines, qreal minScale = 1)
{
    auto* label = new HighlightedText;
    label->setText(text);
    label->setIndices(indices);
    label->setTint(Appearance::instance()->color(SystemColor::Blue));
    QFont f = label->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setMaxLines(lines);
    label->setElideMode(Qt::ElideMiddle);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setMinimumScaleFactor(minScale);
    // The notes beside the names, such as "one word shrinks", hold for this width and the 12 px
    // font together. Changing either can make a name fit that is meant to be cut.
    label->setFixedWidth(92);
    return label;
}

FolderLocation location(FolderLocation::Place place, QStringList ancestors, QString folder)
{
    // The ancestors run from the outermost folder inwards and leave out the folder itself, which
    // goes in the name: Home, Documents, Work and then "Plans".
    FolderLocation l;
    l.place = place;
    l.ancestors = ancestors;
    l.name = folder;
    return l;
}

} // namespace

GALLERY_STATE("labels-highlighted-names")
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(6);
    // The indices are picked for their edge cases. "Invoices" ends at index 7, so 10 lies past it.
    // In "Extraordinarilylongname" 22 is the last letter, at the end that a middle cut tries to
    // keep. With the combining accent, index 5 is the space when code points are counted but the
    // "n" when visible characters are, so that row tells the two ways of counting apart.
    const struct {
        QString text;
        QList<int> indices;
        int lines;
        qreal minScale;
        QString note;
    } rows[] = {
        { "Invoices", { 0, 2 }, 1, 1, "indices 0, 2" },
        { "Invoices", { 10 }, 1, 1, "index past the end" },
        { QString::fromUtf8("Cafe\u0301 notes"), { 3, 5 }, 2, 1, "combining accent" },
        { QString::fromUtf8("📁 Projets 🇫🇷"), { 0, 2, 11 }, 2, 1, "emoji and flag" },
        { "<b>Reports</b>", { 0, 1, 2 }, 1, 1, "markup stays text" },
        { "Quarterly reports and statements", { 0, 10, 11 }, 2, 1, "two lines, middle cut" },
        { "Photographers", { 0, 1 }, 1, 0.8, "one word shrinks" },
        { "Extraordinarilylongname", { 0, 1, 22 }, 1, 0.8, "shrinks, then is cut" },
        { "Photographs", {}, 1, 1, "no match" },
    };
    int row = 0;
    for (const auto& r : rows) {
        layout->addWidget(name(r.text, r.indices, r.lines, r.minScale), row, 0, Qt::AlignTop);
        layout->addWidget(caption(r.note), row, 1, Qt::AlignTop);
        ++row;
    }
    return gallery::framed(grid);
}

GALLERY_STATE("labels-location")
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(8);
    // One location for each kind of place, with two or three ancestors, at whatever width the
    // column gives them.
    const FolderLocation places[] = {
        location(FolderLocation::Place::Home, { "Home", "Documents", "Work" }, "Plans"),
        location(FolderLocation::Place::ICloud, { "iCloud Drive", "Photos" }, "2024"),
        location(FolderLocation::Place::Disk, { "Backup", "Projects", "Archive" }, "Old"),
        location(FolderLocation::Place::Computer, { "srv", "shared" }, "data"),
    };
    for (const FolderLocation& place : places)
        layout->addWidget(new LocationLabel(place, 10));
    // One location at narrowing widths: path, parent, parent cut in the middle.
    const FolderLocation deep
        = location(FolderLocation::Place::Home, { "Home", "Documents", "Clients", "Montgomery Associates" }, "Plans");
    for (const int width : { 240, 150, 70 }) {
        auto* label = new LocationLabel(deep, 10);
        // The width is fixed on the label because the column would otherwise stretch all three to
        // the same width, and the narrowing would not show.
        label->setFixedWidth(width);
        layout->addWidget(label);
        layout->addWidget(caption(QStringLiteral("%1 px").arg(width)));
    }
    return gallery::framed(column);
}

GALLERY_STATE("labels-homonym")
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(8);
    const Homonym withRest { QStringLiteral("Clients"), QStringLiteral("Documents \u203A Work") };
    // This one carries its whole path in the first field, with thin spaces around the separator,
    // where the one above splits the name from the rest.
    const Homonym alone { QStringLiteral("Backup \u2009\u203A\u2009 2023"), QString() };
    // Both kinds of label are shown at each width, with one caption under the pair.
    for (const int width : { 220, 90, 50 }) {
        auto* label = new HomonymLabel(withRest);
        label->setFixedWidth(width);
        layout->addWidget(label);
        auto* single = new HomonymLabel(alone);
        single->setFixedWidth(width);
        layout->addWidget(single);
        layout->addWidget(caption(QStringLiteral("%1 px").arg(width)));
    }
    layout->addWidget(new DifferencePill(QStringLiteral("Design"), 12));
    return gallery::framed(column);
}

GALLERY_STATE("tileflow-seven-tiles")
{
    // Seven tiles at the theme card's minimum width and spacing in 300 px: rows of 3, 3 and 1.
    class Tile : public QWidget {
    public:
        Tile(int index, int height)
            : m_index(index)
        {
            setFixedHeight(height);
            // The height stays the tile's own, while the preferred width leaves the flow free to
            // widen a tile beyond its minimum.
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = Appearance::instance()->color(SystemColor::Teal);
            fill.setAlphaF(0.35f);
            p.fillPath(Drawing::continuousRoundedRect(QRectF(rect()), 8), fill);
            p.setPen(Appearance::instance()->color(SystemColor::Label));
            // The number follows the order in which the tiles were added, so a tile placed in the
            // wrong row or order shows at once.
            p.drawText(rect(), Qt::AlignCenter, QString::number(m_index + 1));
        }

    private:
        int m_index;
    };
    auto* area = new QWidget;
    // Three tiles need 3 * 84 + 2 * 2 = 256 px and fit in 300, while four would need 4 * 84 + 3 *
    // 2 = 342. That is where the rows of three come from.
    auto* flow = new TileFlowLayout(84, 2, area);
    // The heights differ within the rows, with the tallest being 104 in the first, 96 in the
    // second and 110 in the third, so the picture also shows how shorter tiles sit beside taller
    // ones.
    const int heights[] = { 90, 104, 90, 96, 90, 90, 110 };
    for (int i = 0; i < 7; ++i)
        flow->addWidget(new Tile(i, heights[i]));
    area->setFixedWidth(300);
    // The height is asked for only after all the tiles are in, and for the same 300 px the area is
    // fixed to. With another width the rows would break differently and the height would not match
    // them.
    area->setFixedHeight(flow->heightForWidth(300));
    return gallery::framed(area);
}
