// The card with the device's public IP address and its location, as the backend reported them;
// a caption under them says when they are not current ("Last known, 14:05").
#pragma once

#include "domain/connection/models/connection_data.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace velmo::pages {

class ConnectionDataRow;

class ConnectionDataWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxCardWidth = 350;

    explicit ConnectionDataWidget(QWidget* parent = nullptr);
    void render(const std::optional<domain::ConnectionData>& data,
                const std::optional<QString>& caption = std::nullopt);

    // "City, Country", either alone, or none when neither is known.
    [[nodiscard]] static std::optional<QString> locationText(const domain::Location& location);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConnectionDataRow* _ipRow;
    ConnectionDataRow* _locationRow;
    QLabel* _caption;
};

}  // namespace velmo::pages
