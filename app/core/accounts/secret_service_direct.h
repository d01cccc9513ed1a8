#pragma once
// One Secret Service item read straight over the session bus, with the attributes and the text
// encoding of the items qtkeychain stores (user = the key, server = the service, type
// "plaintext"), through a "dh-ietf1024-sha256-aes128-cbc-pkcs7" session. The start reads the
// vault this way before qtkeychain's library (and GIO and libgcrypt behind it) is loaded: loading
// them beside the application object's own libraries slowed both. Only an item found and
// decrypted counts; anything else is for qtkeychain to answer. Threading: any thread with the
// application object made; it blocks on the bus.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QDBusConnection;

namespace tarn::core {

// The client's half of the transfer: Diffie-Hellman over the 1024-bit MODP group of RFC 2409
// (generator 2), the shared value padded to the prime's length, HKDF-SHA256 without salt or info
// to a 128-bit AES key, and AES-128-CBC with PKCS#7 padding, the IV being a secret's parameters.
class SecretTransferKey {
 public:
  SecretTransferKey();  // a fresh private value from libcrypto's random source
  ~SecretTransferKey();
  SecretTransferKey(const SecretTransferKey&) = delete;
  SecretTransferKey& operator=(const SecretTransferKey&) = delete;

  // Big-endian, as OpenSession takes it.
  QByteArray publicValue() const;
  // The service's public value from OpenSession's answer; false for one outside 2 .. p - 2.
  bool agree(QByteArrayView servicePublic);
  // Nullopt before agree(), for an IV that is not 16 bytes, a ciphertext that is not whole
  // blocks, or padding that does not check.
  std::optional<QByteArray> decrypt(QByteArrayView iv, QByteArrayView ciphertext) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Nullopt when the service does not answer within `timeoutMs` per call, has no unlocked item
// of those attributes, or sends what does not decrypt.
std::optional<QString> readSecretServiceItem(QDBusConnection& bus, const QString& service, const QString& key,
                                             int timeoutMs = 2000);

}  // namespace tarn::core
