// The employee in the browser, approving at once: answers the sign-in request by sending the
// program's loopback listener a code with the request's state, without visiting the provider.
#pragma once

#include "core/platform/google_sign_in/google_desktop_sign_in.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace velmo::test {

class ApprovingBrowser final : public core::BrowserLauncher {
public:
    bool open(const QUrl& url) override {
        const QUrlQuery request(url);
        QUrl back(request.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("code"), QStringLiteral("approved"));
        answer.addQueryItem(QStringLiteral("state"),
                            request.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        back.setQuery(answer);
        network.get(QNetworkRequest(back))->setParent(&network);
        return true;
    }

    QNetworkAccessManager network;
};

}  // namespace velmo::test
