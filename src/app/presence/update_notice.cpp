#include "app/presence/update_notice.h"

#include <QRegularExpression>

namespace velmo::app {

QString noticeVersion(const update::AppcastRelease& release) {
    QString version = release.displayVersion.isEmpty() ? release.version : release.displayVersion;
    static const QRegularExpression notAVersionCharacter(QStringLiteral("[^0-9A-Za-z._+ -]"));
    version.remove(notAVersionCharacter);
    return version;
}

}  // namespace velmo::app
