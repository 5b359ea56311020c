/*
 * Asks WMI for the machine's product, name and BIOS details and hands them back as optional
 * strings. Each public query runs inside withServices, which joins COM, connects to ROOT\CIMV2 and
 * lends the connection to a callback for the length of that call. The callback reads the first row
 * through queryFirstRow and copies the texts out, so no COM pointer outlives the session. A
 * failure along the way leaves the values concerned empty; no error is reported.
 */
#include "core/platform/windows/wmi.h"

#include "core/platform/vendor_placeholders.h"

#define WIN32_LEAN_AND_MEAN
#include <comdef.h>
#include <wbemidl.h>
#include <windows.h>

#include <vector>

namespace velmo::core::windows_platform {

namespace {

// Releases a COM interface pointer when it goes out of scope.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (_ptr) {
            _ptr->Release();
        }
    }
    // The callee stores an owned reference here and nothing held before is released, so pass it
    // once, on an empty pointer.
    T** out() { return &_ptr; }
    T* operator->() const { return _ptr; }
    explicit operator bool() const { return _ptr != nullptr; }
    T* get() const { return _ptr; }

private:
    T* _ptr = nullptr;
};

class ComSession {
public:
    ComSession() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_FALSE, meaning COM was already joined on this thread, counts as success too and needs
        // its own CoUninitialize.
        _initialized = SUCCEEDED(result);
        // A thread that already joined a single-threaded apartment keeps it; the calls below work
        // there too, and the apartment is not ours to leave.
        _usable = _initialized || result == RPC_E_CHANGED_MODE;
        if (_usable) {
            // Fails harmlessly when the process already set its security.
            CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        }
    }
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;
    ~ComSession() {
        if (_initialized) {
            CoUninitialize();
        }
    }
    [[nodiscard]] bool ok() const { return _usable; }

private:
    bool _initialized = false;
    bool _usable = false;
};

// The first row's text properties of a WQL query, in the order asked.
std::vector<std::optional<std::wstring>> queryFirstRow(IWbemServices* services,
                                                       const wchar_t* query,
                                                       const std::vector<const wchar_t*>& names) {
    // One slot per name from the start, so callers may index the result even when the query fails
    // or finds no row.
    std::vector<std::optional<std::wstring>> values(names.size());
    ComPtr<IEnumWbemClassObject> rows;
    // With these flags ExecQuery returns before the rows are ready, so the waiting, and the time
    // limit, fall on Next.
    if (FAILED(services->ExecQuery(_bstr_t(L"WQL"), _bstr_t(query),
                                   WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                   rows.out()))) {
        return values;
    }
    ComPtr<IWbemClassObject> row;
    ULONG returned = 0;
    // WBEM_S_TIMEDOUT is a success code with no row.
    if (FAILED(rows->Next(static_cast<long>(wmiAnswerTimeoutMs), 1, row.out(), &returned)) ||
        returned == 0) {
        return values;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(row->Get(names[i], 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
            value.bstrVal != nullptr && SysStringLen(value.bstrVal) > 0) {
            values[i] = std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
        }
        // Frees the string that Get allocated; its text was copied out above.
        VariantClear(&value);
    }
    return values;
}

// Calls `use` once with a connected service, or not at all when a step fails, so the caller's
// result must start out empty. The pointer is only borrowed and must not be kept.
template <class Use>
void withServices(Use use) {
    // Declared first so that it is destroyed last: both interface pointers must be released before
    // CoUninitialize.
    ComSession com;
    if (!com.ok()) {
        return;
    }
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(locator.out())))) {
        return;
    }
    ComPtr<IWbemServices> services;
    // Bounded as well: without the flag a connection to a stuck service waits for ever.
    if (FAILED(locator->ConnectServer(_bstr_t(L"ROOT\\CIMV2"), nullptr, nullptr, nullptr,
                                      WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr,
                                      services.out()))) {
        return;
    }
    // Sets how calls on this proxy authenticate, so it has to come before `use` sends its queries.
    CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                      RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    use(services.get());
}

std::optional<std::wstring> withoutPlaceholder(std::optional<std::wstring> value) {
    if (value && isVendorPlaceholder(*value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

WmiHardware queryHardware() {
    WmiHardware hardware;
    withServices([&hardware](IWbemServices* services) {
        auto product = queryFirstRow(
            services, L"SELECT UUID, Name FROM Win32_ComputerSystemProduct", {L"UUID", L"Name"});
        hardware.productUuid = withoutPlaceholder(product[0]);
        hardware.productName = withoutPlaceholder(product[1]);
        auto system =
            queryFirstRow(services, L"SELECT CSName FROM Win32_OperatingSystem", {L"CSName"});
        hardware.computerName = system[0];
    });
    return hardware;
}

std::optional<std::wstring> queryBiosSerialNumber() {
    std::optional<std::wstring> serial;
    withServices([&serial](IWbemServices* services) {
        serial =
            queryFirstRow(services, L"SELECT SerialNumber FROM Win32_BIOS", {L"SerialNumber"})[0];
    });
    return serial;
}

}  // namespace velmo::core::windows_platform
