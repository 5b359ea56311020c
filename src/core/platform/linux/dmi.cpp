#include "core/platform/linux/dmi.h"

#include <algorithm>
#include <array>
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

std::string lower(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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

bool isPlaceholder(const std::string& value) {
    static const std::array<const char*, 12> placeholders{"to be filled by o.e.m.",
                                                          "not specified",
                                                          "default string",
                                                          "system serial number",
                                                          "none",
                                                          "n/a",
                                                          "not applicable",
                                                          "0",
                                                          "chassis serial number",
                                                          "system product name",
                                                          "00000000-0000-0000-0000-000000000000",
                                                          "ffffffff-ffff-ffff-ffff-ffffffffffff"};
    const auto text = lower(trim(value));
    return text.empty() ||
           std::find(placeholders.begin(), placeholders.end(), text) != placeholders.end();
}

std::optional<std::string> readDmiValue(const std::string& root, const std::string& name) {
    auto value = readFile(root + "/" + name);
    if (!value || isPlaceholder(*value)) {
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
    if (machineId && !isPlaceholder(*machineId)) {
        return machineId;
    }
    return std::nullopt;
}

}  // namespace velmo::core::linux_platform
