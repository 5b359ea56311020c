#include "core/platform/device_info/device_info_service.h"

#include "core/exception/app_exception.h"
#include "core/platform/device_info/platform_info.h"

#include "core/async/background.h"

#include <optional>

namespace velmo::core {

namespace {

struct State {
    std::shared_ptr<HardwareInfoSource> source;
    std::optional<HardwareInfo> gathered;
};

State& state() {
    static State value;
    return value;
}

}  // namespace

QCoro::Task<void> DeviceInfoService::init() {
    std::shared_ptr<HardwareInfoSource> source = state().source;
    if (!source) {
        source = makePlatformHardwareInfoSource();
    }
    // Named first: g++ 12 destroys a lambda temporary inside a co_await expression twice.
    auto gather = runInBackground([source] { return source->query(); });
    state().gathered = co_await std::move(gather);
}

QCoro::Task<DeviceInfo> DeviceInfoService::getDeviceInfo() {
    try {
        // Named first: g++ 12 destroys temporaries inside a co_await expression twice.
        PlatformInfoService service;
        auto read = service.windowsPlatformInfo();
        const auto platform = co_await std::move(read);
        if (!platform.serialNumber) {
            throw SerialNumberExtractionException();
        }
        const HardwareInfo hardware = state().gathered.value_or(HardwareInfo{});
        co_return DeviceInfo{*platform.serialNumber, hardware.productUuid.value_or(QString()),
                             hardware.productName.value_or(QString()),
                             hardware.computerName.value_or(QString()), currentOperatingSystem()};
    } catch (const std::exception& error) {
        throw AppException(QString::fromUtf8(error.what()));
    }
}

void DeviceInfoService::setHardwareInfoSource(std::shared_ptr<HardwareInfoSource> source) {
    state().source = std::move(source);
}

void DeviceInfoService::reset() {
    state() = State{};
}

}  // namespace velmo::core
