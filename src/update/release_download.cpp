#include "update/release_download.h"

#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"
#include "core/network/network_access.h"
#include "core/platform/private_folder.h"
#include "update/release_signature.h"

#include <QDebug>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStorageInfo>

namespace velmo::update {

using namespace Qt::StringLiterals;

namespace {

// Enough to keep the network busy without holding much of the file in memory.
constexpr qint64 readBufferSize = 256 * 1024;
// Room left for the installer itself to unpack and for the rest of the system.
constexpr qint64 spareSpace = qint64(64) * 1024 * 1024;
// msiexec opens its package within a second or so of starting.
constexpr std::chrono::milliseconds handOverPollInterval{100};

qint64 freeSpace(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The address's last segment, reduced to characters that are safe in every file system; its
// ending is what decides how the installer runs.
QString safeFileName(const QUrl& url) {
    QString name;
    for (const QChar c : url.fileName()) {
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' || c == u'_') {
            name += c;
        }
    }
    while (name.startsWith(u'.')) {
        name.remove(0, 1);
    }
    return name.isEmpty() ? u"velmo-setup"_s : name.left(120);
}

// For the log: a download address may carry a signed query that works as a credential.
QString loggedAddress(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toDisplayString();
}

}  // namespace

ReleaseDownload::ReleaseDownload(AppcastRelease release, QByteArray publicKey,
                                 QNetworkAccessManager& network, QString folderRoot,
                                 QObject* parent)
    : QObject(parent),
      _release(std::move(release)),
      _publicKey(std::move(publicKey)),
      _network(&network),
      _folderRoot(std::move(folderRoot)),
      _freeSpace(freeSpace) {
    _silence.setSingleShot(true);
    _silence.setInterval(defaultIdleLimit);
    connect(&_silence, &QTimer::timeout, this, &ReleaseDownload::onSilence);
    _openedBy = [this](qint64 pid) { return _held.isOpenedBy(pid); };
    _handOverPoll.setInterval(handOverPollInterval);
    connect(&_handOverPoll, &QTimer::timeout, this, &ReleaseDownload::pollHandOver);
}

ReleaseDownload::~ReleaseDownload() {
    dropReply();
    dropFile();
}

QString ReleaseDownload::filePath() const {
    return _state == State::ready ? _file.fileName() : QString();
}

void ReleaseDownload::start() {
    if (_state != State::idle) {
        return;
    }
    _state = State::downloading;
    const auto signature = ReleaseSignature::decodeSignature(_release.edSignature);
    if (_release.length <= 0 || !signature ||
        _publicKey.size() != ReleaseSignature::publicKeySize) {
        qCWarning(lcUpdate).noquote()
            << "Update download: version" << core::logSafe(_release.displayVersion)
            << "has no size, no signature or no key to check it with";
        fail(Failure::notSigned);
        return;
    }
    QString error;
    _manifest =
        ReleaseManifest::verified(_release, _publicKey, core::currentOperatingSystem(), &error);
    if (!_manifest) {
        qCWarning(lcUpdate).noquote()
            << "Update download: version" << core::logSafe(_release.displayVersion)
            << "is refused:" << error;
        fail(_release.manifest.isEmpty() ? Failure::notSigned : Failure::badSignature);
        return;
    }
    if (_release.length > maxLength) {
        qCWarning(lcUpdate).noquote() << "Update download: the feed states" << _release.length
                                      << "bytes, more than any installer may be";
        fail(Failure::tooLarge);
        return;
    }
    if (!core::PrivateFolder::ensure(_folderRoot, &error)) {
        qCWarning(lcUpdate).noquote()
            << "Update download: the download folder" << _folderRoot << "is not private:" << error;
        fail(Failure::notSaved);
        return;
    }
    if (const qint64 free = _freeSpace(_folderRoot); free >= 0 && free < total() + spareSpace) {
        qCWarning(lcUpdate).noquote()
            << "Update download:" << free << "bytes free, the installer needs" << total();
        fail(Failure::noSpace);
        return;
    }
    _folder = std::make_unique<QTemporaryDir>(_folderRoot + u'/' + QLatin1StringView(folderPrefix) +
                                              u"XXXXXX"_s);
    if (!_folder->isValid()) {
        qCWarning(lcUpdate).noquote()
            << "Update download: no folder for the installer:" << _folder->errorString();
        fail(Failure::notSaved);
        return;
    }
    _file.setFileName(_folder->filePath(safeFileName(_release.downloadUrl)));
    // Unbuffered: a full disk shows on the write that meets it, not at some later flush.
    if (!_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        qCWarning(lcUpdate).noquote()
            << "Update download: the installer cannot be saved:" << _file.errorString();
        fail(Failure::notSaved);
        return;
    }

    if (!_network) {
        fail(Failure::unreachable);
        return;
    }
    QNetworkRequest request(_release.downloadUrl);
    // Never from https to plain http, whatever the server says.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    _reply = _network->get(request);
    _reply->setReadBufferSize(readBufferSize);
    connect(_reply, &QNetworkReply::metaDataChanged, this, &ReleaseDownload::onMetaData);
    connect(_reply, &QNetworkReply::readyRead, this, &ReleaseDownload::onReadyRead);
    connect(_reply, &QNetworkReply::finished, this, &ReleaseDownload::onFinished);
    _silence.start();
    Q_EMIT progressed(0, total());
}

void ReleaseDownload::cancel() {
    if (_state == State::downloading || _state == State::ready) {
        fail(Failure::cancelled);
    }
}

void ReleaseDownload::handOver(qint64 installerPid) {
    if (_state != State::ready || !_folder) {
        // Nothing held to hand over: whoever waits for it is told all the same, never left waiting.
        QTimer::singleShot(0, this, [this] { Q_EMIT handedOver(); });
        return;
    }
    _folder->setAutoRemove(false);
    _installerPid = installerPid;
    _handOverDeadline = std::chrono::steady_clock::now() + _handOverLimit;
    _handOverPoll.start();
}

void ReleaseDownload::pollHandOver() {
    const bool opened = _openedBy(_installerPid);
    if (!opened && std::chrono::steady_clock::now() < _handOverDeadline) {
        return;
    }
    if (!opened) {
        qCWarning(lcUpdate).noquote() << "Update: the installer had not opened its file after"
                                      << _handOverLimit.count() << "ms; it is let go all the same";
    }
    _handOverPoll.stop();
    _held.close();
    Q_EMIT handedOver();
}

void ReleaseDownload::onMetaData() {
    _silence.start();
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200) {
        return;  // a redirect on its way, or an error page that `finished` reports
    }
    const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
    if (status == 200 && length.isValid() && length.toLongLong() != total()) {
        qCWarning(lcUpdate).noquote() << "Update download: the server's file is"
                                      << length.toLongLong() << "bytes, the feed says" << total();
        fail(Failure::wrongLength);
    }
}

