#pragma once
// RFC 9420 wire structures with their TLS encodings. read() refuses unknown selectors;
// the caller decides whether a whole buffer must be consumed (decodeExact).

#include <optional>
#include <variant>

#include "mls/core/codec.h"
#include "mls/core/crypto.h"

namespace tarn::mls {

constexpr uint16_t kMls10 = 1;

enum : uint16_t { kCredBasic = 1, kCredX509 = 2 };
enum : uint16_t {
  kExtApplicationId = 1,
  kExtRatchetTree = 2,
  kExtRequiredCapabilities = 3,
  kExtExternalPub = 4,
  kExtExternalSenders = 5,
};
enum : uint16_t {
  kWirePublic = 1,
  kWirePrivate = 2,
  kWireWelcome = 3,
  kWireGroupInfo = 4,
  kWireKeyPackage = 5,
};
enum : uint16_t {
  kPropAdd = 1,
  kPropUpdate = 2,
  kPropRemove = 3,
  kPropPsk = 4,
  kPropReInit = 5,
  kPropExternalInit = 6,
  kPropGce = 7,
};
enum : uint8_t { kContentApplication = 1, kContentProposal = 2, kContentCommit = 3 };
enum : uint8_t { kSenderMember = 1, kSenderExternal = 2, kSenderNewMemberProposal = 3, kSenderNewMemberCommit = 4 };
enum class LeafNodeSource : uint8_t { KeyPackage = 1, Update = 2, Commit = 3 };

struct Extension {
  uint16_t type = 0;
  Bytes data;
  bool operator==(const Extension&) const = default;
};

struct Credential {
  uint16_t type = kCredBasic;
  Bytes identity;                   // basic
  std::vector<Bytes> certificates;  // x509
  bool operator==(const Credential&) const = default;
};

struct Capabilities {
  std::vector<uint16_t> versions, cipher_suites, extensions, proposals, credentials;
  bool operator==(const Capabilities&) const = default;
};

struct Lifetime {
  uint64_t not_before = 0, not_after = 0;
  bool operator==(const Lifetime&) const = default;
};

struct LeafNode {
  Bytes encryption_key;
  Bytes signature_key;
  Credential credential;
  Capabilities capabilities;
  LeafNodeSource source = LeafNodeSource::KeyPackage;
  Lifetime lifetime;  // key_package source
  Bytes parent_hash;  // commit source
  std::vector<Extension> extensions;
  Bytes signature;

  // group id and leaf index are part of the signed data for update and commit sources.
  Bytes toBeSigned(BytesView groupId, uint32_t leafIndex) const;
  void sign(BytesView signaturePriv, BytesView groupId, uint32_t leafIndex);
  bool verifySignature(BytesView groupId, uint32_t leafIndex) const;
  bool operator==(const LeafNode&) const = default;
};

class KeyPackage {
 public:
  uint16_t version = kMls10;
  uint16_t cipher_suite = crypto::kSuite;
  Bytes init_key;
  LeafNode leaf_node;
  std::vector<Extension> extensions;
  Bytes signature;

