#pragma once

#include <QFont>

// A text style of the views: a size in logical pixels and a weight.
struct TextStyle {
    qreal pixels;
    QFont::Weight weight = QFont::Normal;
};

// The type scale: every font a view draws with comes from here, in the widget's own family.
namespace TypeScale {

inline constexpr TextStyle display { 34, QFont::Bold };
inline constexpr TextStyle largeTitle { 22, QFont::DemiBold };
inline constexpr TextStyle title { 17, QFont::Bold };
// What is typed into the panel's search field.
inline constexpr TextStyle searchField { 17, QFont::Normal };
inline constexpr TextStyle title3 { 15, QFont::DemiBold };
inline constexpr TextStyle subtitleStrong { 14, QFont::DemiBold };
inline constexpr TextStyle subtitle { 14, QFont::Normal };
inline constexpr TextStyle headline { 13, QFont::DemiBold };
inline constexpr TextStyle bodyMedium { 13, QFont::Medium };
inline constexpr TextStyle body { 13, QFont::Normal };
inline constexpr TextStyle calloutStrong { 12, QFont::DemiBold };
inline constexpr TextStyle calloutMedium { 12, QFont::Medium };
inline constexpr TextStyle callout { 12, QFont::Normal };
inline constexpr TextStyle captionStrong { 11, QFont::DemiBold };
inline constexpr TextStyle captionMedium { 11, QFont::Medium };
inline constexpr TextStyle caption { 11, QFont::Normal };
inline constexpr TextStyle countMedium { 10.5, QFont::Medium };
inline constexpr TextStyle footnoteBold { 10, QFont::Bold };
inline constexpr TextStyle footnoteStrong { 10, QFont::DemiBold };
inline constexpr TextStyle footnote { 10, QFont::Normal };
inline constexpr TextStyle badge { 9, QFont::DemiBold };

// `base` at `pixels` logical pixels (rounded, at least 1) and the given weight.
QFont font(const QFont& base, qreal pixels, QFont::Weight weight = QFont::Normal);
QFont font(const QFont& base, TextStyle style);

} // namespace TypeScale
