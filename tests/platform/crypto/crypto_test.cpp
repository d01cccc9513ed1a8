// Digests, HMAC and AES-256-GCM against published vectors (FIPS 180-4 examples, RFC 1321,
// RFC 4231, the GCM test cases 13-18, RFC 4648).
#include "app/platform/crypto/crypto.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

namespace tarn::platform {
namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a slip in a vector shows up as
// a failed comparison and not as an error here.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// The function pointer lets one table drive several digests, since they share a signature.
struct DigestCase {
  const char* name;
  QByteArray (*fn)(QByteArrayView);
  QByteArray input;
  const char* expected;
};

TEST(Crypto, DigestsMatchPublishedVectors) {
  // The lengths force a second block. These 56 bytes need one more for the padding mark and eight
  // for the length, 65 in all against a block of 64. The next text has 112 bytes: with 1 and 16
  // more it makes 129 against 128.
  const QByteArray twoBlock256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const QByteArray twoBlock512 =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
      "nopqrstu";
  // SHA-512/256 starts from initial values of its own, so a plain SHA-512 cut to 32 bytes would
  // fail these entries.
  const DigestCase cases[] = {
      {"sha256 empty", sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"sha256 abc", sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"sha256 two blocks", sha256, twoBlock256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"sha512/256 abc", sha512_256, "abc", "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23"},
      {"sha512/256 two blocks", sha512_256, twoBlock512,
       "3928e184fb8690f840da3988121d31be65cb9d3ef83ee6146feac861e19b563a"},
      {"md5 empty", md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5 abc", md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"md5 message digest", md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hexOf(c.fn(c.input)), QLatin1String(c.expected)) << c.name;
}

TEST(Crypto, HmacSha256MatchesRfc4231) {
  // The last key has 131 bytes, more than the 64-byte block of SHA-256, and so takes the path on
  // which HMAC hashes the key first. The 4-byte key takes the other one, where it is padded with
  // zeros.
  struct Case {
    QByteArray key, data;
    const char* expected;
  } cases[] = {
      {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) EXPECT_EQ(hexOf(hmacSha256(c.key, c.data)), QLatin1String(c.expected));
  // An empty key is a valid HMAC key, not an error.
  EXPECT_EQ(hmacSha256("", "").size(), 32);
}

// All fields but the name are hex text, and an empty string stands for no data.
struct GcmCase {
  const char* name;
  const char* key;
  const char* nonce;
  const char* aad;
  const char* plaintext;
  const char* ciphertext;
  const char* tag;
};

constexpr const char* kK = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
constexpr const char* kP64 =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657"
    "ba637b391aafd255";
// This is the text above without its last four bytes. At 60 bytes it ends in a partial block of
// 12, which the 64-byte one does not.
constexpr const char* kP60 =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657"
    "ba637b39";
constexpr const char* kA = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
// The nonces differ in length on purpose of coverage: 12 bytes up to case 16, then 8 and 60. GCM
// uses a 12-byte nonce directly in its first counter block but hashes any other length, so the
// last two cases check a separate path.
const GcmCase kGcmCases[] = {
    {"13", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "", "",
     "530f8afbc74536b9a963b4f1c4cb738b"},
    {"14", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "",
     "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"15", kK, "cafebabefacedbaddecaf888", "", kP64,
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0a"
     "bcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"16", kK, "cafebabefacedbaddecaf888", kA, kP60,
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0a"
     "bcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
    {"17", kK, "cafebabefacedbad", kA, kP60,
     "c3762df1ca787d32ae47c13bf19844cbaf1ae14d0b976afac52ff7d79bba9de0feb582d33934a4f0954cc2363bc73f7862ac430e64abe4"
     "99f47c9b1f",
     "3a337dbf46a792c45e454913fe2ea8f2"},
    {"18", kK,
     "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a"
     "57a637b39b",
     kA, kP60,
     "5a8def2f0c9e53f1f75d7853659e2a20eeb2b22aafde6419a058ab4f6f746bf40fc0c3b780f244452da3ebf1c5d82cdea2418997200ef8"
     "2e44ae7e3f",
     "a44a8266ee1c8eb0c8b5d4cf5ae9f19a"},
};

TEST(Crypto, AesGcmSealsAndOpensGcmTestCases) {
  for (const auto& c : kGcmCases) {
    // The sealed form is the ciphertext with the 16-byte tag behind it. The nonce is not part of
    // it, so whoever opens it must have kept the nonce.
    const QByteArray sealed = aes256GcmSeal(hex(c.key), hex(c.nonce), hex(c.plaintext), hex(c.aad));
    EXPECT_EQ(hexOf(sealed), QLatin1String(c.ciphertext) + QLatin1String(c.tag)) << "case " << c.name;
    const auto opened = aes256GcmOpen(hex(c.key), hex(c.nonce), sealed, hex(c.aad));
    // Case 13 opens to an empty text, which is a success and differs from the empty optional of a
    // failure. The check also has to precede the dereference below.
    ASSERT_TRUE(opened.has_value()) << "case " << c.name;
    EXPECT_EQ(*opened, hex(c.plaintext)) << "case " << c.name;
  }
}

TEST(Crypto, AesGcmSealsPiecesAfterAPrefixAsOneText) {
  for (const auto& c : kGcmCases) {
    const QByteArray plain = hex(c.plaintext);
    // The prefix is put in front unencrypted and does not enter the tag, which is the same as
    // without a prefix. A reader must strip these four bytes before opening the rest.
    const QByteArray want = "VLO1" + hex(c.ciphertext) + hex(c.tag);
    // Cuts off a block boundary as well as on one, and empty pieces.
    for (qsizetype cut : {qsizetype(0), qsizetype(1), qsizetype(16), qsizetype(17), plain.size()}) {
      // Short texts skip the cuts they cannot hold: the 16-byte one drops 17, and the empty one
      // keeps only 0.
      if (cut > plain.size()) continue;
      const QByteArray head = plain.left(cut), tail = plain.mid(cut);
      EXPECT_EQ(aes256GcmSealAfter("VLO1", hex(c.key), hex(c.nonce), {head, tail}, hex(c.aad)), want)
          << "case " << c.name << " cut " << cut;
    }
  }
  // No prefix and no pieces must equal sealing an empty text: just the tag over the additional
  // data.
  EXPECT_EQ(aes256GcmSealAfter({}, QByteArray(32, 0), QByteArray(12, 0), {}, "a"),
            aes256GcmSeal(QByteArray(32, 0), QByteArray(12, 0), {}, "a"));
}

TEST(Crypto, AesGcmOpenRejectsEveryTampering) {
  // Index 3 is case 16, which has additional data and a partial last block, so each input can be
  // altered in turn.
  const GcmCase& c = kGcmCases[3];
  const QByteArray key = hex(c.key), nonce = hex(c.nonce), aad = hex(c.aad);
  const QByteArray sealed = aes256GcmSeal(key, nonce, hex(c.plaintext), aad);
  QByteArray flippedBody = sealed;
  flippedBody[0] = char(flippedBody[0] ^ 1);
  QByteArray flippedTag = sealed;
  flippedTag[flippedTag.size() - 1] = char(flippedTag.back() ^ 0x80);
  QByteArray otherNonce = nonce;
  otherNonce[0] = char(otherNonce[0] ^ 1);
  // A failed check gives an empty optional and does not throw; exceptions are kept for unusable
  // keys and nonces.
  EXPECT_FALSE(aes256GcmOpen(key, nonce, flippedBody, aad));
  EXPECT_FALSE(aes256GcmOpen(key, nonce, flippedTag, aad));
  EXPECT_FALSE(aes256GcmOpen(key, nonce, sealed, "other"));
  EXPECT_FALSE(aes256GcmOpen(key, otherNonce, sealed, aad));
  EXPECT_FALSE(aes256GcmOpen(key, nonce, sealed.left(15), aad));  // shorter than a tag
  // With one byte cut off, the last 16 bytes no longer line up with the tag: they start with the
  // final byte of the ciphertext.
  EXPECT_FALSE(aes256GcmOpen(key, nonce, sealed.left(sealed.size() - 1), aad));
}

TEST(Crypto, AesGcmRejectsBadKeyAndNonce) {
  // A 16-byte key is valid for AES-128, but only 32 bytes are accepted here. The nonce may vary in
  // length but must not be empty.
  EXPECT_THROW(aes256GcmSeal(QByteArray(16, 0), QByteArray(12, 0), "x"), CryptoError);
  EXPECT_THROW(aes256GcmSeal(QByteArray(32, 0), QByteArray(), "x"), CryptoError);
  EXPECT_THROW(aes256GcmOpen(QByteArray(31, 0), QByteArray(12, 0), QByteArray(16, 0)), CryptoError);
}

TEST(Crypto, RandomValuesHaveTheirShape) {
  EXPECT_EQ(randomBytes(0).size(), 0);
  EXPECT_EQ(randomBytes(32).size(), 32);
  // Two equal draws of 32 random bytes have a chance of 1 in 2^256, so this does not fail by
  // accident.
  EXPECT_NE(randomBytes(32), randomBytes(32));
  // The argument counts bytes, and each gives two digits: 8 bytes make 16 characters.
  const QString token = randomHex(8);
  EXPECT_EQ(token.size(), 16);
  QSet<QString> ids;
  for (int i = 0; i < 100; ++i) {
    const QString id = newClientId();
    ASSERT_EQ(id.size(), 32);
    // Client ids use lower-case digits only, so an upper-case A to F would fail here.
    for (QChar ch : id) ASSERT_TRUE((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f')) << id.toStdString();
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 100);
}

TEST(Crypto, RandomHexUsesTheGivenSource) {
  // A source that repeats one byte makes the output predictable: two bytes of ab give "abab", and
  // the 32 digits of a client id show that it draws 16 bytes.
  struct Fixed final : RandomSource {
    QByteArray bytes(qsizetype n) override { return QByteArray(n, '\xab'); }
  } fixed;
  EXPECT_EQ(randomHex(2, fixed), QStringLiteral("abab"));
  EXPECT_EQ(newClientId(fixed), QStringLiteral("ab").repeated(16));
  // Each byte keeps its leading zero, so 01 does not shrink to a single digit.
  EXPECT_EQ(toHex("\x01\xfe"), QStringLiteral("01fe"));
}

TEST(Crypto, Base64MatchesRfc4648) {
  // The lengths from 0 to 6 go through each remainder modulo 3, and so through two, one and no
  // padding characters.
  const std::pair<QByteArray, QByteArray> cases[] = {{"", ""},
                                                     {"f", "Zg=="},
                                                     {"fo", "Zm8="},
                                                     {"foo", "Zm9v"},
                                                     {"foob", "Zm9vYg=="},
                                                     {"fooba", "Zm9vYmE="},
                                                     {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64Encode(plain), encoded);
    // The decoder returns an optional, so this comparison also demands success; for the empty
    // input that means an empty value, not a failure.
    EXPECT_EQ(base64Decode(encoded), plain);
  }
  EXPECT_EQ(base64Decode("Zm8"), QByteArray("fo"));  // missing padding
  // Decoding is strict: a foreign character refuses the whole input, where QByteArray::fromBase64
  // would skip it by default.
  EXPECT_FALSE(base64Decode("Zm9v!"));
  EXPECT_FALSE(base64Decode("Zm-v"));  // the URL alphabet is not standard Base64
  // A zero byte and bytes above 7f make sure that the data is handled by length and not as text.
  const QByteArray binary = hex("00ff10807f");
  EXPECT_EQ(base64Decode(base64Encode(binary)), binary);
}

}  // namespace
}  // namespace tarn::platform
