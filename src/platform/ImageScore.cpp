#include "platform/ImageScore.h"

#include "platform/PictureReader.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ImageScore {

namespace {

// Pictures are judged on a copy whose longer side is at most this many pixels, so the
// score describes the look of the picture, not its resolution (size counts separately).
constexpr int analysisSide = 256;
// The decoder refuses pictures that would need more memory than this (MB).
constexpr int allocationLimitMB = 128;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

Observation score(const QImage& source, QSize originalSize)
{
    if (source.isNull())
        return Observation { -1.0f, true };
    if (!originalSize.isValid())
        originalSize = source.size();

    QImage image = source;
    if (image.width() > analysisSide || image.height() > analysisSide)
        image = image.scaled(analysisSide, analysisSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Transparent areas are judged as they are usually seen: on a light background.
    if (image.hasAlphaChannel()) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QImage flat(image.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(in[x]);
                out[x] = qRgb((qRed(in[x]) * a + 255 * (255 - a)) / 255, (qGreen(in[x]) * a + 255 * (255 - a)) / 255,
                    (qBlue(in[x]) * a + 255 * (255 - a)) / 255);
            }
        }
        image = flat;
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }

    const int w = image.width();
    const int h = image.height();
    const qsizetype n = qsizetype(w) * h;
    std::vector<float> luma(static_cast<size_t>(n));
    double sumRg = 0, sumYb = 0, sumRg2 = 0, sumYb2 = 0, sumL = 0;
    qsizetype clipped = 0;
    qsizetype light = 0;
    QSet<int> colours;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            const float l = 0.299f * r + 0.587f * g + 0.114f * b;
            luma[size_t(y) * w + x] = l;
            sumL += l;
            if (l < 5 || l > 250)
                ++clipped;
            if (l > 200)
                ++light;
            const double rg = r - g;
            const double yb = 0.5 * (r + g) - b;
            sumRg += rg;
            sumYb += yb;
            sumRg2 += rg * rg;
            sumYb2 += yb * yb;
            if (colours.size() <= 64)
                colours.insert(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        }
    }

    // Sharpness: variance of the Laplacian.
    double lapSum = 0, lapSum2 = 0;
    qsizetype lapCount = 0;
    for (int y = 1; y + 1 < h; ++y) {
        for (int x = 1; x + 1 < w; ++x) {
            const size_t i = size_t(y) * w + x;
            const double lap = 4.0 * luma[i] - luma[i - 1] - luma[i + 1] - luma[i - w] - luma[i + w];
            lapSum += lap;
            lapSum2 += lap * lap;
            ++lapCount;
        }
    }
    const double lapVariance = lapCount ? lapSum2 / lapCount - (lapSum / lapCount) * (lapSum / lapCount) : 0;
    const double sharpness = clamp01((std::log10(lapVariance + 1.0) - 1.0) / 2.0);

    const double meanL = sumL / double(n) / 255.0;
    const double exposure = clamp01(1.0 - 2.0 * std::fabs(meanL - 0.5) - 1.5 * double(clipped) / double(n));

    // Colourfulness after Hasler and Süsstrunk.
    const double meanRg = sumRg / n, meanYb = sumYb / n;
    const double sdRg = std::sqrt(std::max(0.0, sumRg2 / n - meanRg * meanRg));
    const double sdYb = std::sqrt(std::max(0.0, sumYb2 / n - meanYb * meanYb));
    const double colourfulnessMetric
        = std::sqrt(sdRg * sdRg + sdYb * sdYb) + 0.3 * std::sqrt(meanRg * meanRg + meanYb * meanYb);
    const double colourfulness = clamp01(colourfulnessMetric / 80.0);

    // Size: a picture of 256 × 256 or less counts nothing, one of 4 megapixels or more counts fully.
    const double pixels = double(originalSize.width()) * originalSize.height();
    const double size = clamp01(std::log2(std::max(1.0, pixels / 65536.0)) / 6.0);

    const double combined = 0.40 * sharpness + 0.25 * exposure + 0.20 * colourfulness + 0.15 * size;
    Observation result;
    result.overallScore = float(std::clamp(2.0 * combined - 1.0, -1.0, 1.0));
    // Paper, slides and screenshots of text: mostly light and nearly without colour; flat
    // graphics and diagrams: a handful of colours.
    const double lightShare = double(light) / double(n);
    result.isUtility = (lightShare >= 0.5 && colourfulnessMetric < 15.0) || colours.size() <= 8;
    return result;
}

std::optional<Observation> score(const QString& path)
{
    const auto picture = PictureReader::readFile(path, analysisSide, allocationLimitMB);
    if (!picture)
        return std::nullopt;
    return score(picture->image, picture->originalSize);
}

} // namespace ImageScore
