#pragma once
// Epoch key schedule, PSK secret, transcript hashes and the secret tree with its sender ratchets.

#include <map>

#include "mls/core/messages.h"

namespace tarn::mls {

struct EpochSecrets {
  Bytes joiner_secret, welcome_secret, epoch_secret;
  Bytes sender_data_secret, encryption_secret, exporter_secret, external_secret;
  Bytes confirmation_key, membership_key, resumption_psk, epoch_authenticator, init_secret;

  // commit_secret and psk_secret may be empty (zero vectors are used).
  static EpochSecrets derive(BytesView initSecret, BytesView commitSecret, BytesView pskSecret,
                             const GroupContext& ctx);
  static EpochSecrets fromJoiner(BytesView joinerSecret, BytesView pskSecret, const GroupContext& ctx);
  void wipe();
};

Bytes welcomeSecret(BytesView joinerSecret, BytesView pskSecret);
Bytes exporterSecretOutput(BytesView exporterSecret, std::string_view label, BytesView context, size_t len);

struct PskInput {
  PreSharedKeyID id;
  Bytes psk;
};
Bytes pskSecret(const std::vector<PskInput>& psks);

Bytes confirmedTranscriptHash(BytesView interimBefore, uint16_t wireFormat, const FramedContent& content,
                              BytesView signature);
Bytes interimTranscriptHash(BytesView confirmed, BytesView confirmationTag);

struct KeyAndNonce {
  Bytes key, nonce;
  uint32_t generation = 0;
};

// Secret tree of one epoch. Node secrets are consumed as they are derived; used message keys are
// deleted. Out-of-order keys are kept for kOutOfOrder generations, at most kMaxForward ahead.
class SecretTree {
 public:
  static constexpr uint32_t kOutOfOrder = 5;
  static constexpr uint32_t kMaxForward = 1000;
  enum class Type : uint8_t { Handshake = 0, Application = 1 };

  SecretTree() = default;
  SecretTree(BytesView encryptionSecret, uint32_t nLeaves);

  KeyAndNonce next(uint32_t leaf, Type type);
  KeyAndNonce get(uint32_t leaf, Type type, uint32_t generation);

  void write(Writer& w) const;
  static SecretTree read(Reader& r);
  void wipe();

 private:
  struct Ratchet {
    uint32_t generation = 0;
    Bytes secret;
    std::map<uint32_t, std::pair<Bytes, Bytes>> kept;  // generation -> key, nonce
  };
  Ratchet& ratchet(uint32_t leaf, Type type);
  Bytes leafSecret(uint32_t leaf);
  static KeyAndNonce keysAt(const Ratchet& r);
  static void advance(Ratchet& r);

  uint32_t nLeaves_ = 0;
  std::map<uint32_t, Bytes> nodeSecrets_;  // node index -> secret not yet split
  std::map<uint32_t, Ratchet> ratchets_;   // leaf*2 + type
};

}  // namespace tarn::mls
