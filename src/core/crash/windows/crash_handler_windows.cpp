// Unhandled exceptions, aborts and fatal errors on Windows: a minidump (thread stacks, the
// faulting context) and a short text file beside it. The paths are built in fixed buffers and
// dbghelp is loaded at install, so the crash path allocates nothing of its own.
#include "core/crash/crash_handler.h"
#include "core/crash/crash_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// After windows.h, which it needs.
#include <dbghelp.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

namespace velmo::core::crash {

namespace {

using WriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                PMINIDUMP_CALLBACK_INFORMATION);

// A fatal error that Qt ends without an exception (it fails fast), recorded under our own code.
constexpr DWORD fatalErrorCode = 0xE0564C4D;  // 'VLM'

constexpr int folderMax = 1024;
wchar_t g_folder[folderMax];  // ends with '\'
char g_header[256];
char g_fatal[1024];
WriteDump g_writeDump = nullptr;
LONG g_handling = 0;
bool g_installed = false;

void put(HANDLE file, const char* text) {
    DWORD length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    DWORD written = 0;
    WriteFile(file, text, length, &written, nullptr);
}

// "<folder>crash-20261217T131457Z-1234" into `base`; the time as text into `when`.
void reportBase(wchar_t* base, std::size_t size, char* when, std::size_t whenSize) {
    SYSTEMTIME t;
    GetSystemTime(&t);
    wchar_t number[24];
    std::size_t used = appendText(base, size, 0, g_folder);
    used = appendText(base, size, used, L"crash-");
    const unsigned fields[] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    const wchar_t* after[] = {L"", L"", L"T", L"", L"", L"Z-"};
    const char* textAfter[] = {"-", "-", "T", ":", ":", "Z"};
    std::size_t whenUsed = 0;
    when[0] = '\0';
    for (int i = 0; i < 6; ++i) {
        decimal(number, fields[i], i == 0 ? 4 : 2);
        used = appendText(base, size, used, number);
        used = appendText(base, size, used, after[i]);
        char digits[24];
        decimal(digits, fields[i], i == 0 ? 4 : 2);
        whenUsed = appendText(when, whenSize, whenUsed, digits);
        whenUsed = appendText(when, whenSize, whenUsed, textAfter[i]);
    }
    decimal(number, GetCurrentProcessId(), 1);
    appendText(base, size, used, number);
}

void writeReport(EXCEPTION_POINTERS* exception) {
    if (InterlockedExchange(&g_handling, 1) != 0) {
        return;
    }
    wchar_t base[folderMax + 64];
    char when[32];
    reportBase(base, folderMax + 64, when, sizeof(when));
    wchar_t path[folderMax + 80];
    std::size_t used = appendText(path, folderMax + 80, 0, base);

    bool dumped = false;
    appendText(path, folderMax + 80, used, L".dmp");
    HANDLE dump =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (dump != INVALID_HANDLE_VALUE) {
        if (g_writeDump != nullptr) {
            MINIDUMP_EXCEPTION_INFORMATION info;
            info.ThreadId = GetCurrentThreadId();
            info.ExceptionPointers = exception;
            info.ClientPointers = FALSE;
            // A small dump: every thread's stack and context, the loaded modules.
            const auto type = static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithThreadInfo |
                                                         MiniDumpWithUnloadedModules);
            dumped = g_writeDump(GetCurrentProcess(), GetCurrentProcessId(), dump, type,
                                 exception != nullptr ? &info : nullptr, nullptr, nullptr) != FALSE;
        }
        CloseHandle(dump);
        if (!dumped) {
            DeleteFileW(path);
        }
    }

    appendText(path, folderMax + 80, used, L".txt");
    HANDLE text =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (text == INVALID_HANDLE_VALUE) {
        return;
    }
    char number[32];
    put(text, g_header);
    put(text, "Time: ");
    put(text, when);
    put(text, "\r\nProcess: ");
    decimal(number, GetCurrentProcessId(), 1);
    put(text, number);
    if (exception != nullptr && exception->ExceptionRecord != nullptr) {
        const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
        put(text, "\r\nException: ");
        hex(number, record.ExceptionCode);
        put(text, number);
        put(text, " at ");
        hex(number, reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
        put(text, number);
        if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
            put(text, record.ExceptionInformation[0] == 0   ? " (reading "
                      : record.ExceptionInformation[0] == 1 ? " (writing "
                                                            : " (executing ");
            hex(number, record.ExceptionInformation[1]);
            put(text, number);
            put(text, ")");
        }
    }
    if (g_fatal[0] != '\0') {
        put(text, "\r\nFatal error: ");
        put(text, g_fatal);
    }
    put(text, dumped ? "\r\nMinidump: written beside this file\r\n"
                     : "\r\nMinidump: could not be written\r\n");
    CloseHandle(text);
}

// A report for a crash without an exception of its own (an abort, a fatal error): the context
// of the caller under a made-up exception.
void writeReportHere(DWORD code) {
    CONTEXT context;
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
#if defined(_M_X64) || defined(__x86_64__)
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
#endif
    EXCEPTION_POINTERS pointers{&record, &context};
    writeReport(&pointers);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    writeReport(exception);
    return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) {
    writeReportHere(static_cast<DWORD>(STATUS_FATAL_APP_EXIT));
    TerminateProcess(GetCurrentProcess(), 3);
}

}  // namespace

bool install(const char* folder, const char* version, const char* build) {
    wchar_t wide[folderMax];
    const int length = MultiByteToWideChar(CP_UTF8, 0, folder, -1, wide, folderMax - 2);
    if (length <= 1) {
        return false;
    }
    std::size_t used = appendText(g_folder, folderMax, 0, wide);
    if (g_folder[used - 1] != L'\\' && g_folder[used - 1] != L'/') {
        appendText(g_folder, folderMax, used, L"\\");
    }
    used = appendText(g_header, sizeof(g_header), 0, "Velmo ");
    used = appendText(g_header, sizeof(g_header), used, version);
    used = appendText(g_header, sizeof(g_header), used, " (build ");
    used = appendText(g_header, sizeof(g_header), used, build);
    appendText(g_header, sizeof(g_header), used, ") ended with a crash on Windows\r\n");
    if (g_installed) {
        return true;
    }
    // Windows' own, never a dbghelp.dll planted in the program's or the current folder.
    if (HMODULE dbghelp = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        g_writeDump = reinterpret_cast<WriteDump>(
            reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
    }
    SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
#ifdef _MSC_VER
    // No "abort() has been called" box and no Windows Error Reporting before our report.
    _set_abort_behavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
#endif
    g_installed = true;
    return true;
}

void noteFatalMessage(const char* text) {
    appendText(g_fatal, sizeof(g_fatal), 0, text);
    writeReportHere(fatalErrorCode);
}

}  // namespace velmo::core::crash
