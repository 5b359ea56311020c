/*
 * Builds the TLS identity of a local test server with OpenSSL and hands it to Qt as a
 * QSslConfiguration. makeTlsIdentity() loads the certificate authority from the data folder or
 * creates it, then makes a new server key and certificate on each call. The requested kind decides
 * who signs, which names are listed and when the validity ends. Certificates are built in a fixed
 * order: fields, extensions, signature. A failed step throws std::runtime_error, and the smart
 * pointers release the OpenSSL objects on the way out.
 */
#include "tls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// Turns an OpenSSL free function into a stateless deleter type. unique_ptr does not call it for a
// null pointer, so a failed allocation can be wrapped first and checked afterwards.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* pointer) const {
        Free(pointer);
    }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("TLS set-up: ") + what);
}

void check(bool ok, const char* what) {
    if (!ok) {
        fail(what);
    }
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "cannot make a key");
    return key;
}

// The context tells OpenSSL where computed values come from: "hash" uses the subject's public key,
// "keyid" the issuer's key identifier. Both must therefore be in place before the call.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "cannot make a certificate extension");
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext() stores a copy, so the local extension is freed in either case, and before
    // check() can throw.
    X509_EXTENSION_free(extension);
    check(added, "cannot add a certificate extension");
}

// An unsigned certificate for `key`, named `commonName`, valid from `notBefore` to `notAfter`
// seconds from now, issued by `issuer` (by itself when null). The caller adds its extensions,
// then signs.
Certificate newCertificate(EVP_PKEY* key, const char* commonName, long notBefore, long notAfter,
                           X509* issuer) {
    Certificate certificate(X509_new());
    // X.509 versions count from zero: 2 means version 3, which extensions require.
    check(certificate && X509_set_version(certificate.get(), 2) == 1, "cannot make a certificate");
    std::unique_ptr<BIGNUM, Deleter<BN_free>> serial(BN_new());
    // At most 63 random bits keep the serial within eight bytes with the sign bit clear.
    // BN_to_ASN1_INTEGER() writes straight into the certificate's own serial field.
    check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())),
          "cannot make a serial number");
    check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), notBefore) &&
              X509_gmtime_adj(X509_getm_notAfter(certificate.get()), notAfter),
          "cannot set the validity");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("velmo-devstack"), -1,
                                     -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                         0) == 1,
          "cannot name the certificate");
    // A self-issued certificate copies its own subject as issuer, so the subject name has to be
    // filled in before this point. The public key likewise has to be set before the key identifier
    // is hashed from it.
    X509* signer = issuer ? issuer : certificate.get();
    check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) == 1 &&
              X509_set_pubkey(certificate.get(), key) == 1,
          "cannot set the issuer");
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    return certificate;
}

// Has to come last, since the signature covers the extensions and a later change would invalidate
// it. X509_sign() returns the signature's size, or 0 on failure, hence the test for more than
// zero.
void sign(X509* certificate, EVP_PKEY* key) {
    check(X509_sign(certificate, key, EVP_sha256()) > 0, "cannot sign a certificate");
}

QByteArray pem(X509* certificate) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "cannot write a certificate");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data still belongs to the BIO, so it is copied into the QByteArray before the BIO is
    // freed on return.
    return QByteArray(data, size);
}

QByteArray pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // The null cipher leaves the key unencrypted in the PEM text, so writeFile() gets it with
    // secret set.
    check(
        bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "cannot write a key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail("cannot read the test authority");
    }
    return file.readAll();
}

// Replaces the file; a key is narrowed to its owner before its first byte is written.
void writeFile(const QString& path, const QByteArray& content, bool secret) {
    // NewOnly makes open() fail if the old file is still there, so a failed removal surfaces
    // below. flush() is checked as well because write() may only have filled the buffer.
    QFile::remove(path);
    QFile file(path);
    const auto mode = secret ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(mode) ||
        file.write(content) != content.size() || !file.flush()) {
        fail("cannot write into the data folder");
    }
}

struct Authority {
    Key key;
    Certificate certificate;
};

