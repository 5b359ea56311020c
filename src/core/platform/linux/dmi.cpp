#include "core/platform/linux/dmi.h"

#include "core/platform/vendor_placeholders.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace velmo::core::linux_platform {

namespace {

std::string trim(std::string value) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    value.erase(value.begin(), std::find_if(value.begin(), value.end(), notSpace));
    value.erase(std::find_if(value.rbegin(), value.rend(), notSpace).base(), value.end());
    return value;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (!file.good() && !file.eof()) {
        return std::nullopt;
    }
    auto value = trim(contents.str());
    if (value.empty() || value.size() > 256) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::string> readDmiValue(const std::string& root, const std::string& name) {
    auto value = readFile(root + "/" + name);
    if (!value || isVendorPlaceholder(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> readSerialNumber(const std::string& root,
                                            const std::string& machineIdPath) {
    for (const char* name : {"product_serial", "board_serial"}) {
        if (auto serial = readDmiValue(root, name)) {
            return serial;
        }
    }
    auto machineId = readFile(machineIdPath);
    if (machineId && !isVendorPlaceholder(*machineId)) {
        return machineId;
    }
    return std::nullopt;
}

}  // namespace velmo::core::linux_platform
