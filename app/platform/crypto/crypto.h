#pragma once
// Thin wrappers over OpenSSL libcrypto: digests, HMAC, AES-256-GCM, the secure random source,
// hex and Base64. Pure functions, callable from any thread (the random source is libcrypto's
// thread-safe DRBG). Failures of libcrypto itself throw CryptoError; a failed GCM tag check is
// an expected outcome and reads as std::nullopt.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace tarn::platform {

struct CryptoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Digests; each returns the raw digest bytes (32, 32 and 16 bytes).
QByteArray sha256(QByteArrayView data);
QByteArray sha512_256(QByteArrayView data);  // SHA-512/256 of FIPS 180-4 (not truncated SHA-512)
QByteArray md5(QByteArrayView data);         // only for protocols that demand it (SIP digest)
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);

// AES-256-GCM with a 128-bit tag. seal gives ciphertext followed by the 16-byte tag; open takes
// the same layout and gives the plaintext, or nullopt when the input is shorter than a tag or the
// tag does not verify. The key must be 32 bytes and the nonce non-empty (12 bytes is the norm),
// otherwise both throw CryptoError.
constexpr qsizetype kAesGcmTagSize = 16;
QByteArray aes256GcmSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                         QByteArrayView associatedData = {});
// The same over the pieces of `plaintext` in order, returning prefix + ciphertext + tag in one
// buffer (no copy of a large payload to frame or prefix it).
QByteArray aes256GcmSealAfter(QByteArrayView prefix, QByteArrayView key, QByteArrayView nonce,
                              std::initializer_list<QByteArrayView> plaintext, QByteArrayView associatedData = {});
std::optional<QByteArray> aes256GcmOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView sealed,
                                        QByteArrayView associatedData = {});

// Where random bytes come from. secure() is libcrypto's CSPRNG; tests of code that draws random
// values may pass a source of their own.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual QByteArray bytes(qsizetype count) = 0;
  static RandomSource& secure();
};

QByteArray randomBytes(qsizetype count);  // from RandomSource::secure()
// `byteCount` random bytes written as 2 * byteCount lower-case hex characters.
QString randomHex(qsizetype byteCount, RandomSource& source = RandomSource::secure());
// A client id for sends: 16 random bytes as 32 lower-case hex characters.
QString newClientId(RandomSource& source = RandomSource::secure());

QString toHex(QByteArrayView bytes);  // lower-case
// Standard Base64 with padding. decode gives nullopt for characters outside the alphabet or a
// malformed length; it accepts missing padding.
QByteArray base64Encode(QByteArrayView bytes);
std::optional<QByteArray> base64Decode(QByteArrayView text);

}  // namespace tarn::platform
