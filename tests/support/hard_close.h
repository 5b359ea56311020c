// Makes closing a connected socket send a TCP reset instead of an orderly shutdown.
#pragma once

#include <QtGlobal>

namespace velmo::test {

void setHardClose(qintptr descriptor);

}  // namespace velmo::test
