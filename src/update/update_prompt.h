// What the updater shows when it finds a newer release; the window itself lives in the UI layers.
#pragma once

#include "update/appcast/appcast.h"

#include <QString>

#include <memory>

class QObject;

namespace velmo::update {

class ReleaseDownload;

// What the window drives once the employee agrees: fetch and check the installer, then run it.
class UpdateInstallation {
public:
    virtual ~UpdateInstallation() = default;
    // A download of `release`'s installer, owned by `parent`, not started yet.
    [[nodiscard]] virtual ReleaseDownload* download(const AppcastRelease& release,
                                                    QObject* parent) = 0;
    // Starts the verified installer of `download` on its own. False with `error` set (a short
    // English text for the log) when it could not be started.
    [[nodiscard]] virtual bool install(ReleaseDownload& download, QString* error) = 0;
};

struct UpdateOffer {
    AppcastRelease release;
    QString currentVersion;
    std::shared_ptr<UpdateInstallation> installation;
};

class UpdatePrompt {
public:
    virtual ~UpdatePrompt() = default;
    // Offers the release to the employee without blocking the caller.
    virtual void showUpdate(const UpdateOffer& offer) = 0;
};

}  // namespace velmo::update
