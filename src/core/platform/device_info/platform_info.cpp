#include "core/platform/device_info/platform_info.h"

#include "core/async/background.h"

#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

std::function<std::unique_ptr<BasePlatformInfo>()>& platformInfoFactory() {
    static std::function<std::unique_ptr<BasePlatformInfo>()> factory;
    return factory;
}

}  // namespace

QCoro::Task<QVariantMap> MethodChannelPlatformInfo::getDeviceInfo() {
    try {
        // Reading the firmware can block (WMI), so the native side answers off this thread.
        auto read = runInBackground(&native::readSerialNumber);
        const auto serial = co_await std::move(read);
        QVariantMap answer;
        if (serial) {
            answer.insert(u"serialNumber"_s, *serial);
        }
        co_return answer;
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Failed to get device info: ") + error.what());
    }
}

WindowsPlatformInfo WindowsPlatformInfo::fromJson(const QVariantMap& map) {
    const auto value = map.value(u"serialNumber"_s);
    if (value.isNull() || !value.isValid() || value.typeId() != QMetaType::QString) {
        return {std::nullopt};
    }
    return {value.toString()};
}

QCoro::Task<WindowsPlatformInfo> PlatformInfoService::windowsPlatformInfo() {
    auto& factory = platformInfoFactory();
    std::unique_ptr<BasePlatformInfo> platform =
        factory ? factory() : std::make_unique<MethodChannelPlatformInfo>();
    const auto answer = co_await platform->getDeviceInfo();
    co_return WindowsPlatformInfo::fromJson(answer);
}

void PlatformInfoService::setPlatformInfoFactory(
    std::function<std::unique_ptr<BasePlatformInfo>()> factory) {
    platformInfoFactory() = std::move(factory);
}

}  // namespace velmo::core
