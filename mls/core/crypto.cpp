/*
 * Hashing, key derivation, encryption and signatures for the MLS layer, built on OpenSSL. HPKE is
 * assembled here: encap or decap yields a shared secret, the key schedule turns it and a hash of
 * info into key, nonce and exporter secret, and these seal, open or export. The functions taking a
 * label sit on top and bind a purpose string into what is derived, signed or encrypted. Failures
 * throw ProtocolError through fail, except that verify answers false for bad input. Working
 * contexts belong to one call or one thread; what threads share is only read once built.
 */
#include "mls/core/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace tarn::mls::crypto {
namespace {

[[noreturn]] void fail(const char* what) { throw ProtocolError(what); }

// unique_ptr runs these deleters on every exit, so an OpenSSL handle is released even when fail
// throws halfway through a function.
struct PkeyDel {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxDel {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxDel {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct CipherCtxDel {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDel>;

// Algorithms fetched once, and contexts with their digest set made once and copied per use: an
// implicit fetch on every call takes a lock that all threads share.
const EVP_MD* sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}
const EVP_CIPHER* aes128gcm() {
  static EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
  return c;
}

struct MacCtxDel {
  void operator()(EVP_MAC_CTX* p) const { EVP_MAC_CTX_free(p); }
};
using MacCtx = std::unique_ptr<EVP_MAC_CTX, MacCtxDel>;

MacCtx newHmac() {
  // The prototype is set up once by the first caller and afterwards only duplicated, so threads
  // never share a working MAC context. If the setup fails it stays null and every call throws.
  static EVP_MAC_CTX* proto = [] {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* c = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    EVP_MAC_free(mac);
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (c && EVP_MAC_CTX_set_params(c, params) != 1) {
      EVP_MAC_CTX_free(c);
      c = nullptr;
    }
    return c;
  }();
  MacCtx c(proto ? EVP_MAC_CTX_dup(proto) : nullptr);
  if (!c) fail("mac unavailable");
  return c;
}

// HMAC-SHA256 over the concatenation of parts.
Bytes hmacOfParts(BytesView key, std::span<const BytesView> parts) {
  MacCtx ctx = newHmac();
  static const uint8_t empty = 0;
  // A null key pointer tells OpenSSL that no key is being set, and an empty view may hold null, so
  // an empty key is passed as the address of a real byte with size 0.
  if (EVP_MAC_init(ctx.get(), key.empty() ? &empty : key.data(), key.size(), nullptr) != 1) fail("mac failed");
  for (BytesView part : parts)
    if (!part.empty() && EVP_MAC_update(ctx.get(), part.data(), part.size()) != 1) fail("mac failed");
  Bytes out(kNh);
  size_t len = 0;
  if (EVP_MAC_final(ctx.get(), out.data(), &len, out.size()) != 1 || len != kNh) fail("mac failed");
  return out;
}
Bytes hmacOfParts(BytesView key, std::initializer_list<BytesView> parts) {
  return hmacOfParts(key, std::span<const BytesView>(parts.begin(), parts.size()));
}

Pkey rawPrivate(int type, BytesView priv) {
  if (priv.size() != 32) fail("bad private key length");
  Pkey k(EVP_PKEY_new_raw_private_key(type, nullptr, priv.data(), priv.size()));
  if (!k) fail("bad private key");
  return k;
}

Pkey rawPublic(int type, BytesView pub) {
  if (pub.size() != 32) fail("bad public key length");
  Pkey k(EVP_PKEY_new_raw_public_key(type, nullptr, pub.data(), pub.size()));
  if (!k) fail("bad public key");
  return k;
}

Bytes publicOf(EVP_PKEY* k) {
  Bytes pub(32);
  size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(k, pub.data(), &len) != 1 || len != 32) fail("public key unavailable");
  return pub;
}

// Importing a private key computes its public key (a scalar multiplication as dear as the
// agreement itself): callers that need both import once and pass the key.
Bytes x25519(EVP_PKEY* sk, BytesView pub) {
  Pkey pk = rawPublic(EVP_PKEY_X25519, pub);
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDel> ctx(EVP_PKEY_CTX_new(sk, nullptr));
  Bytes out(32);
  size_t len = out.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), pk.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), out.data(), &len) != 1 || len != 32)
    fail("key agreement failed");
  return out;
}

// RFC 9180 identifiers for DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, AES-128-GCM.
const uint8_t kKemSuiteId[] = {'K', 'E', 'M', 0x00, 0x20};
const uint8_t kHpkeSuiteId[] = {'H', 'P', 'K', 'E', 0x00, 0x20, 0x00, 0x01, 0x00, 0x01};

