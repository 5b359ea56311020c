/*
 * Yields one text to identify the computer: the BIOS serial number when it is usable, else the
 * registry's MachineGuid. Both candidates are trimmed before the placeholder test, so padding
 * cannot hide a placeholder.
 */
#include "core/platform/windows/serial_number.h"

#include "core/platform/vendor_placeholders.h"
#include "core/platform/windows/wmi.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace velmo::core::windows_platform {

namespace {

std::wstring trimmed(const std::wstring& value) {
    const auto first = value.find_first_not_of(L" \t\r\n");
    // An empty or blank value ends here; otherwise substr would be given npos as its start and
    // throw.
    if (first == std::wstring::npos) {
        return {};
    }
    return value.substr(first, value.find_last_not_of(L" \t\r\n") - first + 1);
}

}  // namespace

std::optional<std::wstring> readMachineGuid() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // A GUID in braces-less text form is 36 characters; anything longer is not one.
    wchar_t buffer[64] = {};
    // Counted in bytes, not characters: 128 for these 64. RegGetValueW fails instead of cutting a
    // longer value short.
    DWORD bytes = sizeof(buffer);
    const LONG status =
        RegGetValueW(key, nullptr, L"MachineGuid", RRF_RT_REG_SZ, nullptr, buffer, &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring guid = trimmed(buffer);
    if (isVendorPlaceholder(guid)) {
        return std::nullopt;
    }
    return guid;
}

std::optional<std::wstring> readSerialNumber() {
    if (const auto bios = queryBiosSerialNumber()) {
        const std::wstring serial = trimmed(*bios);
        // Longer than any firmware writes: not a serial number.
        if (!isVendorPlaceholder(serial) && serial.size() <= 256) {
            return serial;
        }
    }
    return readMachineGuid();
}

}  // namespace velmo::core::windows_platform
