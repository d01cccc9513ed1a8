#pragma once
// Cipher suite 0x0001 (MLS_128_DHKEMX25519_AES128GCM_SHA256_Ed25519) on OpenSSL libcrypto:
// SHA-256, HMAC, HKDF, AES-128-GCM, X25519 HPKE base mode (RFC 9180), Ed25519, and the MLS
// labelled helpers. Failures throw ProtocolError with a text that never holds key material.

#include <string_view>

#include "mls/core/codec.h"

namespace tarn::mls::crypto {

constexpr uint16_t kSuite = 0x0001;
constexpr size_t kNh = 32;  // hash and KDF output
constexpr size_t kNk = 16;  // AEAD key
constexpr size_t kNn = 12;  // AEAD nonce
constexpr size_t kTag = 16;

Bytes randomBytes(size_t n);
Bytes hash(BytesView data);
Bytes hmac(BytesView key, BytesView data);
Bytes hkdfExtract(BytesView salt, BytesView ikm);
Bytes hkdfExpand(BytesView prk, BytesView info, size_t len);
Bytes aeadSeal(BytesView key, BytesView nonce, BytesView aad, BytesView pt);
// Throws ProtocolError on a failed tag check.
Bytes aeadOpen(BytesView key, BytesView nonce, BytesView aad, BytesView ct);

struct KeyPair {
  Bytes priv;
  Bytes pub;
};

// X25519
KeyPair hpkeGenerate();
KeyPair hpkeDeriveKeyPair(BytesView ikm);
Bytes hpkePublicFromPrivate(BytesView priv);

struct HpkeCiphertext {
  Bytes kem_output;
  Bytes ciphertext;
};
HpkeCiphertext hpkeSealBase(BytesView pkR, BytesView info, BytesView aad, BytesView pt);
Bytes hpkeOpenBase(BytesView enc, BytesView skR, BytesView info, BytesView aad, BytesView ct);
// SetupBaseS/R followed by Export (external joins).
std::pair<Bytes, Bytes> hpkeSendExport(BytesView pkR, BytesView info, BytesView exporterContext, size_t len);
Bytes hpkeReceiveExport(BytesView enc, BytesView skR, BytesView info, BytesView exporterContext, size_t len);

// Ed25519
KeyPair signatureGenerate();
Bytes signaturePublicFromPrivate(BytesView priv);
Bytes sign(BytesView priv, BytesView msg);
bool verify(BytesView pub, BytesView msg, BytesView sig);

// MLS labelled helpers (RFC 9420 section 5)
Bytes expandWithLabel(BytesView secret, std::string_view label, BytesView context, size_t len);
Bytes deriveSecret(BytesView secret, std::string_view label);
Bytes deriveTreeSecret(BytesView secret, std::string_view label, uint32_t generation, size_t len);
Bytes refHash(std::string_view label, BytesView value);
Bytes signWithLabel(BytesView priv, std::string_view label, BytesView content);
bool verifyWithLabel(BytesView pub, std::string_view label, BytesView content, BytesView sig);
// What SignWithLabel signs: the labelled content (for checks made in a batch).
Bytes signContent(std::string_view label, BytesView content);
HpkeCiphertext encryptWithLabel(BytesView pub, std::string_view label, BytesView context, BytesView pt);
Bytes decryptWithLabel(BytesView priv, std::string_view label, BytesView context, const HpkeCiphertext& ct);

// The HPKE context info of EncryptWithLabel(label, context), reduced once to its info hash so
// that many recipients of one large context (a Welcome's encrypted GroupInfo) share the work.
struct LabelledInfo {
  Bytes infoHash;
};
LabelledInfo labelledInfo(std::string_view label, BytesView context);
HpkeCiphertext encryptWithLabel(BytesView pub, const LabelledInfo& info, BytesView pt);

// Equality of two MACs or tags whose time does not depend on where they differ.
bool equalTags(BytesView a, BytesView b);

// Wipes a secret buffer before it is released.
void wipe(Bytes& b);

}  // namespace tarn::mls::crypto
