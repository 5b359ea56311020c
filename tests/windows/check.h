// The little checking the test programs that run under Wine need: they are plain Win32 programs,
// built with MinGW, without Qt Test.
#pragma once

#include <cstdio>
#include <string>

namespace velmo::windows_test {

inline int& failures() {
    static int count = 0;
    return count;
}

// For messages: ASCII as it is, anything else as \uXXXX.
inline std::string printable(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out;
}

inline bool check(bool ok, const char* what, const char* file, int line) {
    if (!ok) {
        std::fprintf(stderr, "FAIL %s:%d: %s\n", file, line, what);
        ++failures();
    }
    return ok;
}

inline bool checkEqual(const std::wstring& actual, const std::wstring& expected, const char* what,
                       const char* file, int line) {
    if (actual != expected) {
        std::fprintf(stderr, "FAIL %s:%d: %s\n  actual:   %s\n  expected: %s\n", file, line, what,
                     printable(actual).c_str(), printable(expected).c_str());
        ++failures();
        return false;
    }
    return true;
}

// The program's exit code: 0 when every check held.
inline int finish(const char* name) {
    std::printf("%s: %s (%d failed)\n", name, failures() == 0 ? "passed" : "FAILED", failures());
    return failures() == 0 ? 0 : 1;
}

}  // namespace velmo::windows_test

#define VELMO_CHECK(condition) \
    velmo::windows_test::check(static_cast<bool>(condition), #condition, __FILE__, __LINE__)
#define VELMO_CHECK_EQUAL(actual, expected)                                                   \
    velmo::windows_test::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, \
                                    __LINE__)
