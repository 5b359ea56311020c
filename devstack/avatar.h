// Profile pictures the backend serves for the seeded employees: a head-and-shoulders figure on a
// colour of the employee's own, drawn once and cached.
#pragma once

#include <QByteArray>

namespace velmo::devstack {

// PNG bytes of the picture, size × size pixels.
[[nodiscard]] QByteArray avatarPng(qint64 employeeId, int size);

}  // namespace velmo::devstack