  Bytes toBeSigned() const;
  Bytes ref() const;  // KeyPackageRef
  bool operator==(const KeyPackage&) const = default;
};

struct ParentNode {
  Bytes encryption_key;
  Bytes parent_hash;
  std::vector<uint32_t> unmerged_leaves;
  bool operator==(const ParentNode&) const = default;
};

using Node = std::variant<LeafNode, ParentNode>;

struct PreSharedKeyID {
  uint8_t psktype = 1;  // 1 external, 2 resumption
  Bytes psk_id;
  uint8_t usage = 1;
  Bytes psk_group_id;
  uint64_t psk_epoch = 0;
  Bytes psk_nonce;
  bool operator==(const PreSharedKeyID&) const = default;
};

struct ReInit {
  Bytes group_id;
  uint16_t version = kMls10;
  uint16_t cipher_suite = 0;
  std::vector<Extension> extensions;
  bool operator==(const ReInit&) const = default;
};

struct Proposal {
  uint16_t type = 0;
  KeyPackage add;                     // kPropAdd
  LeafNode update;                    // kPropUpdate
  uint32_t remove = 0;                // kPropRemove
  PreSharedKeyID psk;                 // kPropPsk
  ReInit reinit;                      // kPropReInit
  Bytes kem_output;                   // kPropExternalInit
  std::vector<Extension> extensions;  // kPropGce
  bool operator==(const Proposal&) const = default;
};

struct ProposalOrRef {
  uint8_t type = 1;  // 1 proposal, 2 reference
  Proposal proposal;
  Bytes reference;
  bool operator==(const ProposalOrRef&) const = default;
};

struct UpdatePathNode {
  Bytes encryption_key;
  std::vector<crypto::HpkeCiphertext> encrypted_path_secret;
};

struct UpdatePath {
  LeafNode leaf_node;
  std::vector<UpdatePathNode> nodes;
};

struct Commit {
  std::vector<ProposalOrRef> proposals;
  std::optional<UpdatePath> path;
};

struct Sender {
  uint8_t type = kSenderMember;
  uint32_t index = 0;  // member leaf index or external sender index
  bool operator==(const Sender&) const = default;
};

struct FramedContent {
  Bytes group_id;
  uint64_t epoch = 0;
  Sender sender;
  Bytes authenticated_data;
  uint8_t content_type = kContentApplication;
  Bytes application_data;
  Proposal proposal;
  Commit commit;
};

struct FramedContentAuthData {
  Bytes signature;
  Bytes confirmation_tag;  // commits only
};

struct GroupContext {
  uint16_t version = kMls10;
  uint16_t cipher_suite = crypto::kSuite;
  Bytes group_id;
  uint64_t epoch = 0;
  Bytes tree_hash;
  Bytes confirmed_transcript_hash;
  std::vector<Extension> extensions;
  bool operator==(const GroupContext&) const = default;
};

struct AuthenticatedContent {
  uint16_t wire_format = kWirePublic;
  FramedContent content;
  FramedContentAuthData auth;
};

struct PublicMessage {
  FramedContent content;
  FramedContentAuthData auth;
  Bytes membership_tag;  // member senders only
};

struct PrivateMessage {
  Bytes group_id;
  uint64_t epoch = 0;
  uint8_t content_type = kContentApplication;
  Bytes authenticated_data;
  Bytes encrypted_sender_data;
  Bytes ciphertext;
};

struct GroupInfo {
  GroupContext group_context;
  std::vector<Extension> extensions;
  Bytes confirmation_tag;
  uint32_t signer = 0;
  Bytes signature;
  Bytes toBeSigned() const;
};

struct GroupSecrets {
  Bytes joiner_secret;
  std::optional<Bytes> path_secret;
  std::vector<PreSharedKeyID> psks;
};

struct EncryptedGroupSecrets {
  Bytes new_member;
  crypto::HpkeCiphertext encrypted_group_secrets;
};

struct Welcome {
  uint16_t cipher_suite = crypto::kSuite;
  std::vector<EncryptedGroupSecrets> secrets;
  Bytes encrypted_group_info;
};

struct MlsMessage {
  uint16_t version = kMls10;
  uint16_t wire_format = kWirePrivate;
  std::variant<PublicMessage, PrivateMessage, Welcome, GroupInfo, KeyPackage> body;
};

// Encoders and decoders, one pair per structure.
#define TARN_MLS_CODEC(T)            \
  void write(Writer& w, const T& v); \
  void read(Reader& r, T& v);
TARN_MLS_CODEC(Extension)
TARN_MLS_CODEC(Credential)
TARN_MLS_CODEC(Capabilities)
TARN_MLS_CODEC(LeafNode)
TARN_MLS_CODEC(KeyPackage)
TARN_MLS_CODEC(ParentNode)
TARN_MLS_CODEC(Node)
TARN_MLS_CODEC(PreSharedKeyID)
TARN_MLS_CODEC(Proposal)
TARN_MLS_CODEC(ProposalOrRef)
TARN_MLS_CODEC(crypto::HpkeCiphertext)
TARN_MLS_CODEC(UpdatePathNode)
TARN_MLS_CODEC(UpdatePath)
TARN_MLS_CODEC(Commit)
TARN_MLS_CODEC(Sender)
TARN_MLS_CODEC(FramedContent)
TARN_MLS_CODEC(GroupContext)
TARN_MLS_CODEC(AuthenticatedContent)
TARN_MLS_CODEC(PublicMessage)
TARN_MLS_CODEC(PrivateMessage)
TARN_MLS_CODEC(GroupInfo)
TARN_MLS_CODEC(GroupSecrets)
TARN_MLS_CODEC(EncryptedGroupSecrets)
TARN_MLS_CODEC(Welcome)
TARN_MLS_CODEC(MlsMessage)
#undef TARN_MLS_CODEC

void writeAuth(Writer& w, const FramedContentAuthData& a, uint8_t contentType);
void readAuth(Reader& r, FramedContentAuthData& a, uint8_t contentType);
void writeExtensions(Writer& w, const std::vector<Extension>& e);
std::vector<Extension> readExtensions(Reader& r);

template <class T>
Bytes encode(const T& v) {
  Writer w;
  write(w, v);
  return w.take();
}

template <class T>
T decode(BytesView b) {
  T v;
  Reader r(b);
  read(r, v);
  r.finish();
  return v;
}

// FramedContentTBS: signed by the sender; the context goes in for member and new-member-commit senders.
Bytes framedContentTbs(uint16_t wireFormat, const FramedContent& c, const GroupContext* ctx);

}  // namespace tarn::mls
