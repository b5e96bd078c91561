#pragma once
// Texts the game builds from numbers: integers in plain decimal, floats in their shortest
// round-trip form ("61.5", never "61.500000"), and the game's own "{0}"-style format strings.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace lootvale::game {

// Shortest text that reads back as the same value: 61.5f gives "61.5", 0.1f gives "0.1".
// Infinities read "Infinity" / "-Infinity" and NaN reads "NaN".
std::string FloatText(float value);
std::string FloatText(double value);

// Replaces every "{N}" in `pattern` with args[N]. A placeholder without an argument, or braces
// that are not a placeholder, stay as written, so a bad pattern shows itself instead of throwing.
std::string FormatText(std::string_view pattern, std::span<const std::string> args);

// One argument as text: integers in decimal, floats shortest, strings as they are.
template <class T>
std::string ArgText(const T& value) {
    static_assert(!std::is_same_v<T, bool>, "say at the call site what a bool reads as");
    if constexpr (std::is_floating_point_v<T>) {
        return FloatText(value);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else {
        return std::string(std::string_view(value));
    }
}

// Format("LEVEL START: {0}", 3) == "LEVEL START: 3"
template <class... A>
std::string Format(std::string_view pattern, const A&... args) {
    const std::array<std::string, sizeof...(A)> texts{ArgText(args)...};
    return FormatText(pattern, std::span<const std::string>(texts.data(), texts.size()));
}

}  // namespace lootvale::game
