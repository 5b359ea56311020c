#include "core/platform/vendor_placeholders.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace velmo::core {

namespace {

constexpr std::array<std::string_view, 12> placeholders{"to be filled by o.e.m.",
                                                        "not specified",
                                                        "default string",
                                                        "system serial number",
                                                        "none",
                                                        "n/a",
                                                        "not applicable",
                                                        "0",
                                                        "chassis serial number",
                                                        "system product name",
                                                        "00000000-0000-0000-0000-000000000000",
                                                        "ffffffff-ffff-ffff-ffff-ffffffffffff"};

bool isSpace(unsigned int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Trimmed and lower-cased ASCII, or nothing when the text holds anything else.
template <class Char>
bool normalise(const std::basic_string<Char>& value, std::string& out) {
    auto begin = value.begin();
    auto end = value.end();
    while (begin != end && isSpace(static_cast<unsigned int>(*begin))) {
        ++begin;
    }
    while (end != begin && isSpace(static_cast<unsigned int>(*(end - 1)))) {
        --end;
    }
    out.clear();
    for (auto it = begin; it != end; ++it) {
        const auto c = static_cast<unsigned int>(static_cast<unsigned char>(*it));
        if (c > 0x7f) {
            return false;
        }
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return true;
}

template <class Char>
bool isPlaceholderText(const std::basic_string<Char>& value) {
    std::string text;
    if (!normalise(value, text)) {
        return false;
    }
    return text.empty() ||
           std::find(placeholders.begin(), placeholders.end(), text) != placeholders.end();
}

}  // namespace

bool isVendorPlaceholder(const std::string& value) {
    return isPlaceholderText(value);
}

bool isVendorPlaceholder(const std::wstring& value) {
    return isPlaceholderText(value);
}

}  // namespace velmo::core
