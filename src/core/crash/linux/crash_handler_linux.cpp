// Fatal signals on Linux: the handler runs on its own stack (a stack overflow still gets a
// report) and uses only async-signal-safe calls: open, write, close, clock_gettime and the
// backtrace functions, warmed up at install so that they load nothing at crash time.
#include "core/crash/crash_handler.h"
#include "core/crash/crash_text.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmo::core::crash {

namespace {

constexpr std::size_t folderMax = 3072;
char g_folder[folderMax];  // ends with '/'
char g_header[256];
char g_fatal[1024];
volatile sig_atomic_t g_handling = 0;
bool g_installed = false;
alignas(16) char g_stack[64 * 1024];

struct Signal {
    int number;
    const char* name;
    const char* meaning;
};
constexpr Signal signals[] = {
    {SIGSEGV, "SIGSEGV", "invalid memory access"},
    {SIGBUS, "SIGBUS", "bus error"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGFPE, "SIGFPE", "arithmetic error"},
    {SIGABRT, "SIGABRT", "aborted"},
    {SIGTRAP, "SIGTRAP", "trap"},
    {SIGSYS, "SIGSYS", "bad system call"},
};

void put(int fd, const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

struct UtcTime {
    long long year;
    unsigned month, day, hour, minute, second;
};

// Civil date from days since 1970-01-01 (H. Hinnant's algorithm): gmtime is not signal-safe.
UtcTime utc(time_t seconds) {
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const long long rest = seconds - days * 86400;
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year,
            month,
            day,
            static_cast<unsigned>(rest / 3600),
            static_cast<unsigned>(rest % 3600 / 60),
            static_cast<unsigned>(rest % 60)};
}

// "20261217T131457Z" when `compact`, else "2026-12-17T13:14:57Z".
void formatTime(char* out, std::size_t size, const UtcTime& t, bool compact) {
    char number[24];
    std::size_t used = 0;
    out[0] = '\0';
    const auto field = [&](unsigned long long value, int width, const char* after) {
        decimal(number, value, width);
        used = appendText(out, size, used, number);
        used = appendText(out, size, used, after);
    };
    field(static_cast<unsigned long long>(t.year), 4, compact ? "" : "-");
    field(t.month, 2, compact ? "" : "-");
    field(t.day, 2, "T");
    field(t.hour, 2, compact ? "" : ":");
    field(t.minute, 2, compact ? "" : ":");
    field(t.second, 2, "Z");
}

const Signal* describe(int number) {
    for (const auto& entry : signals) {
        if (entry.number == number) {
            return &entry;
        }
    }
    return nullptr;
}

void restoreAndRaise(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    raise(number);
}

void onSignal(int number, siginfo_t* info, void*) {
    if (g_handling != 0) {
        restoreAndRaise(number);
        return;
    }
    g_handling = 1;

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const UtcTime time = utc(now.tv_sec);
    char stamp[32];
    formatTime(stamp, sizeof(stamp), time, true);
    char pid[24];
    decimal(pid, static_cast<unsigned long long>(getpid()));

    char path[folderMax + 64];
    std::size_t used = appendText(path, sizeof(path), 0, g_folder);
    used = appendText(path, sizeof(path), used, reportPrefix);
    used = appendText(path, sizeof(path), used, stamp);
    used = appendText(path, sizeof(path), used, "-");
    used = appendText(path, sizeof(path), used, pid);
    appendText(path, sizeof(path), used, ".txt");

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char text[64];
        put(fd, g_header);
        formatTime(text, sizeof(text), time, false);
        put(fd, "Time: ");
        put(fd, text);
        put(fd, "\nProcess: ");
        put(fd, pid);
        put(fd, "\nSignal: ");
        decimal(text, static_cast<unsigned long long>(number));
        put(fd, text);
        if (const Signal* known = describe(number)) {
            put(fd, " ");
            put(fd, known->name);
            put(fd, " (");
            put(fd, known->meaning);
            put(fd, ")");
        }
        if (info != nullptr && (number == SIGSEGV || number == SIGBUS) && info->si_code > 0) {
            hex(text, reinterpret_cast<std::uintptr_t>(info->si_addr));
            put(fd, "\nAddress: ");
            put(fd, text);
        }
        if (g_fatal[0] != '\0') {
            put(fd, "\nFatal error: ");
            put(fd, g_fatal);
        }
        put(fd, "\nBacktrace:\n");
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        put(STDERR_FILENO, "Velmo crashed; the report is ");
        put(STDERR_FILENO, path);
        put(STDERR_FILENO, "\n");
    }
    restoreAndRaise(number);
}

}  // namespace

bool install(const char* folder, const char* version, const char* build) {
    const std::size_t length = std::strlen(folder);
    if (length == 0 || length + 2 > folderMax) {
        return false;
    }
    std::size_t used = appendText(g_folder, folderMax, 0, folder);
    if (g_folder[used - 1] != '/') {
        appendText(g_folder, folderMax, used, "/");
    }
    used = appendText(g_header, sizeof(g_header), 0, "Velmo ");
    used = appendText(g_header, sizeof(g_header), used, version);
    used = appendText(g_header, sizeof(g_header), used, " (build ");
    used = appendText(g_header, sizeof(g_header), used, build);
    appendText(g_header, sizeof(g_header), used, ") ended with a crash on Linux\n");
    if (g_installed) {
        return true;
    }

    // Loads libgcc's unwinder now rather than in the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = g_stack;
    stack.ss_size = sizeof(g_stack);
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const auto& entry : signals) {
        sigaction(entry.number, &action, nullptr);
    }
    g_installed = true;
    return true;
}

void noteFatalMessage(const char* text) {
    appendText(g_fatal, sizeof(g_fatal), 0, text);
}

}  // namespace velmo::core::crash
