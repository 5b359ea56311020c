// Precompiled for every library of the program: the Qt, QCoro and standard headers that nearly
// every source file reads, each only where the target links the module that provides it.
#pragma once

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#if __has_include(<QCoroTask>)
#include <QCoroSignal>
#include <QCoroTask>
#endif

#ifdef QT_NETWORK_LIB
#include <QNetworkAccessManager>
#include <QNetworkReply>
#if __has_include(<QCoroNetworkReply>)
#include <QCoroNetworkReply>
#endif
#endif

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>
#endif
