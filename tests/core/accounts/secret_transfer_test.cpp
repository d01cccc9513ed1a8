// The client's half of the Secret Service's encrypted transfer; its agreement with a real daemon
// is in secret_service_test.cpp.
#include "app/core/accounts/secret_service_direct.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "app/platform/crypto/crypto.h"

namespace tarn::core {
namespace {

// p + delta (delta small), big-endian.
QByteArray primePlus(int delta) {
  BIGNUM* p = BN_get_rfc2409_prime_1024(nullptr);
  if (delta < 0)
    BN_sub_word(p, static_cast<BN_ULONG>(-delta));
  else
    BN_add_word(p, static_cast<BN_ULONG>(delta));
  QByteArray out(BN_num_bytes(p), '\0');
  BN_bn2bin(p, reinterpret_cast<unsigned char*>(out.data()));
  BN_free(p);
  return out;
}

// `padded` false: whole blocks as they are, so the plaintext's last byte is what decryption
// reads as the padding.
QByteArray aes128CbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain, bool padded = true) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  QByteArray out(plain.size() + 16, '\0');
  int n = 0, last = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                     reinterpret_cast<const unsigned char*>(iv.constData()));
  EVP_CIPHER_CTX_set_padding(ctx, padded ? 1 : 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
  EVP_CIPHER_CTX_free(ctx);
  out.truncate(n + last);
  return out;
}

TEST(SecretTransferKey, TakesOnlyPublicValuesInsideTheGroup) {
  EXPECT_EQ(primePlus(0).size(), 128);
  const struct {
    const char* name;
    QByteArray value;
    bool taken;
  } cases[] = {
      {"empty", QByteArray(), false},       {"zero", QByteArray(1, '\0'), false}, {"one", QByteArray(1, '\x01'), false},
      {"two", QByteArray(1, '\x02'), true}, {"p - 2", primePlus(-2), true},       {"p - 1", primePlus(-1), false},
      {"p", primePlus(0), false},           {"p + 1", primePlus(1), false},
  };
  for (const auto& c : cases) {
    SecretTransferKey key;
    EXPECT_EQ(key.agree(c.value), c.taken) << c.name;
  }
}

TEST(SecretTransferKey, PublicValueIsPaddedToThePrimesLength) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(SecretTransferKey().publicValue().size(), 128);
}

// With the service's value 2 the shared value is the client's own public one, so the key the
// daemon would derive can be made here: HKDF-SHA256 of it, no salt, no info, 16 bytes.
TEST(SecretTransferKey, DecryptsWhatTheAgreedKeyEncryptedAndRefusesTheRest) {
  SecretTransferKey key;
  EXPECT_EQ(key.decrypt(QByteArray(16, 'i'), QByteArray(16, 'c')), std::nullopt);  // before agreeing
  ASSERT_TRUE(key.agree(QByteArray(1, '\x02')));
  const QByteArray prk = platform::hmacSha256(QByteArray(32, '\0'), key.publicValue());
  const QByteArray aes = platform::hmacSha256(prk, QByteArray(1, '\x01')).left(16);
  const QByteArray iv = platform::randomBytes(16);
  const QByteArray text = QStringLiteral(R"({"velk.vault":"ünïcode ✓"})").toUtf8();
  const QByteArray sealed = aes128CbcEncrypt(aes, iv, text);
  EXPECT_EQ(key.decrypt(iv, sealed), text);
  EXPECT_EQ(key.decrypt(iv, aes128CbcEncrypt(aes, iv, QByteArray())), QByteArray());

  const struct {
    const char* name;
    QByteArray iv, ciphertext;
  } refused[] = {
      {"short IV", iv.left(8), sealed},
      {"not whole blocks", iv, sealed.left(sealed.size() - 1)},
      {"empty", iv, QByteArray()},
      {"padding of zero", iv, aes128CbcEncrypt(aes, iv, QByteArray(16, '\0'), false)},
      {"padding longer than a block", iv, aes128CbcEncrypt(aes, iv, QByteArray(16, '\x11'), false)},
  };
  for (const auto& c : refused) EXPECT_EQ(key.decrypt(c.iv, c.ciphertext), std::nullopt) << c.name;
}

}  // namespace
}  // namespace tarn::core
