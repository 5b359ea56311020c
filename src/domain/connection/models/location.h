// Where the device's public address is, as the backend reports it.
#pragma once

#include <QString>

#include <optional>

namespace velmo::domain {

struct Location {
    std::optional<QString> city;
    std::optional<QString> country;
    // ISO country code; picks the flag.
    std::optional<QString> countryCode;

    bool operator==(const Location&) const = default;

    // Neither a city nor a country is known.
    [[nodiscard]] bool isUndefined() const;
};

}  // namespace velmo::domain
