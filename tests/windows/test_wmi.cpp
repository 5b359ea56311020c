// This computer's identity as Windows answers it (here Wine, whose WMI reports the host's UUID,
// the product name "Wine" and the BIOS serial "0"): the management queries, the serial number with
// its fallback for placeholder serials, and the same answers from a thread whose COM apartment
// was set up by someone else.
#include "core/platform/vendor_placeholders.h"
#include "core/platform/windows/serial_number.h"
#include "core/platform/windows/wmi.h"

#include "check.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <objbase.h>

#include <cwctype>

using namespace velmo::core;
using namespace velmo::core::windows_platform;

namespace {

void print(const char* name, const std::optional<std::wstring>& value) {
    std::printf("  %-22s %s\n", name,
                value ? ("\"" + velmo::windows_test::printable(*value) + "\"").c_str() : "(none)");
}

bool isUuid(const std::wstring& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != L'-' : !std::iswxdigit(text[i])) {
            return false;
        }
    }
    return true;
}

std::wstring upper(std::wstring text) {
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

std::wstring computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring();
}

std::wstring machineGuidFromRegistry() {
    wchar_t buffer[64] = {};
    DWORD bytes = sizeof(buffer);
    const LONG status =
        RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer, &bytes);
    return status == ERROR_SUCCESS ? buffer : L"";
}

void hardwareValuesAreWhatWindowsAnswers(const WmiHardware& hardware) {
    // The computer name is the one value every Windows answers; the others may be missing.
    VELMO_CHECK(hardware.computerName.has_value());
    if (hardware.computerName) {
        VELMO_CHECK_EQUAL(upper(*hardware.computerName), upper(computerName()));
    }
    if (hardware.productUuid) {
        VELMO_CHECK(isUuid(*hardware.productUuid));
        VELMO_CHECK(!isVendorPlaceholder(*hardware.productUuid));
    }
    if (hardware.productName) {
        VELMO_CHECK(!isVendorPlaceholder(*hardware.productName));
    }
}

void serialNumberFallsBackFromPlaceholders() {
    const auto bios = queryBiosSerialNumber();
    const auto serial = readSerialNumber();
    print("Win32_BIOS.SerialNumber", bios);
    print("serial number", serial);
    VELMO_CHECK(serial && !serial->empty());
    if (!serial) {
        return;
    }
    if (bios && !isVendorPlaceholder(*bios)) {
        VELMO_CHECK_EQUAL(*serial, *bios);
    } else {
        // Under Wine the firmware says "0", which would give every computer the same serial.
        VELMO_CHECK_EQUAL(*serial, machineGuidFromRegistry());
        VELMO_CHECK(isUuid(*serial));
    }
}

struct ThreadQuery {
    HRESULT apartment = E_FAIL;
    WmiHardware hardware;
};

DWORD WINAPI queryInSingleThreadedApartment(void* parameter) {
    auto* query = static_cast<ThreadQuery*>(parameter);
    // As a GUI thread's COM is set up: the query cannot change the apartment and must not leave it.
    query->apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    query->hardware = queryHardware();
    if (SUCCEEDED(query->apartment)) {
        // Still ours to leave: a second initialisation in the same mode succeeds with S_FALSE.
        const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        VELMO_CHECK(again == S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }
    return 0;
}

void answersDoNotDependOnTheThreadsApartment(const WmiHardware& first) {
    ThreadQuery query;
    HANDLE thread = CreateThread(nullptr, 0, queryInSingleThreadedApartment, &query, 0, nullptr);
    VELMO_CHECK(thread != nullptr);
    if (thread == nullptr) {
        return;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    VELMO_CHECK(SUCCEEDED(query.apartment));
    VELMO_CHECK(query.hardware.computerName == first.computerName);
    VELMO_CHECK(query.hardware.productUuid == first.productUuid);
    VELMO_CHECK(query.hardware.productName == first.productName);
}

}  // namespace

int main() {
    const WmiHardware hardware = queryHardware();
    std::printf("What WMI answers here:\n");
    print("product UUID", hardware.productUuid);
    print("product name", hardware.productName);
    print("computer name", hardware.computerName);
    hardwareValuesAreWhatWindowsAnswers(hardware);
    // COM set up and torn down by each query: a second one answers the same.
    const WmiHardware again = queryHardware();
    VELMO_CHECK(again.computerName == hardware.computerName &&
                again.productUuid == hardware.productUuid);
    serialNumberFallsBackFromPlaceholders();
    answersDoNotDependOnTheThreadsApartment(hardware);
    return velmo::windows_test::finish("test_wmi");
}
