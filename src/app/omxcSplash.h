#pragma once
// The product picture of the splash window and the outline that cuts the window to it.
#include <QImage>
#include <QRegion>

inline constexpr int ProductPictureWidth = 347;
inline constexpr int ProductPictureHeight = 208;

// The product picture, 347 x 208 on a plain white background.
QImage ProductPicture();

// The picture without every horizontal run of pixels whose colour equals the top-left
// pixel's colour exactly (alpha ignored).
QRegion PictureOutline(const QImage &picture);
