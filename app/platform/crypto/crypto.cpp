/*
 * Wraps libcrypto's C calls so that lengths are checked, contexts are freed on each path and
 * failures become exceptions. The digests share one helper. Both seal functions end in
 * aes256GcmSealAfter, and aes256GcmOpen reads the same ciphertext and tag layout back through the
 * same input check, context set-up and associated data step. Random values are drawn through
 * RandomSource, so a caller can replace the generator behind randomHex and newClientId.
 */
#include "app/platform/crypto/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace tarn::platform {
namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const unsigned char* u8(QByteArrayView v) { return reinterpret_cast<const unsigned char*>(v.data()); }
unsigned char* u8(QByteArray& v) { return reinterpret_cast<unsigned char*>(v.data()); }

// The EVP and HMAC lengths passed through here are int. A plain cast of 2147483648 would turn
// negative, so anything above 2147483647 is refused.
int checkedInt(qsizetype n) {
  if (n < 0 || n > std::numeric_limits<int>::max()) throw CryptoError("input too large");
  return static_cast<int>(n);
}

QByteArray digest(const EVP_MD* md, QByteArrayView data) {
  QByteArray out(EVP_MD_get_size(md), Qt::Uninitialized);
  unsigned int len = 0;
  if (!md || EVP_Digest(data.data(), static_cast<size_t>(data.size()), u8(out), &len, md, nullptr) != 1)
    throw CryptoError("digest failed");
  out.resize(len);
  return out;
}

// libcrypto gets bare pointers and reads 32 key bytes whatever the view's size, so a shorter key
// would be read past its end.
void checkGcmInputs(QByteArrayView key, QByteArrayView nonce) {
  if (key.size() != 32) throw CryptoError("AES-256-GCM needs a 32-byte key");
  if (nonce.isEmpty()) throw CryptoError("AES-256-GCM needs a nonce");
}

// The set-up takes three steps in a fixed order: choose the cipher, set the nonce length, then
// give key and nonce. The length must come before the nonce, because GCM otherwise takes 12 bytes
// from the pointer. The unique_ptr frees the context when a step throws.
CipherCtx gcmContext(bool encrypt, QByteArrayView key, QByteArrayView nonce) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw CryptoError("out of memory");
  const int enc = encrypt ? 1 : 0;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, checkedInt(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, u8(key), u8(nonce), enc) != 1)
    throw CryptoError("AES-256-GCM set-up failed");
  return ctx;
}

// A null output pointer marks the input as associated data: it is authenticated but produces no
// output. It has to be fed before the first byte of plaintext or ciphertext.
void feedAad(EVP_CIPHER_CTX* ctx, QByteArrayView aad) {
  int len = 0;
  if (!aad.isEmpty() && EVP_CipherUpdate(ctx, nullptr, &len, u8(aad), checkedInt(aad.size())) != 1)
    throw CryptoError("AES-256-GCM failed");
}

class SecureRandom final : public RandomSource {
 public:
  QByteArray bytes(qsizetype count) override {
    QByteArray out(count, Qt::Uninitialized);
    // A count of zero skips the generator and gives an empty array. A failure throws, so the
    // uninitialized buffer never reaches the caller.
    if (count > 0 && RAND_bytes(u8(out), checkedInt(count)) != 1) throw CryptoError("secure random source failed");
    return out;
  }
};

}  // namespace

QByteArray sha256(QByteArrayView data) { return digest(EVP_sha256(), data); }
QByteArray sha512_256(QByteArrayView data) { return digest(EVP_sha512_256(), data); }
QByteArray md5(QByteArrayView data) { return digest(EVP_md5(), data); }

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data) {
  QByteArray out(32, Qt::Uninitialized);
  unsigned int len = 0;
  // HMAC() treats a null key pointer as "no key"; an empty key must still be a valid pointer.
  static const unsigned char kEmpty = 0;
  const unsigned char* k = key.isEmpty() ? &kEmpty : u8(key);
  if (!HMAC(EVP_sha256(), k, checkedInt(key.size()), u8(data), static_cast<size_t>(data.size()), u8(out), &len))
    throw CryptoError("HMAC failed");
  out.resize(len);
  return out;
}

QByteArray aes256GcmSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                         QByteArrayView associatedData) {
  // With an empty prefix and a single piece the result is just ciphertext and tag, the layout
  // aes256GcmOpen takes.
  return aes256GcmSealAfter({}, key, nonce, {plaintext}, associatedData);
}

