#pragma once

// JPEGs as cameras write them: stored one way, with an EXIF orientation saying how to
// turn them for showing.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace OrientedJpeg {

// A JPEG of `size` as stored, red with a blue block in its stored top-left corner (a fifth
// of each side), marked with EXIF `orientation` (1 upright, 3 turned half, 6 a quarter
// clockwise, 8 a quarter anticlockwise).
inline QByteArray make(QSize size, int orientation = 6)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < size.height() / 5; ++y)
        for (int x = 0; x < size.width() / 5; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    // APP1 "Exif" with one big-endian IFD entry: Orientation (0x0112), SHORT, 1, the value.
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008"
                                          "0001"
                                          "011200030000000100060000"
                                          "00000000");
    tiff[19] = char(orientation);
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(app1.size()) + 2;
    app1.prepend(char(length & 0xff));
    app1.prepend(char(length >> 8));
    app1.prepend(QByteArray::fromHex("ffe1"));
    jpeg.insert(2, app1); // right after SOI
    return jpeg;
}

// Whether the pixel at (x, y) is the blue block's colour (JPEG colours are near, not exact).
inline bool isBlue(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 200 && c.red() < 60;
}

} // namespace OrientedJpeg