void ReleaseDownload::onReadyRead() {
    _silence.start();
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        // An error page is never read, however long the server goes on with it.
        const bool signIn = core::askedForWindowsSignIn(*_reply);
        qCWarning(lcUpdate).noquote()
            << "Update download from" << loggedAddress(_release.downloadUrl) << "failed:" << status
            << (signIn ? core::replyErrorText(*_reply) : QString());
        fail(signIn ? Failure::windowsSignIn : Failure::unreachable);
        return;
    }
    if (status != 200) {
        _reply->readAll();  // the body of a redirect Qt is following
        return;
    }
    while (_reply && _reply->bytesAvailable() > 0) {
        const QByteArray chunk = _reply->read(readBufferSize);
        if (_received + chunk.size() > total()) {
            qCWarning(lcUpdate).noquote() << "Update download: more bytes than the feed states";
            fail(Failure::wrongLength);
            return;
        }
        _digest.addData(chunk);
        if (_file.write(chunk) != chunk.size()) {
            qCWarning(lcUpdate).noquote()
                << "Update download: the installer cannot be saved:" << _file.errorString();
            fail(Failure::notSaved);
            return;
        }
        _received += chunk.size();
    }
    Q_EMIT progressed(_received, total());
}

void ReleaseDownload::onSilence() {
    qCWarning(lcUpdate).noquote() << "Update download: the server went silent";
    fail(_received > 0 ? Failure::interrupted : Failure::unreachable);
}

