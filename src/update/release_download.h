// One download of a release's installer into a new folder inside a per-user private one, checked
// before anyone may run it: the size the feed states, then the Ed25519 signature over the whole
// file. A download that fails, is cancelled or is destroyed before it is handed over leaves no
// file.
#pragma once

#include "core/platform/held_file.h"
#include "update/appcast/appcast.h"
#include "update/release_manifest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmo::update {

class ReleaseDownload final : public QObject {
    Q_OBJECT

public:
    enum class State { idle, downloading, verifying, ready, failed };
    Q_ENUM(State)

    enum class Failure {
        none,
        // The feed gives no size or no signature, or the program has no key to check it with.
        notSigned,
        // No answer, a refused connection, or an answer other than the file.
        unreachable,
        // The server asked for a Windows sign-in, which is never given.
        windowsSignIn,
        // The connection broke or went silent after the file had started to arrive.
        interrupted,
        // The file is not the size the feed states.
        wrongLength,
        // The file, or the release the feed announces, is not what the key signed.
        badSignature,
        // The feed announces a file larger than any installer of ours may be.
        tooLarge,
        // The disk has less free space than the file needs.
        noSpace,
        // The file could not be written (a full disk, a quota, a folder that cannot be made).
        notSaved,
        cancelled,
    };
    Q_ENUM(Failure)

    // Names of the folders a download makes; only these are ever cleared away.
    static constexpr auto folderPrefix = "velmo-update-";

    // No installer of ours comes near this; a larger stated length is a feed gone wrong.
    static constexpr qint64 maxLength = qint64(512) * 1024 * 1024;

    // Longest silence of the server before the download counts as broken.
    static constexpr std::chrono::seconds defaultIdleLimit{30};

    // `publicKey` holds the 32 key bytes; `folderRoot` is made private to this user (or refused)
    // and the download's own folder made in it. The
    // download may outlive `network` (its owner's window closing after the updater is gone): it
    // then ends as unreachable instead of touching a reply that went with the manager.
    ReleaseDownload(AppcastRelease release, QByteArray publicKey, QNetworkAccessManager& network,
                    QString folderRoot, QObject* parent = nullptr);
    ~ReleaseDownload() override;

    // Emits `finished` (possibly before it returns) when the download cannot even begin.
    void start();
    // Stops a download or a verified file that will not be used; `finished` reports the cancel.
    void cancel();
    // The verified installer, started as process `installerPid`, outlives this object. It stays
    // held until that installer has it open too, or `handOverLimit` has passed; then `handedOver`
    // is emitted, always later than this call, and this program may end.
    void handOver(qint64 installerPid);
    static constexpr std::chrono::milliseconds handOverLimit{10'000};
    // Just before the start: the held file is still the one at filePath() and still has the
    // signed digest. False with `error` set otherwise; the download then fails as badSignature.
    [[nodiscard]] bool recheck(QString* error);

    [[nodiscard]] const AppcastRelease& release() const { return _release; }
    [[nodiscard]] State state() const { return _state; }
    [[nodiscard]] Failure failure() const { return _failure; }
    [[nodiscard]] qint64 received() const { return _received; }
    [[nodiscard]] qint64 total() const { return _release.length; }
    // The verified installer while `state()` is ready; empty otherwise.
    [[nodiscard]] QString filePath() const;
    void setIdleLimit(std::chrono::milliseconds limit) { _silence.setInterval(limit); }
    // Tests: whether the installer of this process id has the file open yet, and how long to
    // wait for it.
    void setOpenedProbe(std::function<bool(qint64 pid)> probe) { _openedBy = std::move(probe); }
    void setHandOverLimit(std::chrono::milliseconds limit) { _handOverLimit = limit; }
    [[nodiscard]] bool isHeld() const { return _held.isOpen(); }
    // Tests: the free bytes where the file goes.
    void setFreeSpaceProbe(std::function<qint64(const QString&)> probe) {
        _freeSpace = std::move(probe);
    }

Q_SIGNALS:
    void progressed(qint64 received, qint64 total);
    // The download is ready or failed; see state() and failure().
    void finished();
    // The installer has its file: nothing is held any more.
    void handedOver();

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onSilence();
    void pollHandOver();
    void verify();
    void fail(Failure failure);
    void dropReply();
    void dropFile();

    AppcastRelease _release;
    QByteArray _publicKey;
    QPointer<QNetworkAccessManager> _network;
    QString _folderRoot;
    std::unique_ptr<QTemporaryDir> _folder;
    QFile _file;
    std::optional<ReleaseManifest> _manifest;
    QCryptographicHash _digest{QCryptographicHash::Sha256};
    // The verified file, open for reading only (Windows: no one else may write it either).
    core::HeldFile _held;
    std::function<qint64(const QString&)> _freeSpace;
    QPointer<QNetworkReply> _reply;
    QTimer _silence;
    std::function<bool(qint64)> _openedBy;
    QTimer _handOverPoll;
    qint64 _installerPid = 0;
    std::chrono::milliseconds _handOverLimit = handOverLimit;
    std::chrono::steady_clock::time_point _handOverDeadline;
    qint64 _received = 0;
    State _state = State::idle;
    Failure _failure = Failure::none;
};

}  // namespace velmo::update
