#include "data/preferences/secure_store.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>

namespace velmo::data {

namespace {

// Starts the job and waits for its end, also when it finishes inside start().
QCoro::Task<void> runJob(QKeychain::Job& job) {
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished) {
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
}

// The job's error text names the store's problem, never the secret.
[[noreturn]] void fail(const QKeychain::Job& job, const char* what) {
    throw SecureStoreError(std::string("Credential store: ") + what +
                           " failed: " + job.errorString().toStdString());
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::ReadPasswordJob> owned(job);
    co_await runJob(*job);
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        fail(*job, "read");
    }
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::WritePasswordJob> owned(job);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError) {
        fail(*job, "write");
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::DeletePasswordJob> owned(job);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail(*job, "delete");
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    const auto found = _entries.constFind(key);
    co_return found == _entries.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value) {
    _entries.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    _entries.remove(key);
    co_return;
}

}  // namespace velmo::data
