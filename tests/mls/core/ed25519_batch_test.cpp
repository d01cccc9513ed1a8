// Signatures checked in a batch against the same signatures checked one by one by OpenSSL.
#include "mls/core/ed25519_batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mls/core/crypto.h"

using namespace tarn::mls;
using crypto::SignedMessage;

namespace {

Bytes hex(const std::string& h) {
  Bytes out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(uint8_t(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

struct Signed {
  Bytes pub, msg, sig;
};

// n signatures of messages of many lengths, each by its own key.
std::vector<Signed> signedSet(size_t n) {
  std::vector<Signed> out;
  for (size_t i = 0; i < n; ++i) {
    const crypto::KeyPair kp = crypto::signatureGenerate();
    Bytes msg = crypto::randomBytes((i * 37) % 600);
    Bytes sig = crypto::sign(kp.priv, msg);
    out.push_back({kp.pub, std::move(msg), std::move(sig)});
  }
  return out;
}

std::vector<SignedMessage> views(const std::vector<Signed>& set) {
  std::vector<SignedMessage> out;
  for (const Signed& s : set) out.push_back({s.pub, s.msg, s.sig});
  return out;
}

// S + L: the same point equation, an encoding a strict reader refuses.
void addOrderToS(Bytes& sig) {
  const Bytes order = hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  unsigned carry = 0;
  for (size_t i = 0; i < 32; ++i) {
    const unsigned v = sig[32 + i] + order[i] + carry;
    sig[32 + i] = uint8_t(v);
    carry = v >> 8;
  }
}

}  // namespace

TEST(Ed25519Batch, TheRfcVectorsAndSetsOfValidSignaturesHold) {
  // RFC 8032, 7.1, tests 1 to 3.
  std::vector<Signed> rfc = {
      {hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"),
       {},
       hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595"
           "bbe24655141438e7a100b")},
      {hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"), hex("72"),
       hex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb43"
           "02aeeb00d291612bb0c00")},
      {hex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"), hex("af82"),
       hex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716"
           "ed28dc027beceea1ec40a")},
  };
  for (const Signed& s : rfc) ASSERT_TRUE(crypto::verify(s.pub, s.msg, s.sig));
  EXPECT_TRUE(crypto::verifyBatch(views(rfc)));
  // Sizes that take every bucket width from the smallest to one of a large tree.
  for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(5), size_t(64), size_t(700)}) {
    std::vector<Signed> set = signedSet(n);
    EXPECT_TRUE(crypto::verifyBatch(views(set))) << n;
    if (n == 0) continue;
    set[n / 2].sig[33] ^= 0x02;
    EXPECT_FALSE(crypto::verifyBatch(views(set))) << n << " with one spoilt";
  }
}

TEST(Ed25519Batch, OneBadSignatureAnywhereFailsTheBatchAsItFailsAlone) {
  const std::vector<Signed> good = signedSet(40);
  const Bytes otherKey = crypto::signatureGenerate().pub;
  struct Case {
    const char* what;
    std::function<void(Signed&)> spoil;
  } cases[] = {
      {"a bit of the message", [](Signed& s) { s.msg.push_back(1); }},
      {"a bit of R", [](Signed& s) { s.sig[5] ^= 0x10; }},
      {"a bit of S", [](Signed& s) { s.sig[40] ^= 0x01; }},
      {"S plus the group order", [](Signed& s) { addOrderToS(s.sig); }},
      {"the top bit of S", [](Signed& s) { s.sig[63] |= 0x80; }},
      {"another key", [&](Signed& s) { s.pub = otherKey; }},
      {"a bit of the key", [](Signed& s) { s.pub[9] ^= 0x04; }},
      {"R not canonical", [](Signed& s) { std::fill(s.sig.begin(), s.sig.begin() + 32, 0xff); }},
      {"the key not canonical",
       [](Signed& s) {
         std::fill(s.pub.begin(), s.pub.end(), 0xff);
         s.pub[31] = 0x7f;
       }},
      {"the identity as the key",
       [](Signed& s) { s.pub = hex("0100000000000000000000000000000000000000000000000000000000000000"); }},
      {"a short signature", [](Signed& s) { s.sig.pop_back(); }},
      {"a short key", [](Signed& s) { s.pub.pop_back(); }},
  };
  for (const Case& c : cases) {
    for (size_t at : {size_t(0), size_t(17), good.size() - 1}) {
      std::vector<Signed> set = good;
      c.spoil(set[at]);
      EXPECT_FALSE(crypto::verify(set[at].pub, set[at].msg, set[at].sig)) << c.what;
      EXPECT_FALSE(crypto::verifyBatch(views(set))) << c.what << " at " << at;
    }
  }
  // Two signatures swapped between their messages.
  std::vector<Signed> swapped = good;
  std::swap(swapped[3].sig, swapped[4].sig);
  EXPECT_FALSE(crypto::verifyBatch(views(swapped)));
}