Bytes labeledExtract(BytesView suiteId, BytesView salt, std::string_view label, BytesView ikm) {
  Bytes in = toBytes("HPKE-v1");
  in.insert(in.end(), suiteId.begin(), suiteId.end());
  in.insert(in.end(), label.begin(), label.end());
  in.insert(in.end(), ikm.begin(), ikm.end());
  Bytes out = hkdfExtract(salt, in);
  wipe(in);
  return out;
}

Bytes labeledExpand(BytesView suiteId, BytesView prk, std::string_view label, BytesView info, size_t len) {
  // The length comes first, big-endian in two bytes: 32 gives 00 20. It is part of the derivation,
  // so 16 and 32 bytes asked of the same secret are unrelated, not prefix and whole. hkdfExpand
  // refuses more than 8160 bytes, so two bytes are enough.
  Bytes in{uint8_t(len >> 8), uint8_t(len)};
  in.insert(in.end(), {'H', 'P', 'K', 'E', '-', 'v', '1'});
  in.insert(in.end(), suiteId.begin(), suiteId.end());
  in.insert(in.end(), label.begin(), label.end());
  in.insert(in.end(), info.begin(), info.end());
  return hkdfExpand(prk, in, len);
}

Bytes extractAndExpand(BytesView dh, BytesView kemContext) {
  Bytes prk = labeledExtract(kKemSuiteId, {}, "eae_prk", dh);
  Bytes ss = labeledExpand(kKemSuiteId, prk, "shared_secret", kemContext, kNh);
  wipe(prk);
  return ss;
}

struct Context {
  Bytes key, nonce, exporter;
};

// LabeledExtract("", "info_hash", info) of the HPKE key schedule over an info given in parts,
// so that a large info is read once and never copied.
Bytes infoHashOfParts(std::initializer_list<BytesView> info) {
  // These parts, in this order, spell the input labeledExtract would join for "info_hash";
  // changing them breaks agreement with other HPKE implementations.
  static const uint8_t prefix[] = {'H', 'P', 'K', 'E', '-', 'v', '1'};
  static const uint8_t label[] = {'i', 'n', 'f', 'o', '_', 'h', 'a', 's', 'h'};
  const uint8_t zeros[kNh] = {};  // the empty salt
  std::vector<BytesView> parts{BytesView(prefix), BytesView(kHpkeSuiteId), BytesView(label)};
  parts.insert(parts.end(), info.begin(), info.end());
  return hmacOfParts(zeros, parts);
}

Context keyScheduleFromInfoHash(BytesView sharedSecret, BytesView infoHash) {
  // Base mode has an empty PSK id, so this hash is the same for every exchange and is computed
  // once.
  static const Bytes pskIdHash = labeledExtract(kHpkeSuiteId, {}, "psk_id_hash", {});
  Bytes ksc{0x00};  // mode_base
  ksc.insert(ksc.end(), pskIdHash.begin(), pskIdHash.end());
  ksc.insert(ksc.end(), infoHash.begin(), infoHash.end());
  Bytes secret = labeledExtract(kHpkeSuiteId, sharedSecret, "secret", {});
  Context c{labeledExpand(kHpkeSuiteId, secret, "key", ksc, kNk),
            labeledExpand(kHpkeSuiteId, secret, "base_nonce", ksc, kNn),
            labeledExpand(kHpkeSuiteId, secret, "exp", ksc, kNh)};
  wipe(secret);
  return c;
}

Context keySchedule(BytesView sharedSecret, BytesView info) {
  return keyScheduleFromInfoHash(sharedSecret, infoHashOfParts({info}));
}

// A fresh X25519 key from a context made once per thread: importing a raw key looks its key
// manager up by name every time, a cost near that of the key itself.
Pkey generateX25519() {
  // If the setup fails, this thread keeps a null context and each later call on it throws.
  thread_local std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDel> ctx = [] {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDel> c(EVP_PKEY_CTX_new_from_name(nullptr, "X25519", nullptr));
    if (c && EVP_PKEY_keygen_init(c.get()) != 1) c.reset();
    return c;
  }();
  EVP_PKEY* k = nullptr;
  if (!ctx || EVP_PKEY_keygen(ctx.get(), &k) != 1) fail("key generation failed");
  return Pkey(k);
}

