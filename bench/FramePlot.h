/*
 * Turns a list of frame times into a picture with a fixed size of 1200 by 520 pixels.
 * SaveFramePlot first derives the axis scales, then paints from back to front: grid and labels,
 * one bar per pixel column, the median and p99 lines, the axes and the legend. Everything is built
 * from filled rectangles, even the letters, and later ones cover earlier ones, so the order of the
 * calls matters.
 */
#pragma once
// A small line plot of frame times, drawn pixel by pixel into the engine's Bitmap and saved as a
// PNG: one column per slice of frames (the slice's lowest to highest frame time), the median and
// the 99th percentile as horizontal lines, gridlines with labels in a tiny built-in font.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/Bitmap.h"

namespace lootvale::bench {

namespace plot_detail {

// 5x7 glyphs, one string of 7 rows of 5 columns each ('#' is ink).
inline const char* Glyph(char c) {
    // The ink for column x of row y is at index y * 5 + x. A character without a case, such as a
    // space, a capital or 'j', gives null, and Text leaves a gap for it.
    switch (c) {
        case '0': return " ### #   ##  ### # ###  ##   # ### ";
        case '1': return "  #   ##    #    #    #    #   ### ";
        case '2': return " ### #   #    #   #   #   #   #####";
        case '3': return "#####   #   #     #     ##   # ### ";
        case '4': return "   #   ##  # # #  # #####   #    # ";
        case '5': return "######    ####     #    ##   # ### ";
        case '6': return "  ##  #   #    #### #   ##   # ### ";
        case '7': return "#####    #   #   #   #    #    #   ";
        case '8': return " ### #   ##   # ### #   ##   # ### ";
        case '9': return " ### #   ##   # ####    #   #  ##  ";
        case '.': return "                          ##   ##  ";
        case '-': return "               #####               ";
        case 'a': return "           ###     # #####   # ####";
        case 'd': return "    #    # ## ##  ###   ##   # ####";
        case 'e': return "           ### #   #######     ### ";
        case 'f': return "  ##  #  # #   ###   #    #    #   ";
        case 'g': return "      #####   ##   # ####    # ### ";
        case 'i': return "  #        ##    #    #    #   ### ";
        case 'l': return " ##    #    #    #    #    #   ### ";
        case 'm': return "          ## # # # ## # ##   ##   #";
        case 'n': return "          # ## ##  ##   ##   ##   #";
        case 'o': return "           ### #   ##   ##   # ### ";
        case 'p': return "          #### #   ##### #    #    ";
        case 'r': return "          # ## ##  ##    #    #    ";
        case 's': return "           #####     ###     ##### ";
        case 't': return " #    #   ###   #    #    #  #  ## ";
        case 'u': return "          #   ##   ##   ##  ## ## #";
        case 'w': return "          #   ##   ## # ## # # # # ";
        case 'x': return "          #   # # #   #   # # #   #";
        case 'y': return "          #   ##   # ####    # ### ";
        case ',': return "                      ##   #   #   ";
        case '(': return "   #   #   #    #    #     #     # ";
        case ')': return " #     #     #    #    #   #   #   ";
        case 'c': return "           ### #    #    #   # ### ";
        case 'h': return "#    #    # ## ##  ##   ##   ##   #";
        case 'b': return "#    #    # ## ##  ##   ##   ##### ";
        case 'k': return "#    #    #  # # #  ##   # #  #  # ";
        case 'v': return "          #   ##   ##   # # #   #  ";
        case 'z': return "          #####   #   #   #   #####";
        case 'q': return "           #####   # ####    #    #";
        default: return nullptr;
    }
}

// Fills x0 to x1 and y0 to y1 with the end values excluded. The rectangle is cut to the bitmap, so
// callers may pass coordinates outside it, and an empty range draws nothing.
inline void Fill(platform::render::Bitmap& b, int x0, int y0, int x1, int y1, glm::u8vec4 c) {
    for (int y = std::max(0, y0); y < std::min(b.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(b.width, x1); ++x) b.SetPixel(x, y, c);
}

// Text with its top-left corner at (x, y), each font pixel `scale` pixels wide.
inline void Text(platform::render::Bitmap& b, int x, int y, const std::string& text, glm::u8vec4 c, int scale = 2) {
    for (char ch : text) {
        const char* g = Glyph(ch);
        if (g) {
            size_t n = std::strlen(g);
            for (size_t i = 0; i < n && i < 35; ++i)
                if (g[i] == '#') {
                    int gx = static_cast<int>(i % 5), gy = static_cast<int>(i / 5);
                    Fill(b, x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c);
                }
        }
        // Five glyph columns and one blank one, 12 pixels at the default scale. The label
        // positions in SaveFramePlot count on this width.
        x += 6 * scale;
    }
}

// Keeps one decimal only for fractions below 10: 2.5 stays "2.5", 2 becomes "2" and 12.7 becomes
// "13".
inline std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, v >= 10 || v == std::floor(v) ? "%.0f" : "%.1f", v);
    return buf;
}

}  // namespace plot_detail

// median and p99 are taken as given, not computed from frameMicros. The y scale takes a logarithm
// of a value derived from them, so at least one must be positive.
struct FramePlotInput {
    std::vector<double> frameMicros;  // one per frame, in order
    double frameSeconds = 1.0 / 60.0; // game time per frame, for the x axis
    double median = 0;
    double p99 = 0;
    std::string title;
};

