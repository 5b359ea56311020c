// Which TLS implementation makes the program's connections: platform_windows.cpp or
// platform_linux.cpp answers.
#pragma once

namespace velmo::core {

// Makes the platform's TLS the one of the whole program; call it before the first connection.
// Windows: Schannel, Windows' own TLS and certificate store, and never OpenSSL, which reads an
// openssl.cnf (and the libraries it names) from a folder another user of the computer may make.
// Linux: the system's OpenSSL, Qt's default. False when that TLS is not there.
[[nodiscard]] bool chooseTlsBackend();

}  // namespace velmo::core