std::pair<Bytes, Bytes> encap(BytesView pkR) {
  Pkey sk = generateX25519();
  Bytes pub = publicOf(sk.get());
  Bytes dh = x25519(sk.get(), pkR);
  Bytes kemContext = pub;
  kemContext.insert(kemContext.end(), pkR.begin(), pkR.end());
  Bytes ss = extractAndExpand(dh, kemContext);
  wipe(dh);
  return {pub, ss};
}

Bytes decap(BytesView enc, BytesView skR) {
  Pkey sk = rawPrivate(EVP_PKEY_X25519, skR);
  Bytes dh = x25519(sk.get(), enc);
  Bytes kemContext(enc.begin(), enc.end());
  // The sender hashed enc followed by the receiver's public key, so the same order is rebuilt
  // here, with the public key read from the private key already imported.
  Bytes pkR = publicOf(sk.get());
  kemContext.insert(kemContext.end(), pkR.begin(), pkR.end());
  Bytes ss = extractAndExpand(dh, kemContext);
  wipe(dh);
  return ss;
}

}  // namespace

// Overwrites the contents and keeps the size. OPENSSL_cleanse is used because a compiler may drop
// a plain memset on memory that is about to be freed.
void wipe(Bytes& b) {
  if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
}

Bytes randomBytes(size_t n) {
  Bytes b(n);
  if (n && RAND_bytes(b.data(), int(n)) != 1) fail("random generator failed");
  return b;
}

Bytes hash(BytesView data) {
  // One context per thread, kept: a fresh one takes a reference on the shared digest each time,
  // and those references are what parallel tree hashing would fight over. It holds no secret.
  thread_local std::unique_ptr<EVP_MD_CTX, MdCtxDel> ctx(EVP_MD_CTX_new());
  Bytes out(kNh);
  unsigned len = 0;
  // Init restarts the kept context, so nothing from an earlier hash on this thread, finished or
  // failed, enters this one.
  if (!ctx || !sha256() || EVP_DigestInit_ex2(ctx.get(), sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1)
    fail("hash failed");
  return out;
}

Bytes hmac(BytesView key, BytesView data) { return hmacOfParts(key, {data}); }

// HKDF (RFC 5869) on HMAC-SHA256.
Bytes hkdfExtract(BytesView salt, BytesView ikm) {
  // An empty salt means kNh zero bytes. HMAC pads short keys with zeros, so an empty key would
  // give the same result.
  const uint8_t zeros[kNh] = {};
  return hmacOfParts(salt.empty() ? BytesView(zeros) : salt, {ikm});
}

Bytes hkdfExpand(BytesView prk, BytesView info, size_t len) {
  // The block counter is one byte starting at 1, so 255 blocks of 32 bytes, 8160 in all, is the
  // limit; beyond it the counter would wrap.
  if (len > 255 * kNh) fail("key derivation failed");
  Bytes out;
  // Room for one extra block keeps the inserts below from reallocating, which would leave a copy
  // of key material in freed memory.
  out.reserve(len + kNh);
  Bytes t;
  for (uint8_t i = 1; out.size() < len; ++i) {
    const uint8_t counter[] = {i};
    // Each block covers the previous block, info and the counter; t is empty for the first. A len
    // of 40 takes two blocks, 64 bytes, of which the last 24 are cleared and cut off below.
    Bytes next = hmacOfParts(prk, {t, info, counter});
    wipe(t);
    t = std::move(next);
    out.insert(out.end(), t.begin(), t.end());
  }
  wipe(t);
  // Bytes beyond len are wiped before the buffer shrinks.
  OPENSSL_cleanse(out.data() + len, out.size() - len);
  out.resize(len);
  return out;
}

// Returns the ciphertext with the tag appended, the layout aeadOpen splits again. GCM needs a
// nonce that is never reused under the same key, and that is up to the caller.
Bytes aeadSeal(BytesView key, BytesView nonce, BytesView aad, BytesView pt) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDel> ctx(EVP_CIPHER_CTX_new());
  if (key.size() != kNk || nonce.size() != kNn) fail("bad aead key or nonce");
  Bytes out(pt.size() + kTag);
  int len = 0, len2 = 0;
  // Associated data goes in with a null output and before any plaintext, as GCM requires; the tag
  // can be read only after the final step.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), aes128gcm(), nullptr, key.data(), nonce.data()) != 1 ||
      (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), int(aad.size())) != 1) ||
      EVP_EncryptUpdate(ctx.get(), out.data(), &len, pt.data(), int(pt.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &len2) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTag), out.data() + pt.size()) != 1)
    fail("encryption failed");
  return out;
}