// Reusing the stored pair lets a client that trusts ca.pem keep working across runs. Both files
// must exist; with only one present, a new pair replaces it. Files that exist but cannot be parsed
// cause an exception and are not regenerated.
Authority loadOrCreateAuthority(const QDir& dir) {
    const QString keyPath = dir.filePath(u"ca.key"_s);
    const QString certificatePath = dir.filePath(u"ca.pem"_s);
    if (QFile::exists(keyPath) && QFile::exists(certificatePath)) {
        const QByteArray keyPem = readFile(keyPath);
        const QByteArray certificatePem = readFile(certificatePath);
        // The memory BIOs read from the byte arrays without copying, so the arrays must outlive
        // them.
        Bio keyBio(BIO_new_mem_buf(keyPem.constData(), static_cast<int>(keyPem.size())));
        Bio certificateBio(
            BIO_new_mem_buf(certificatePem.constData(), static_cast<int>(certificatePem.size())));
        Authority authority{
            Key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr)),
            Certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr))};
        check(authority.key && authority.certificate, "the test authority's files are damaged");
        return authority;
    }
    Authority authority{newKey(), nullptr};
    authority.certificate = newCertificate(authority.key.get(), "velmo-devstack test CA", -kHour,
                                           10 * 365 * kDay, nullptr);
    // A path length of 0 lets this authority sign server certificates but no further authorities
    // below it.
    addExtension(authority.certificate.get(), authority.certificate.get(), NID_basic_constraints,
                 "critical,CA:TRUE,pathlen:0");
    addExtension(authority.certificate.get(), authority.certificate.get(), NID_key_usage,
                 "critical,keyCertSign,cRLSign");
    sign(authority.certificate.get(), authority.key.get());
    writeFile(keyPath, pem(authority.key.get()), true);
    writeFile(certificatePath, pem(authority.certificate.get()), false);
    return authority;
}

}  // namespace

std::optional<CertificateKind> certificateKindFromName(const QString& name) {
    if (name == u"valid"_s) {
        return CertificateKind::valid;
    }
    if (name == u"self-signed"_s) {
        return CertificateKind::selfSigned;
    }
    if (name == u"wrong-host"_s) {
        return CertificateKind::wrongHost;
    }
    if (name == u"expired"_s) {
        return CertificateKind::expired;
    }
    return std::nullopt;
}

TlsIdentity makeTlsIdentity(const QString& dataDir, CertificateKind kind) {
    QDir dir(dataDir);
    if (!dir.mkpath(u"tls"_s) || !dir.cd(u"tls"_s)) {
        fail("cannot create the tls folder");
    }
    const Authority authority = loadOrCreateAuthority(dir);

    const Key key = newKey();
    const bool expired = kind == CertificateKind::expired;
    const bool selfSigned = kind == CertificateKind::selfSigned;
    // A self-signed certificate is signed with its own key, so it does not chain to the authority.
    // The authority is loaded even then, because the returned path names its ca.pem.
    X509* issuer = selfSigned ? nullptr : authority.certificate.get();
    EVP_PKEY* issuerKey = selfSigned ? key.get() : authority.key.get();
    // Offsets are in seconds from now. An expired certificate runs from -172800 to -86400, so it
    // ended a day ago; the others start an hour back, which tolerates a slow client clock, and
    // last 30 days. Apart from the dates, an expired one has the same names and issuer as a valid
    // one.
    const Certificate certificate = newCertificate(
        key.get(), kind == CertificateKind::wrongHost ? "wrong-host.invalid" : "127.0.0.1",
        expired ? -2 * kDay : -kHour, expired ? -kDay : 30 * kDay, issuer);
    X509* signer = issuer ? issuer : certificate.get();
    // Clients check the host against this list, and an IP address needs an IP entry because a DNS
    // entry does not match it. The wrong-host kind lists none of the local names.
    addExtension(certificate.get(), signer, NID_subject_alt_name,
                 kind == CertificateKind::wrongHost
                     ? "DNS:wrong-host.invalid"
                     : "IP:127.0.0.1,DNS:localhost,DNS:devstack.test");
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    sign(certificate.get(), issuerKey);

    const QByteArray keyPem = pem(key.get());
    const QByteArray certificatePem = pem(certificate.get());
    // Kept beside the authority so a developer can look at what was served.
    writeFile(dir.filePath(u"server.key"_s), keyPem, true);
    writeFile(dir.filePath(u"server.pem"_s), certificatePem, false);

    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(QSslCertificate(certificatePem));
    server.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Qt reports unreadable PEM as a null object and does not throw, so a bad key or certificate
    // has to be caught here.
    if (server.localCertificate().isNull() || server.privateKey().isNull()) {
        fail("Qt cannot read the server certificate");
    }
    return TlsIdentity{server, QFileInfo(dir.filePath(u"ca.pem"_s)).absoluteFilePath()};
}

}  // namespace velmo::devstack
