// Linux side of the fault servers' hard close.
#include "support/hard_close.h"

#include <sys/socket.h>

namespace velmo::test {

void setHardClose(qintptr descriptor) {
    const linger hard{1, 0};
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace velmo::test