Bytes aeadOpen(BytesView key, BytesView nonce, BytesView aad, BytesView ct) {
  if (key.size() != kNk || nonce.size() != kNn) fail("bad aead key or nonce");
  if (ct.size() < kTag) fail("ciphertext too short");
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDel> ctx(EVP_CIPHER_CTX_new());
  size_t ptLen = ct.size() - kTag;
  Bytes out(ptLen);
  int len = 0, len2 = 0;
  uint8_t tag[kTag];
  std::memcpy(tag, ct.data() + ptLen, kTag);
  // Plaintext is written to out before the final step checks the tag. So the tag must be set
  // before that step, and on failure the unverified bytes are wiped before the throw.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), aes128gcm(), nullptr, key.data(), nonce.data()) != 1 ||
      (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), int(aad.size())) != 1) ||
      EVP_DecryptUpdate(ctx.get(), out.data(), &len, ct.data(), int(ptLen)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTag), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &len2) != 1) {
    wipe(out);
    fail("decryption failed");
  }
  return out;
}

KeyPair hpkeGenerate() {
  Bytes priv = randomBytes(32);
  return {priv, hpkePublicFromPrivate(priv)};
}

// Deterministic: the same ikm gives the same pair, so ikm must be as secret and as unpredictable
// as the private key itself.
KeyPair hpkeDeriveKeyPair(BytesView ikm) {
  Bytes prk = labeledExtract(kKemSuiteId, {}, "dkp_prk", ikm);
  Bytes sk = labeledExpand(kKemSuiteId, prk, "sk", {}, 32);
  wipe(prk);
  return {sk, hpkePublicFromPrivate(sk)};
}

Bytes hpkePublicFromPrivate(BytesView priv) { return publicOf(rawPrivate(EVP_PKEY_X25519, priv).get()); }

namespace {
// encap makes a fresh key pair on each call, so each message gets its own key and nonce. Only one
// message is sealed per context, which is why the base nonce is used as it is, with no sequence
// number mixed in.
HpkeCiphertext sealWithInfoHash(BytesView pkR, BytesView infoHash, BytesView aad, BytesView pt) {
  auto [enc, ss] = encap(pkR);
  Context c = keyScheduleFromInfoHash(ss, infoHash);
  wipe(ss);
  HpkeCiphertext out{enc, aeadSeal(c.key, c.nonce, aad, pt)};
  wipe(c.key);
  wipe(c.exporter);
  return out;
}

Bytes openWithInfoHash(BytesView enc, BytesView skR, BytesView infoHash, BytesView aad, BytesView ct) {
  Bytes ss = decap(enc, skR);
  Context c = keyScheduleFromInfoHash(ss, infoHash);
  wipe(ss);
  Bytes pt = aeadOpen(c.key, c.nonce, aad, ct);
  wipe(c.key);
  wipe(c.exporter);
  return pt;
}
}  // namespace

HpkeCiphertext hpkeSealBase(BytesView pkR, BytesView info, BytesView aad, BytesView pt) {
  return sealWithInfoHash(pkR, infoHashOfParts({info}), aad, pt);
}

Bytes hpkeOpenBase(BytesView enc, BytesView skR, BytesView info, BytesView aad, BytesView ct) {
  return openWithInfoHash(enc, skR, infoHashOfParts({info}), aad, ct);
}

// Nothing is encrypted here: the result is enc, to be sent, and a secret of len bytes.
// hpkeReceiveExport arrives at the same secret from enc, given the same info, exporterContext and
// len.
std::pair<Bytes, Bytes> hpkeSendExport(BytesView pkR, BytesView info, BytesView exporterContext, size_t len) {
  auto [enc, ss] = encap(pkR);
  Context c = keySchedule(ss, info);
  wipe(ss);
  Bytes out = labeledExpand(kHpkeSuiteId, c.exporter, "sec", exporterContext, len);
  wipe(c.exporter);
  wipe(c.key);
  return {enc, out};
}

Bytes hpkeReceiveExport(BytesView enc, BytesView skR, BytesView info, BytesView exporterContext, size_t len) {
  Bytes ss = decap(enc, skR);
  Context c = keySchedule(ss, info);
  wipe(ss);
  Bytes out = labeledExpand(kHpkeSuiteId, c.exporter, "sec", exporterContext, len);
  wipe(c.exporter);
  wipe(c.key);
  return out;
}

KeyPair signatureGenerate() {
  Bytes priv = randomBytes(32);
  return {priv, signaturePublicFromPrivate(priv)};
}

