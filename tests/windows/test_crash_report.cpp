// The Windows crash handler as Windows runs it (here under Wine): a child process installs it and
// dies of an access violation, or of a fatal error that ends without an exception; the folder
// then holds a minidump whose header and stream directory a debugger would accept (signature,
// version, thread list, modules and the exception with its code) and the text file beside it.
#include "core/crash/crash_handler.h"

#include "check.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The minidump's own layout (the documented MINIDUMP_HEADER and MINIDUMP_DIRECTORY), read by
// hand so that the check does not trust the library that wrote the file.
constexpr std::uint32_t signatureMdmp = 0x504d444d;  // "MDMP"
constexpr std::uint16_t minidumpVersion = 0xa793;
constexpr std::uint32_t threadListStream = 3;
constexpr std::uint32_t moduleListStream = 4;
constexpr std::uint32_t exceptionStream = 6;

template <typename T>
T readAt(const std::string& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    }
    return value;
}

std::string readAll(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

std::vector<std::wstring> filesIn(const std::wstring& folder, const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.push_back(folder + L"\\" + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Runs this program as `test_crash_report.exe MODE FOLDER`; its exit code.
DWORD runChild(const wchar_t* mode, const std::wstring& folder) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + mode + L" \"" + folder + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0xffffffff;
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::wstring freshFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"velmo-crash-test-" + name;
    for (const auto& file : filesIn(folder, L"*.*")) {
        DeleteFileW(file.c_str());
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The dump's streams: type to (size, offset).
struct Stream {
    std::uint32_t size = 0;
    std::uint32_t rva = 0;
};

bool findStream(const std::string& dump, std::uint32_t type, Stream& stream) {
    const auto count = readAt<std::uint32_t>(dump, 8);
    const auto directory = readAt<std::uint32_t>(dump, 12);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + i * 12;
        if (readAt<std::uint32_t>(dump, entry) == type) {
            stream.size = readAt<std::uint32_t>(dump, entry + 4);
            stream.rva = readAt<std::uint32_t>(dump, entry + 8);
            return stream.rva + stream.size <= dump.size();
        }
    }
    return false;
}

void checkReport(const wchar_t* mode, DWORD expectedCode, const char* expectedText) {
    const std::wstring folder = freshFolder(mode);
    const DWORD exitCode = runChild(mode, folder);
    VELMO_CHECK(exitCode == expectedCode || exitCode == 3);
    if (exitCode != expectedCode && exitCode != 3) {
        std::fprintf(stderr, "  %ls: exit code 0x%lx\n", mode, exitCode);
    }

    const auto dumps = filesIn(folder, L"crash-*.dmp");
    const auto texts = filesIn(folder, L"crash-*.txt");
    if (!VELMO_CHECK(dumps.size() == 1) || !VELMO_CHECK(texts.size() == 1)) {
        return;
    }
    // The two files share their name: crash-<UTC time>-<process id>.
    VELMO_CHECK(dumps[0].substr(0, dumps[0].size() - 4) == texts[0].substr(0, texts[0].size() - 4));

    const std::string dump = readAll(dumps[0]);
    VELMO_CHECK(dump.size() > 1024);
    VELMO_CHECK(readAt<std::uint32_t>(dump, 0) == signatureMdmp);
    VELMO_CHECK(readAt<std::uint16_t>(dump, 4) == minidumpVersion);
    VELMO_CHECK(readAt<std::uint32_t>(dump, 8) >= 3);
    Stream threads;
    Stream modules;
    Stream exception;
    VELMO_CHECK(findStream(dump, threadListStream, threads) &&
                readAt<std::uint32_t>(dump, threads.rva) >= 1);
    VELMO_CHECK(findStream(dump, moduleListStream, modules) &&
                readAt<std::uint32_t>(dump, modules.rva) >= 1);
    // MINIDUMP_EXCEPTION_STREAM: thread id, alignment, then the record with its code first.
    if (VELMO_CHECK(findStream(dump, exceptionStream, exception))) {
        VELMO_CHECK(readAt<std::uint32_t>(dump, exception.rva + 8) == expectedCode);
    }

    const std::string text = readAll(texts[0]);
    VELMO_CHECK(text.rfind("Velmo 1.4.0 (build 27) ended with a crash on Windows\r\n", 0) == 0);
    VELMO_CHECK(text.find("\r\nTime: 20") != std::string::npos);
    VELMO_CHECK(text.find(expectedText) != std::string::npos);
    VELMO_CHECK(text.find("Minidump: written beside this file") != std::string::npos);
    if (text.find(expectedText) == std::string::npos) {
        std::fprintf(stderr, "  report:\n%s\n", text.c_str());
    }
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc == 3) {
        // The child: the folder comes as UTF-16 and goes to the handler as UTF-8.
        char folder[1024];
        WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, folder, sizeof(folder), nullptr, nullptr);
        velmo::core::crash::install(folder, "1.4.0", "27");
        SetErrorMode(SEM_NOGPFAULTERRORBOX);
        if (std::wcscmp(argv[1], L"fault") == 0) {
            *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
        } else if (std::wcscmp(argv[1], L"fatal") == 0) {
            // As the log's handler does before Qt fails fast.
            velmo::core::crash::noteFatalMessage("The scope stack is empty");
            TerminateProcess(GetCurrentProcess(), 3);
        } else if (std::wcscmp(argv[1], L"abort") == 0) {
            std::abort();
        }
        return 0;
    }
    checkReport(L"fault", EXCEPTION_ACCESS_VIOLATION, "Exception: 0xc0000005 at 0x");
    checkReport(L"fatal", 0xE0564C4D, "Fatal error: The scope stack is empty");
    checkReport(L"abort", 0x40000015, "Exception: 0x40000015");
    return velmo::windows_test::finish("windows_crash_report");
}
