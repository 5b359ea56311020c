// Text for crash reports built without allocating, for the fatal-signal and unhandled-exception
// handlers of either platform: every buffer is the caller's.
#pragma once

#include <cstddef>

namespace velmo::core::crash {

// Copies `text` to `out` (of `size` characters) after `used` characters; returns the new length.
template <typename Char>
std::size_t appendText(Char* out, std::size_t size, std::size_t used, const Char* text) {
    while (*text != Char{} && used + 1 < size) {
        out[used++] = *text++;
    }
    out[used] = Char{};
    return used;
}

// `value` in decimal, at least `width` digits, into `out` (at least 24 characters).
template <typename Char>
void decimal(Char* out, unsigned long long value, int width = 1) {
    Char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<Char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 23);
    while (count < width && count < 23) {
        digits[count++] = static_cast<Char>('0');
    }
    for (int i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    out[count] = Char{};
}

// `value` as "0x..." in hexadecimal into `out` (at least 24 characters).
inline void hex(char* out, unsigned long long value) {
    constexpr char digits[] = "0123456789abcdef";
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = digits[value & 0xf];
        value >>= 4;
    } while (value != 0);
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < count; ++i) {
        out[2 + i] = reversed[count - 1 - i];
    }
    out[2 + count] = '\0';
}

}  // namespace velmo::core::crash
