#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

// How good a picture looks, judged from the picture alone: sharpness (variance of the
// Laplacian), exposure, colourfulness and size, combined into one score from -1 (poor)
// to 1 (good). Pictures that look like documents, diagrams or flat graphics are marked
// as utility images: they make poor covers whatever their score.
namespace ImageScore {

struct Observation {
    float overallScore = 0; // -1 … 1
    bool isUtility = false;
    bool operator==(const Observation&) const = default;
};

// Scores a picture file. None when it cannot be read as an image. Decodes a small copy
// only, with a bounded allocation; safe to call from any thread.
std::optional<Observation> score(const QString& path);

// Scores a decoded picture; `originalSize` is the size of the full picture when `image`
// is a reduced copy of it (an invalid size means `image` is the full picture).
Observation score(const QImage& image, QSize originalSize = QSize());

} // namespace ImageScore

// Something that scores pictures for the cover choice: the real scorer by default, one
// of the test's own in tests.
using ImageScorer = std::function<std::optional<ImageScore::Observation>(const QString& path)>;
