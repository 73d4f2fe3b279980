// States of the symbol font: every name the program uses, and emoji through font fallback.

#include "Gallery.h"

#include "kit/Appearance.h"
#include "platform/Symbols.h"

#include <QPainter>

namespace {

// Lays the names out ten to a row, each symbol with its name beneath it.
class SymbolSheet : public QWidget {
public:
    explicit SymbolSheet(qreal pointSize)
        : m_pointSize(pointSize)
        , m_names(Symbols::knownNames())
    {
        // An extra name, not taken from the known ones, shows what drawing does with such a name.
        m_names << QStringLiteral("no.such.symbol");
        // Rounds up to whole rows, after the extra name is in: 41 names give (41 + 9) / 10 = 5
        // rows.
        const int rows = int((m_names.size() + kColumns - 1) / kColumns);
        resize(kColumns * kCell, rows * kCell);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance* look = Appearance::instance();
        QFont caption = font();
        caption.setPixelSize(8);
        for (int i = 0; i < m_names.size(); ++i) {
            const QRectF cell((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell);
            // The symbol gets the cell less 4 above and 20 below, 48 of its 72.
            Symbols::draw(p, cell.adjusted(0, 4, 0, -20), m_names[i], look->color(SystemColor::Label), m_pointSize);
            p.setFont(caption);
            p.setPen(look->color(SystemColor::SecondaryLabel));
            // The caption starts at 72 - 20 = 52, just under the symbol. Names joined by dots have
            // no spaces to break at, hence the wrapping anywhere.
            p.drawText(cell.adjusted(2, kCell - 20, -2, -4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                m_names[i]);
        }
    }

private:
    static constexpr int kColumns = 10;
    static constexpr int kCell = 72;
    qreal m_pointSize;
    QStringList m_names;
};

// Symbols next to text of the same size, so their scale can be judged against letters.
class SymbolsInText : public QWidget {
public:
    SymbolsInText() { resize(420, 150); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance* look = Appearance::instance();
        const QColor label = look->color(SystemColor::Label);
        qreal y = 12;
        for (const qreal size : { 11.0, 13.0, 16.0, 22.0 }) {
            QFont text = font();
            text.setPixelSize(int(size));
            // The text takes the box's top and height and is centred in it, so a symbol off centre
            // shows against the letters.
            const qreal box = Symbols::boxSize(size);
            Symbols::draw(p, QRectF(12, y, box, box), QStringLiteral("house.fill"), look->color(SystemColor::Blue), size);
            p.setFont(text);
            p.setPen(label);
            p.drawText(QRectF(16 + box, y, 380, box), Qt::AlignVCenter,
                QStringLiteral("Documents \u203A Projects  📁🎵🧾 Ünïcödé"));
            // Rows grow with the box, so larger sizes don't overlap.
            y += box + 10;
        }
    }
};

} // namespace

GALLERY_STATE("symbols-sheet")
{
    return std::make_unique<SymbolSheet>(22);
}

GALLERY_STATE("symbols-with-text")
{
    return std::make_unique<SymbolsInText>();
}
