// A unique_ptr deleter for QObjects that may still be inside one of their own signals when the
// owner lets go (a network reply whose finished signal resumed the awaiting coroutine).
#pragma once

#include <QObject>

#include <memory>

namespace velmo::core {

struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) {
            object->deleteLater();
        }
    }
};

template <class T>
using LaterDeleted = std::unique_ptr<T, DeleteLater>;

}  // namespace velmo::core
