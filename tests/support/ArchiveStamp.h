#pragma once

#include <QImage>

#include <optional>

// Reads the start time the demo server (tools/demo-server) draws into the picture of an archive
// stream: a black band across the middle of the 640x360 picture holding 34 cells 16 pixels wide
// from x = 48, the outer two always white, the 32 between them the start in Unix seconds, most
// significant bit first, white for 1. `picture` is the video picture alone, at any size (crop a
// screenshot to the video first). Nothing when the band is not there.
inline std::optional<qint64> readArchiveStart(const QImage &picture)
{
    if (picture.isNull())
        return std::nullopt;
    const double sx = picture.width() / 640.0;
    const int y = int(180 * picture.height() / 360.0);
    const auto white = [&](int cell) { return qGray(picture.pixel(int((56 + 16 * cell) * sx), y)) > 128; };
    // The band is black left and right of the cells: a picture without it is seldom so there too.
    const auto black = [&](int x) { return qGray(picture.pixel(int(x * sx), y)) < 128; };
    if (!white(0) || !white(33) || !black(24) || !black(616))
        return std::nullopt;
    qint64 start = 0;
    for (int cell = 1; cell <= 32; ++cell)
        start = (start << 1) | (white(cell) ? 1 : 0);
    return start;
}