void ReleaseDownload::onFinished() {
    if (_state != State::downloading || !_reply) {
        return;
    }
    onReadyRead();
    if (_state != State::downloading) {
        return;
    }
    _silence.stop();
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = _reply->error();
    if (error != QNetworkReply::NoError || status != 200) {
        // The address is public; the answer's body is never logged.
        qCWarning(lcUpdate).noquote()
            << "Update download from" << loggedAddress(_release.downloadUrl) << "failed:" << status
            << core::logSafe(core::replyErrorText(*_reply));
        const bool broken = _received > 0 && status == 200;
        fail(core::askedForWindowsSignIn(*_reply) ? Failure::windowsSignIn
             : broken                             ? Failure::interrupted
                                                  : Failure::unreachable);
        return;
    }
    dropReply();
    if (_received != total()) {
        qCWarning(lcUpdate).noquote() << "Update download: the connection ended after" << _received
                                      << "of" << total() << "bytes";
        fail(Failure::interrupted);
        return;
    }
    verify();
}

void ReleaseDownload::verify() {
    _state = State::verifying;
    _file.close();
    const QByteArray written = _digest.result();
    // What is held must be what arrived.
    bool valid =
        written == _manifest->sha256 && _held.open(_file.fileName()) && _held.sha256() == written;
    if (valid) {
        QFile file(_file.fileName());
        valid = false;
        // Ed25519 signs the whole message at once; mapping the file keeps it off the heap.
        if (file.open(QIODevice::ReadOnly)) {
            if (uchar* bytes = file.map(0, file.size())) {
                valid = ReleaseSignature::verify(
                    _publicKey, *ReleaseSignature::decodeSignature(_release.edSignature),
                    QByteArrayView(reinterpret_cast<const char*>(bytes), file.size()));
                file.unmap(bytes);
            }
        }
    }
    if (!valid) {
        qCWarning(lcUpdate).noquote()
            << "Update download: the installer does not match its signature;"
            << "it was deleted";
        fail(Failure::badSignature);
        return;
    }
    _state = State::ready;
    Q_EMIT finished();
}

bool ReleaseDownload::recheck(QString* error) {
    if (_state != State::ready) {
        *error = u"the installer has not been verified"_s;
        return false;
    }
    // The name must still lead to the file that was checked, and it must hold the same bytes.
    if (_held.sha256() != _manifest->sha256 || !_held.isNamedBy(_file.fileName())) {
        *error = u"the installer changed after it was checked"_s;
        qCWarning(lcUpdate).noquote()
            << "Update download: the installer changed after it was checked;"
            << "it was deleted";
        fail(Failure::badSignature);
        return false;
    }
    return true;
}

void ReleaseDownload::fail(Failure failure) {
    _silence.stop();
    dropReply();
    dropFile();
    _received = 0;
    _digest.reset();
    _state = State::failed;
    _failure = failure;
    Q_EMIT finished();
}

void ReleaseDownload::dropReply() {
    if (!_reply) {
        return;
    }
    _reply->disconnect(this);
    _reply->abort();
    // Later: this may run inside one of the reply's own signals.
    _reply->deleteLater();
    _reply = nullptr;
}

void ReleaseDownload::dropFile() {
    if (_file.isOpen()) {
        _file.close();
    }
    if (_folder && !_folder->autoRemove()) {
        return;  // handed over: held open while this program runs, against changes
    }
    _held.close();
    if (_folder && _folder->autoRemove()) {
        _folder.reset();  // the folder and the file in it
    }
}

}  // namespace velmo::update
