/*
 * Turns numbers into text and fills "{N}" patterns. Format in the header makes each argument a
 * string, and FormatText splices them in during one left-to-right pass. Inserted text is not
 * scanned again, so braces inside an argument stay as they are.
 */
#include "game/Format.h"

#include <charconv>
#include <cmath>

namespace lootvale::game {

namespace {
template <class F>
std::string Shortest(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    // Without a format argument to_chars gives the shortest text that reads back exactly.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return std::to_string(value);
    return std::string(buffer, end);
}
}  // namespace

std::string FloatText(float value) { return Shortest(value); }
std::string FloatText(double value) { return Shortest(value); }

std::string FormatText(std::string_view pattern, std::span<const std::string> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{') {
            size_t close = pattern.find('}', i + 1);
            // Allows one to three characters between the braces: "{999}" gives close - i = 4 and
            // passes, "{1000}" gives 5 and stays literal.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
                size_t index = 0;
                auto digits = pattern.substr(i + 1, close - i - 1);
                auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
                // The number must fill the braces, so "{1x}" is rejected although from_chars reads
                // the 1.
                if (ec == std::errc() && ptr == digits.data() + digits.size() && index < args.size()) {
                    out += args[index];
                    i = close + 1;
                    continue;
                }
            }
        }
        out += pattern[i++];
    }
    return out;
}

}  // namespace lootvale::game
