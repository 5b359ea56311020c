// The texts that firmware vendors leave in identity fields they never filled in. Plain C++, shared
// by the Linux DMI reader and the Windows management queries.
#pragma once

#include <string>

namespace velmo::core {

// True for an empty text and for the known placeholders ("To be filled by O.E.M.", "Default
// string", "0", an all-zero UUID ...), compared without case and surrounding white space.
[[nodiscard]] bool isVendorPlaceholder(const std::string& value);
// The same for a UTF-16 text from a Windows interface; only ASCII texts can be placeholders.
[[nodiscard]] bool isVendorPlaceholder(const std::wstring& value);

}  // namespace velmo::core
