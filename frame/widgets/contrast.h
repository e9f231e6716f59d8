// How well two colours stand apart, as a reader of text on a screen sees it.
#pragma once

#include <QColor>

namespace frame {

// Relative luminance of an sRGB colour, from 0 (black) to 1 (white): each
// channel linearised, then weighted by the eye's sensitivity to it.
double relative_luminance(const QColor& colour);

// The contrast ratio of two colours, from 1 (the same) to 21 (black and
// white), the same whichever comes first. Text needs at least
// kReadableContrast against its background to be read without effort.
//   black, white -> 21   #767676, white -> 4.54   #efefef, black -> 18.1
double contrast_ratio(const QColor& a, const QColor& b);

inline constexpr double kReadableContrast = 4.5;

}  // namespace frame
