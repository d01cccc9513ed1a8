#include "app/core/accounts/secret_service_direct.h"

#include "app/platform/crypto/crypto.h"

#include <QtCore/QScopeGuard>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <openssl/bn.h>
#include <openssl/evp.h>

namespace tarn::core {

namespace {

constexpr int kPrimeBytes = 128;
constexpr int kBlock = 16;

struct BnFree {
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

QByteArray bytesOf(const BIGNUM* n, int width) {
  QByteArray out(width, '\0');
  if (BN_bn2binpad(n, reinterpret_cast<unsigned char*>(out.data()), width) != width) return {};
  return out;
}

}  // namespace

struct SecretTransferKey::Parts {
  Bn prime{BN_get_rfc2409_prime_1024(nullptr)};
  Bn secret{BN_secure_new()};
  Bn own{BN_new()};
  QByteArray aesKey;
};

SecretTransferKey::SecretTransferKey() : parts_(std::make_unique<Parts>()) {
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
  Bn generator(BN_new());
  if (!parts_->prime || !parts_->secret || !parts_->own || !ctx || !generator || !BN_set_word(generator.get(), 2) ||
      !BN_rand(parts_->secret.get(), kPrimeBytes * 8, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY))
    throw platform::CryptoError("no Diffie-Hellman value for the Secret Service");
  BN_set_flags(parts_->secret.get(), BN_FLG_CONSTTIME);
  if (!BN_mod_exp(parts_->own.get(), generator.get(), parts_->secret.get(), parts_->prime.get(), ctx.get()))
    throw platform::CryptoError("no Diffie-Hellman value for the Secret Service");
}

SecretTransferKey::~SecretTransferKey() = default;

QByteArray SecretTransferKey::publicValue() const { return bytesOf(parts_->own.get(), kPrimeBytes); }

bool SecretTransferKey::agree(QByteArrayView servicePublic) {
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
  Bn peer(BN_bin2bn(reinterpret_cast<const unsigned char*>(servicePublic.data()), int(servicePublic.size()), nullptr));
  Bn highest(BN_dup(parts_->prime.get()));
  Bn shared(BN_secure_new());
  if (!ctx || !peer || !highest || !shared || !BN_sub_word(highest.get(), 2)) return false;
  // 0, 1 and p - 1 (and anything past p) would give a value the peer could choose.
  if (BN_cmp(peer.get(), BN_value_one()) <= 0 || BN_cmp(peer.get(), highest.get()) > 0) return false;
  if (!BN_mod_exp(shared.get(), peer.get(), parts_->secret.get(), parts_->prime.get(), ctx.get())) return false;
  const QByteArray input = bytesOf(shared.get(), kPrimeBytes);
  if (input.isEmpty()) return false;
  // HKDF-SHA256: the salt left out is a hash's length of zeros, the info empty.
  const QByteArray pseudoRandom = platform::hmacSha256(QByteArray(32, '\0'), input);
  parts_->aesKey = platform::hmacSha256(pseudoRandom, QByteArray(1, '\x01')).left(kBlock);
  return true;
}

std::optional<QByteArray> SecretTransferKey::decrypt(QByteArrayView iv, QByteArrayView ciphertext) const {
  if (parts_->aesKey.size() != kBlock || iv.size() != kBlock || ciphertext.isEmpty() || ciphertext.size() % kBlock)
    return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  QByteArray out(ciphertext.size(), '\0');
  int written = 0;
  int last = 0;
  const auto* key = reinterpret_cast<const unsigned char*>(parts_->aesKey.constData());
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key,
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(ciphertext.data()), int(ciphertext.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
    return std::nullopt;
  out.truncate(written + last);
  return out;
}

namespace {

std::optional<QString> readItem(QDBusConnection& bus, const QString& service, const QString& key, int timeoutMs) {
  const QString name = QStringLiteral("org.freedesktop.secrets");
  const QString root = QStringLiteral("/org/freedesktop/secrets");
  const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
  const auto answer = [&](QDBusMessage call) -> std::optional<QList<QVariant>> {
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply.arguments();
  };

  SecretTransferKey transfer;
  QDBusMessage open = QDBusMessage::createMethodCall(name, root, serviceInterface, QStringLiteral("OpenSession"));
  open << QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7")
       << QVariant::fromValue(QDBusVariant(transfer.publicValue()));
  const std::optional<QList<QVariant>> opened = answer(open);
  if (!opened || opened->size() != 2) return std::nullopt;
  const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(opened->at(1));
  const auto closeSession = qScopeGuard([&] {
    bus.call(QDBusMessage::createMethodCall(name, session.path(), QStringLiteral("org.freedesktop.Secret.Session"),
                                            QStringLiteral("Close")),
             QDBus::NoBlock);
  });
  if (!transfer.agree(qdbus_cast<QDBusVariant>(opened->at(0)).variant().toByteArray())) return std::nullopt;

  QDBusArgument attributes;
  attributes.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
  for (const auto& [attribute, value] :
       {std::pair{QStringLiteral("user"), key}, std::pair{QStringLiteral("server"), service},
        std::pair{QStringLiteral("type"), QStringLiteral("plaintext")}}) {
    attributes.beginMapEntry();
    attributes << attribute << value;
    attributes.endMapEntry();
  }
  attributes.endMap();
  QDBusMessage search = QDBusMessage::createMethodCall(name, root, serviceInterface, QStringLiteral("SearchItems"));
  search << QVariant::fromValue(attributes);
  const std::optional<QList<QVariant>> found = answer(search);
  if (!found || found->isEmpty()) return std::nullopt;
  const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found->at(0));
  if (unlocked.isEmpty()) return std::nullopt;

  QDBusMessage get = QDBusMessage::createMethodCall(
      name, unlocked.first().path(), QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("GetSecret"));
  get << QVariant::fromValue(session);
  const std::optional<QList<QVariant>> secret = answer(get);
  if (!secret || secret->isEmpty() || !secret->at(0).canConvert<QDBusArgument>()) return std::nullopt;
  const QDBusArgument fields = secret->at(0).value<QDBusArgument>();
  if (fields.currentSignature() != u"(oayays)") return std::nullopt;
  QDBusObjectPath itsSession;
  QByteArray parameters, value;
  QString contentType;
  fields.beginStructure();
  fields >> itsSession >> parameters >> value >> contentType;
  fields.endStructure();
  const std::optional<QByteArray> text = transfer.decrypt(parameters, value);
  if (!text) return std::nullopt;
  return QString::fromUtf8(*text);
}

}  // namespace

std::optional<QString> readSecretServiceItem(QDBusConnection& bus, const QString& service, const QString& key,
                                             int timeoutMs) {
  if (!bus.isConnected()) return std::nullopt;
  try {
    return readItem(bus, service, key, timeoutMs);
  } catch (const platform::CryptoError&) {
    return std::nullopt;  // libcrypto failed: qtkeychain reads it
  }
}

}  // namespace tarn::core
