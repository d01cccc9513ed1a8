#pragma once
// One MLS group as this device sees it: the current epoch, an optional staged (pending) own commit,
// framing (PrivateMessage and PublicMessage), commit creation and processing with TreeKEM paths,
// and Welcome creation and joining. Errors are thrown as ProtocolError; the device maps them.

#include <functional>
#include <map>
#include <set>

#include "mls/core/key_schedule.h"
#include "mls/core/ratchet_tree.h"

namespace tarn::mls {

// Private HPKE keys of tree nodes this member knows, by node index (with the public key they match).
struct NodeKey {
  Bytes priv, pub;
};

struct GroupState {
  GroupContext ctx;
  RatchetTree tree;
  uint32_t ownLeaf = 0;
  bool active = true;
  Bytes interim;
  EpochSecrets secrets;
  SecretTree secretTree;
  std::map<uint32_t, NodeKey> nodeKeys;

  void write(Writer& w) const;
  static GroupState read(Reader& r);
};

struct FramingPolicy {
  bool acceptPublicHandshake = false;  // the device accepts PrivateMessage handshakes only
  bool allowReferences = false;        // proposals by reference need a cache the device never keeps
};

// Lookups for pre-shared keys named by commits or Welcomes; an empty function refuses all.
struct PskResolver {
  std::function<std::optional<Bytes>(const Bytes& pskId)> external;
  std::function<std::optional<Bytes>(const Bytes& groupId, uint64_t epoch)> resumption;
};

struct CachedProposal {
  Proposal proposal;
  Sender sender;
};

class Group {
 public:
  // Epoch 0 with one member: the caller's leaf (source key_package) and its encryption private key.
  static Group create(BytesView groupId, LeafNode ownLeaf, Bytes leafPriv);

  struct JoinKeys {
    const KeyPackage* keyPackage;
    BytesView initPriv;
    BytesView encryptionPriv;
  };
  // Throws ProtocolError; `externalTree` only for callers that deliver the tree out of band.
  static Group join(const Welcome& welcome, const JoinKeys& keys, const RatchetTree* externalTree,
                    const PskResolver& psks);

  const Bytes& groupId() const { return cur_.ctx.group_id; }
  uint64_t epoch() const { return cur_.ctx.epoch; }
  uint32_t ownLeaf() const { return cur_.ownLeaf; }
  bool active() const { return cur_.active; }
  bool hasPending() const { return pending_.has_value(); }
  const GroupState& state() const { return cur_; }
  const RatchetTree& tree() const { return cur_.tree; }

  struct CommitOutput {
    MlsMessage message;
    std::optional<Welcome> welcome;
  };
  // Builds a commit of Adds then Removes, signs and stages it; a Remove forces an UpdatePath.
  CommitOutput commit(const std::vector<const KeyPackage*>& adds, const std::vector<uint32_t>& removes,
                      BytesView signaturePriv);
  void mergePending();
  void clearPending() { pending_.reset(); }

  MlsMessage encryptApplication(BytesView plaintext, BytesView signaturePriv);

  struct Processed {
    uint8_t content_type = 0;
    Bytes application_data;
    std::optional<Proposal> proposal;
    Bytes proposalRef;
    Sender sender;
    std::optional<GroupState> staged;  // commits
  };
  Processed process(const MlsMessage& msg, const FramingPolicy& policy, const PskResolver& psks = {});
  void mergeStaged(GroupState next);
  void cacheProposal(const Processed& p);

  void write(Writer& w) const;
  static Group read(Reader& r);

 private:
  GroupState cur_;
  std::optional<GroupState> pending_;
  std::map<Bytes, CachedProposal> proposals_;  // by reference, this epoch only
};

// Tree changes of one proposal (Add, Update, Remove), shared with the tree-operation checks.
// Returns the new leaf index for an Add.
std::optional<uint32_t> applyToTree(RatchetTree& tree, const Proposal& p, uint32_t sender);

// Framing helpers, exposed for the message-protection checks.
MlsMessage protectPrivate(const FramedContent& content, BytesView signaturePriv, const GroupContext& ctx,
                          SecretTree& st, BytesView senderDataSecret);
MlsMessage protectPublic(const FramedContent& content, BytesView signaturePriv, const GroupContext& ctx,
                         BytesView membershipKey);
AuthenticatedContent unprotectPrivate(const PrivateMessage& m, SecretTree& st, BytesView senderDataSecret);
// Checks membership tag (member senders) and returns the content; the signature is checked by the caller.
AuthenticatedContent unprotectPublic(const PublicMessage& m, const GroupContext& ctx, BytesView membershipKey);
bool verifyContent(const AuthenticatedContent& ac, const GroupContext& ctx, BytesView signaturePub);

bool validKeyPackage(const KeyPackage& kp);

// TreeKEM on receipt: merge a path into the tree (proposals already applied) and check its parent
// hashes; then decrypt the receiver's path secret and derive the keys above it.
std::vector<RatchetTree::PathStep> mergeUpdatePath(RatchetTree& tree, uint32_t sender, const UpdatePath& path,
                                                   BytesView groupId);
struct PathDecryption {
  uint32_t node = 0;  // where the receiver's path secret lands
  Bytes pathSecret;
  Bytes commitSecret;
};
PathDecryption decryptUpdatePath(const RatchetTree& tree, const std::vector<RatchetTree::PathStep>& fdp,
                                 uint32_t receiver, const UpdatePath& path, const std::map<uint32_t, NodeKey>& keys,
                                 const std::set<uint32_t>& excluded, BytesView provisionalContext,
                                 std::map<uint32_t, NodeKey>& newKeys);

}  // namespace tarn::mls