// Encrypts the pieces as one continuous message, so how the plaintext is split does not change the
// result. The caller must never use a nonce twice with the same key: GCM loses both secrecy and
// authenticity then.
QByteArray aes256GcmSealAfter(QByteArrayView prefix, QByteArrayView key, QByteArrayView nonce,
                              std::initializer_list<QByteArrayView> plaintext, QByteArrayView associatedData) {
  checkGcmInputs(key, nonce);
  CipherCtx ctx = gcmContext(true, key, nonce);
  feedAad(ctx.get(), associatedData);
  // The whole buffer is sized up front. A prefix of 4 bytes with pieces of 10 and 20 gives 4 + 30
  // + 16 = 50: ciphertext starts at offset 4 and the tag at 34.
  qsizetype size = prefix.size() + kAesGcmTagSize;
  for (QByteArrayView piece : plaintext) size += piece.size();
  QByteArray out(size, Qt::Uninitialized);
  // The prefix is copied as it is, neither encrypted nor covered by the tag. A caller that needs
  // it authenticated must also pass it in associatedData.
  std::copy(prefix.begin(), prefix.end(), out.begin());
  int len = 0;
  qsizetype total = prefix.size();
  for (QByteArrayView piece : plaintext) {
    if (piece.isEmpty()) continue;
    if (EVP_EncryptUpdate(ctx.get(), u8(out) + total, &len, u8(piece), checkedInt(piece.size())) != 1)
      throw CryptoError("AES-256-GCM failed");
    total += len;
  }
  // GCM has no padding, so this adds no bytes, but it completes the tag and must run before the
  // tag is read.
  if (EVP_EncryptFinal_ex(ctx.get(), u8(out) + total, &len) != 1) throw CryptoError("AES-256-GCM failed");
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kAesGcmTagSize, u8(out) + total) != 1)
    throw CryptoError("AES-256-GCM failed");
  out.resize(total + kAesGcmTagSize);
  return out;
}

// Wrong key or nonce sizes throw, while input that is too short or does not verify gives nullopt.
// The key, nonce and associated data must all match those used for sealing. A sealed empty
// plaintext is exactly 16 bytes and opens to an empty array, not to nullopt.
std::optional<QByteArray> aes256GcmOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView sealed,
                                        QByteArrayView associatedData) {
  checkGcmInputs(key, nonce);
  if (sealed.size() < kAesGcmTagSize) return std::nullopt;
  const QByteArrayView body = sealed.first(sealed.size() - kAesGcmTagSize);
  // Copied because the control call below takes a non-const pointer.
  QByteArray tag = sealed.last(kAesGcmTagSize).toByteArray();
  CipherCtx ctx = gcmContext(false, key, nonce);
  feedAad(ctx.get(), associatedData);
  QByteArray out(body.size(), Qt::Uninitialized);
  int len = 0;
  int total = 0;
  if (!body.isEmpty()) {
    if (EVP_DecryptUpdate(ctx.get(), u8(out), &len, u8(body), checkedInt(body.size())) != 1)
      throw CryptoError("AES-256-GCM failed");
    total = len;
  }
  // The expected tag has to be set before the final step, which compares it with the computed one.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kAesGcmTagSize, u8(tag)) != 1)
    throw CryptoError("AES-256-GCM failed");
  // The bytes in `out` were decrypted before the tag was checked. On a mismatch they are dropped
  // here, so unverified plaintext is not returned.
  if (EVP_DecryptFinal_ex(ctx.get(), u8(out) + total, &len) != 1) return std::nullopt;
  out.resize(total + len);
  return out;
}

RandomSource& RandomSource::secure() {
  // Built at the first use and shared by all callers; C++ makes that first construction
  // thread-safe.
  static SecureRandom source;
  return source;
}

QByteArray randomBytes(qsizetype count) { return RandomSource::secure().bytes(count); }

QString randomHex(qsizetype byteCount, RandomSource& source) { return toHex(source.bytes(byteCount)); }

QString newClientId(RandomSource& source) { return randomHex(16, source); }

QString toHex(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex()); }

QByteArray base64Encode(QByteArrayView bytes) { return bytes.toByteArray().toBase64(); }

std::optional<QByteArray> base64Decode(QByteArrayView text) {
  auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
  if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
  // A member of a local is not moved implicitly on return, so without std::move the decoded bytes
  // would go through QByteArray's copy constructor.
  return std::move(result.decoded);
}

}  // namespace tarn::platform
