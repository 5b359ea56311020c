// The text shown in place of a value that is not known.
#pragma once

#include <QLabel>

namespace velmo::pages {

class UndefinedText final : public QLabel {
    Q_OBJECT

public:
    explicit UndefinedText(QWidget* parent = nullptr);
};

}  // namespace velmo::pages