Bytes signaturePublicFromPrivate(BytesView priv) { return publicOf(rawPrivate(EVP_PKEY_ED25519, priv).get()); }

Bytes sign(BytesView priv, BytesView msg) {
  Pkey k = rawPrivate(EVP_PKEY_ED25519, priv);
  std::unique_ptr<EVP_MD_CTX, MdCtxDel> ctx(EVP_MD_CTX_new());
  Bytes sig(64);
  size_t len = sig.size();
  // The digest is null because Ed25519 hashes the message itself. OpenSSL offers it only as a
  // one-shot call, so the whole message must be in memory.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len, msg.data(), msg.size()) != 1 || len != 64)
    fail("signing failed");
  return sig;
}

// Wrong sizes and keys that OpenSSL will not import count as a failed check, so malformed input
// gets the same answer as a wrong signature.
bool verify(BytesView pub, BytesView msg, BytesView sig) {
  if (pub.size() != 32 || sig.size() != 64) return false;
  Pkey k(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub.data(), pub.size()));
  if (!k) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxDel> ctx(EVP_MD_CTX_new());
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), msg.data(), msg.size()) == 1;
}

// CRYPTO_memcmp takes the same time wherever the contents differ, so timing does not tell how much
// of a tag matched. Two empty views are equal.
bool equalTags(BytesView a, BytesView b) {
  return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

namespace {
Bytes mlsLabel(std::string_view label) {
  Bytes l = toBytes("MLS 1.0 ");
  l.insert(l.end(), label.begin(), label.end());
  return l;
}
// Both fields carry a length header, so the boundary between them is fixed: content cannot slide
// into the label and still encode the same.
Bytes labelled(std::string_view label, BytesView content) {
  Writer w;
  w.vec(mlsLabel(label));
  w.vec(content);
  return w.take();
}
}  // namespace

Bytes expandWithLabel(BytesView secret, std::string_view label, BytesView context, size_t len) {
  Writer w;
  w.u16(uint16_t(len));
  w.vec(mlsLabel(label));
  w.vec(context);
  return hkdfExpand(secret, w.bytes(), len);
}

Bytes deriveSecret(BytesView secret, std::string_view label) { return expandWithLabel(secret, label, {}, kNh); }

Bytes deriveTreeSecret(BytesView secret, std::string_view label, uint32_t generation, size_t len) {
  Writer g;
  // The generation is the context, as four big-endian bytes: 258 gives 00 00 01 02.
  g.u32(generation);
  return expandWithLabel(secret, label, g.bytes(), len);
}

// The label is used as given, without the "MLS 1.0 " that mlsLabel puts in front elsewhere, so the
// caller passes the whole string.
Bytes refHash(std::string_view label, BytesView value) {
  Writer w;
  w.vec(toBytes(std::string(label)));
  w.vec(value);
  return hash(w.bytes());
}

Bytes signWithLabel(BytesView priv, std::string_view label, BytesView content) {
  return sign(priv, labelled(label, content));
}

bool verifyWithLabel(BytesView pub, std::string_view label, BytesView content, BytesView sig) {
  return verify(pub, labelled(label, content), sig);
}

// Gives the exact bytes that signWithLabel signs and verifyWithLabel checks for the same label and
// content.
Bytes signContent(std::string_view label, BytesView content) { return labelled(label, content); }

HpkeCiphertext encryptWithLabel(BytesView pub, std::string_view label, BytesView context, BytesView pt) {
  return encryptWithLabel(pub, labelledInfo(label, context), pt);
}

LabelledInfo labelledInfo(std::string_view label, BytesView context) {
  // The info is the encoded struct { opaque label<V>; opaque context<V>; }, fed in parts.
  Writer head;
  head.vec(mlsLabel(label));
  // Only the context's length header goes into head; the context follows as the next part,
  // uncopied. The hashed info therefore equals labelled(label, context).
  head.varint(context.size());
  return {infoHashOfParts({head.bytes(), context})};
}

// Taking a ready hash lets one context serve several recipients without being hashed again. Each
// call still runs its own encap, and the associated data is empty.
HpkeCiphertext encryptWithLabel(BytesView pub, const LabelledInfo& info, BytesView pt) {
  return sealWithInfoHash(pub, info.infoHash, {}, pt);
}

Bytes decryptWithLabel(BytesView priv, std::string_view label, BytesView context, const HpkeCiphertext& ct) {
  return openWithInfoHash(ct.kem_output, priv, labelledInfo(label, context).infoHash, {}, ct.ciphertext);
}

}  // namespace tarn::mls::crypto
