// The Run key code as Windows runs it (here under Wine): the command is read back by the system's
// own parser exactly as written, and the value is written quoted, read back, rewritten when the
// program moves and removed.
#include "core/platform/auto_launch/windows/run_key.h"

#include "check.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

using namespace velmo::core::windows_platform;

namespace {

// Not the program's own value name: the installer test in the same prefix owns "Velmo".
const std::wstring valueName = L"Velmo run key test";

std::vector<std::wstring> parseCommandLine(const std::wstring& command) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(command.c_str(), &count);
    std::vector<std::wstring> parsed;
    if (arguments != nullptr) {
        parsed.assign(arguments, arguments + count);
        LocalFree(arguments);
    }
    return parsed;
}

// The value as the registry holds it, read without our code: its type and text.
DWORD rawValue(std::wstring& data) {
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof(buffer);
    DWORD type = REG_NONE;
    const LONG status = RegGetValueW(HKEY_CURRENT_USER, runKeyPath, valueName.c_str(),
                                     RRF_RT_ANY | RRF_NOEXPAND, &type, buffer, &bytes);
    data = status == ERROR_SUCCESS ? buffer : L"";
    return status == ERROR_SUCCESS ? type : REG_NONE;
}

void commandsReadBackAsWritten() {
    struct Case {
        std::wstring path;
        std::vector<std::wstring> arguments;
        std::wstring expected;
    };
    const std::vector<Case> cases{
        {L"C:\\Program Files\\Velmo\\velmo.exe", {}, L"\"C:\\Program Files\\Velmo\\velmo.exe\""},
        {L"C:\\Velmo\\velmo.exe", {L"--autostart"}, L"\"C:\\Velmo\\velmo.exe\" --autostart"},
        {L"C:\\Velmo\\velmo.exe",
         {L"two words", L""},
         L"\"C:\\Velmo\\velmo.exe\" \"two words\" \"\""},
        {L"C:\\Velmo\\velmo.exe", {L"say \"hi\""}, L"\"C:\\Velmo\\velmo.exe\" \"say \\\"hi\\\"\""},
        // A trailing backslash must not escape the closing quote.
        {L"C:\\Velmo\\velmo.exe",
         {L"C:\\with space\\"},
         L"\"C:\\Velmo\\velmo.exe\" \"C:\\with space\\\\\""},
        {L"C:\\Velmo\\velmo.exe", {L"a\\\\\"b", L"c\\d"}, L""},
        {L"\\\\server\\apps\\Velmo\\velmo.exe", {L"\t"}, L""},
    };
    for (const auto& item : cases) {
        const std::wstring command = runKeyCommand(item.path, item.arguments);
        if (!item.expected.empty()) {
            VELMO_CHECK_EQUAL(command, item.expected);
        }
        std::vector<std::wstring> expected{item.path};
        expected.insert(expected.end(), item.arguments.begin(), item.arguments.end());
        const auto parsed = parseCommandLine(command);
        VELMO_CHECK(parsed.size() == expected.size());
        for (std::size_t i = 0; i < parsed.size() && i < expected.size(); ++i) {
            VELMO_CHECK_EQUAL(parsed[i], expected[i]);
        }
    }
}

void onlyFullUsablePathsStartAtLogIn() {
    VELMO_CHECK(!unusableExecutablePath(L"C:\\Program Files\\Velmo\\velmo.exe"));
    VELMO_CHECK(!unusableExecutablePath(L"\\\\server\\apps\\velmo.exe"));
    VELMO_CHECK(unusableExecutablePath(L"velmo.exe"));
    VELMO_CHECK(unusableExecutablePath(L"Program Files\\velmo.exe"));
    VELMO_CHECK(unusableExecutablePath(L"C:\\Velmo\\ve\"lmo.exe"));
    VELMO_CHECK(unusableExecutablePath(L"C:\\Velmo\\velmo.exe\n--other"));
    // 260 characters of command, quotes included, still run; one more does not.
    const std::wstring folder = L"C:\\" + std::wstring(245, L'v') + L"\\";
    const std::wstring fits = folder + L"velmo.exe";
    VELMO_CHECK(runKeyCommand(fits).size() == maxRunCommandLength);
    VELMO_CHECK(!unusableExecutablePath(fits));
    VELMO_CHECK(unusableExecutablePath(folder + L"velmo1.exe"));
    VELMO_CHECK(unusableExecutablePath(fits, {L"--autostart"}));
}

void valueIsWrittenReadRewrittenAndRemoved() {
    VELMO_CHECK(removeRunValue(valueName) == ERROR_SUCCESS);
    std::optional<std::wstring> command;
    VELMO_CHECK(readRunValue(valueName, command) == ERROR_SUCCESS && !command);

    const std::wstring installed = runKeyCommand(L"C:\\Program Files\\Velmo\\velmo.exe");
    VELMO_CHECK(setRunValue(valueName, installed) == ERROR_SUCCESS);
    std::wstring raw;
    VELMO_CHECK(rawValue(raw) == REG_SZ);
    VELMO_CHECK_EQUAL(raw, L"\"C:\\Program Files\\Velmo\\velmo.exe\"");
    VELMO_CHECK(readRunValue(valueName, command) == ERROR_SUCCESS && command == installed);

    // The program moved: the same value now names the new place.
    const std::wstring moved = runKeyCommand(L"D:\\Apps\\Velmo 2\\velmo.exe");
    VELMO_CHECK(setRunValue(valueName, moved) == ERROR_SUCCESS);
    VELMO_CHECK(rawValue(raw) == REG_SZ);
    VELMO_CHECK_EQUAL(raw, L"\"D:\\Apps\\Velmo 2\\velmo.exe\"");
    VELMO_CHECK(readRunValue(valueName, command) == ERROR_SUCCESS && command == moved);

    VELMO_CHECK(removeRunValue(valueName) == ERROR_SUCCESS);
    VELMO_CHECK(rawValue(raw) == REG_NONE);
    VELMO_CHECK(readRunValue(valueName, command) == ERROR_SUCCESS && !command);
    VELMO_CHECK(removeRunValue(valueName) == ERROR_SUCCESS);
}

void aValueOfAnotherTypeIsReportedAndReplaced() {
    const DWORD number = 1;
    VELMO_CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, runKeyPath, valueName.c_str(), REG_DWORD,
                                &number, sizeof(number)) == ERROR_SUCCESS);
    std::optional<std::wstring> command;
    VELMO_CHECK(readRunValue(valueName, command) != ERROR_SUCCESS && !command);
    VELMO_CHECK(setRunValue(valueName, L"\"C:\\Velmo\\velmo.exe\"") == ERROR_SUCCESS);
    std::wstring raw;
    VELMO_CHECK(rawValue(raw) == REG_SZ);
    VELMO_CHECK(removeRunValue(valueName) == ERROR_SUCCESS);
}

}  // namespace

int main() {
    commandsReadBackAsWritten();
    onlyFullUsablePathsStartAtLogIn();
    valueIsWrittenReadRewrittenAndRemoved();
    aValueOfAnotherTypeIsReportedAndReplaced();
    return velmo::windows_test::finish("test_run_key");
}
