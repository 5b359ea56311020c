// The user's avatar with name and, when known, position beside it.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace velmo::ui_kit {

class AppNetworkImageWidget;
class ElidedLabel;

struct User {
    QString name;
    std::optional<QString> position;
    std::optional<QString> avatarUrl;

    bool operator==(const User&) const = default;
};

class UserInfo final : public QWidget {
    Q_OBJECT

public:
    static constexpr int textWidth = 200;

    explicit UserInfo(const User& user, QWidget* parent = nullptr);

    [[nodiscard]] ElidedLabel* nameLabel() const { return _name; }
    [[nodiscard]] ElidedLabel* positionLabel() const { return _position; }

private:
    AppNetworkImageWidget* _avatar;
    ElidedLabel* _name;
    ElidedLabel* _position = nullptr;
};

}  // namespace velmo::ui_kit
