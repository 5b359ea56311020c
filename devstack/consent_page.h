// The HTML of the Google stand-in: the account chooser with approve and deny, and its error page.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmo::devstack {

struct ConsentAccount {
    QString name;
    QString nativeName;
    QString email;
    QString position;
    QString avatarUrl;  // empty: initials are shown
};

[[nodiscard]] QByteArray consentPage(const QString& requestId, const QString& decisionPath,
                                     const QString& redirectHost,
                                     const QList<ConsentAccount>& accounts);
[[nodiscard]] QByteArray errorPage(const QString& title, const QString& detail);

}  // namespace velmo::devstack