// Writes the plot; false with the reason in `error`.
inline bool SaveFramePlot(const std::filesystem::path& file, const FramePlotInput& in, std::string& error) {
    using namespace plot_detail;
    const int width = 1200, height = 520;
    const int left = 90, right = 30, top = 50, bottom = 60;
    const int plotW = width - left - right, plotH = height - top - bottom;
    const glm::u8vec4 white{255, 255, 255, 255}, ink{40, 40, 48, 255}, grid{225, 225, 232, 255},
        series{52, 101, 164, 255}, medianColor{40, 150, 60, 255}, p99Color{200, 60, 50, 255};
    platform::render::Bitmap b(width, height);
    Fill(b, 0, 0, width, height, white);
    // The code below divides by the time the frames span, so an empty list has to leave here,
    // before a file is written.
    if (in.frameMicros.empty()) {
        error = "no frames to plot";
        return false;
    }
    // The y range: up to a little above the 99th percentile's double; taller frames are clipped
    // and marked at the top edge.
    double maxY = std::max(in.p99 * 2.2, in.median * 3.0);
    double rawStep = maxY / 5.0;
    // Picks the smallest round step that covers a fifth of the range. With median 3000 and p99
    // 4000 the range is 9000 and the raw step 1800, so the magnitude is 1000 and the tick 2000.
    double magnitude = std::pow(10.0, std::floor(std::log10(rawStep)));
    double tick = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (magnitude * m >= rawStep) {
            tick = magnitude * m;
            break;
        }
    // Rounded up to whole ticks, so the highest gridline falls on the top edge: 9000 with tick
    // 2000 becomes 10000.
    maxY = tick * std::ceil(maxY / tick);
    // Pixel rows count downwards, so 0 lands on row 460 and maxY on row 50. With maxY 10000, 5000
    // lies 205 rows up, on row 255; anything taller stays on row 50.
    auto yOf = [&](double us) { return top + plotH - static_cast<int>(std::lround(std::min(us, maxY) / maxY * plotH)); };

    // The small margin keeps the last gridline when repeated adding of tick ends a hair above
    // maxY.
    for (double v = 0; v <= maxY + 1e-9; v += tick) {
        int y = yOf(v);
        Fill(b, left, y, left + plotW, y + 1, grid);
        std::string label = Number(v);
        // Right-aligned, ending 10 pixels left of the axis; 7 is half the height of a glyph at
        // scale 2.
        Text(b, left - 10 - static_cast<int>(label.size()) * 12, y - 7, label, ink);
    }
    const double seconds = static_cast<double>(in.frameMicros.size()) * in.frameSeconds;
    // A run of 3600 frames at 1/60 s lasts 60 s and gets a gridline every 10 s.
    double xTick = seconds > 120 ? 30 : seconds > 40 ? 10 : 5;
    for (double s = 0; s <= seconds + 1e-9; s += xTick) {
        int x = left + static_cast<int>(std::lround(s / seconds * plotW));
        Fill(b, x, top, x + 1, top + plotH, grid);
        std::string label = Number(s);
        // Six pixels per character is half the text width, which centres the label under its
        // gridline.
        Text(b, x - static_cast<int>(label.size()) * 6, top + plotH + 10, label, ink);
    }
    Text(b, left + plotW / 2 - 120, height - 28, "game time in s", ink);
    Text(b, 10, 14, "us", ink);

    // One column per slice of frames: the range of its frame times.
    const size_t n = in.frameMicros.size();
    for (int col = 0; col < plotW; ++col) {
        // Integer division shares the frames out without gaps: 3600 frames over 1080 columns give
        // column 0 frames 0 to 2, column 1 frames 3 to 5 and column 2 frames 6 to 9.
        size_t a = n * static_cast<size_t>(col) / static_cast<size_t>(plotW);
        // With fewer frames than columns a slice could be empty; at least one frame is taken, so
        // neighbouring columns repeat it.
        size_t z = std::max(a + 1, n * static_cast<size_t>(col + 1) / static_cast<size_t>(plotW));
        if (a >= n) break;
        double lo = 1e300, hi = 0;
        for (size_t i = a; i < std::min(z, n); ++i) lo = std::min(lo, in.frameMicros[i]), hi = std::max(hi, in.frameMicros[i]);
        // The longest time has the smallest row, so hi gives the top of the bar.
        int y0 = yOf(hi), y1 = yOf(lo);
        // The extra row keeps a bar visible when all frames of the slice take the same time.
        Fill(b, left + col, y0, left + col + 1, y1 + 1, series);
        // yOf cuts such a bar at the top edge, so a short mark above the plot shows that its real
        // height is missing.
        if (hi > maxY) Fill(b, left + col, top - 6, left + col + 1, top - 1, p99Color);
    }
    // Drawn after the bars, which would otherwise hide both lines.
    Fill(b, left, yOf(in.median), left + plotW, yOf(in.median) + 2, medianColor);
    Fill(b, left, yOf(in.p99), left + plotW, yOf(in.p99) + 2, p99Color);
    Fill(b, left, top, left + 1, top + plotH, ink);
    Fill(b, left, top + plotH, left + plotW, top + plotH + 1, ink);

    // The legend starts at x = 780, so a title from x = 90 has room for 57 characters before it
    // runs into it.
    Text(b, left, 14, in.title, ink);
    std::string m = "median " + Number(in.median), p = "p99 " + Number(in.p99);
    Fill(b, width - 420, 18, width - 400, 22, medianColor);
    Text(b, width - 392, 14, m, ink);
    Fill(b, width - 200, 18, width - 180, 22, p99Color);
    Text(b, width - 172, 14, p, ink);
    return platform::render::SavePng(file, b, error);
}

}  // namespace lootvale::bench
