// Windows side of the fault servers' hard close.
#include "support/hard_close.h"

#include <winsock2.h>

namespace velmo::test {

void setHardClose(qintptr descriptor) {
    const linger hard{1, 0};
    ::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char*>(&hard), sizeof hard);
}

}  // namespace velmo::test
