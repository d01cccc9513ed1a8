#include "mls/core/group.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#include "mls/core/parallel.h"

namespace tarn::mls {
using namespace crypto;

namespace {

[[noreturn]] void fail(const std::string& what) { throw ProtocolError(what); }

void writeSecrets(Writer& w, const EpochSecrets& s) {
  for (const Bytes* b :
       {&s.sender_data_secret, &s.encryption_secret, &s.exporter_secret, &s.external_secret, &s.confirmation_key,
        &s.membership_key, &s.resumption_psk, &s.epoch_authenticator, &s.init_secret})
    w.vec(*b);
}

EpochSecrets readSecrets(Reader& r) {
  EpochSecrets s;
  for (Bytes* b : {&s.sender_data_secret, &s.encryption_secret, &s.exporter_secret, &s.external_secret,
                   &s.confirmation_key, &s.membership_key, &s.resumption_psk, &s.epoch_authenticator, &s.init_secret})
    *b = r.vec();
  return s;
}

Bytes contentAad(const Bytes& groupId, uint64_t epoch, uint8_t type, const Bytes& ad) {
  Writer w;
  w.vec(groupId);
  w.u64(epoch);
  w.u8(type);
  w.vec(ad);
  return w.take();
}

Bytes senderDataAad(const Bytes& groupId, uint64_t epoch, uint8_t type) {
  Writer w;
  w.vec(groupId);
  w.u64(epoch);
  w.u8(type);
  return w.take();
}

Bytes ciphertextSample(const Bytes& ct) { return Bytes(ct.begin(), ct.begin() + std::min(ct.size(), kNh)); }

Bytes proposalRef(const AuthenticatedContent& ac) { return refHash("MLS 1.0 Proposal Reference", encode(ac)); }

bool contains(const std::vector<uint16_t>& v, uint16_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

Bytes membershipTag(const AuthenticatedContent& ac, const GroupContext& ctx, BytesView key) {
  Writer w;
  w.raw(framedContentTbs(ac.wire_format, ac.content, &ctx));
  writeAuth(w, ac.auth, ac.content.content_type);
  return hmac(key, w.bytes());
}

struct PathSecrets {
  std::vector<Bytes> secrets;  // one per filtered-direct-path step
  Bytes commitSecret;
};

}  // namespace

bool validKeyPackage(const KeyPackage& kp) {
  if (kp.version != kMls10 || kp.cipher_suite != kSuite) return false;
  const LeafNode& l = kp.leaf_node;
  if (l.source != LeafNodeSource::KeyPackage) return false;
  if (kp.init_key == l.encryption_key) return false;
  if (!contains(l.capabilities.versions, kMls10) || !contains(l.capabilities.cipher_suites, kSuite)) return false;
  if (!contains(l.capabilities.credentials, l.credential.type)) return false;
  if (!verifyWithLabel(l.signature_key, "KeyPackageTBS", kp.toBeSigned(), kp.signature)) return false;
  return l.verifySignature({}, 0);
}

std::optional<uint32_t> applyToTree(RatchetTree& tree, const Proposal& p, uint32_t sender) {
  switch (p.type) {
    case kPropAdd:
      return tree.addLeaf(p.add.leaf_node);
    case kPropUpdate:
      if (!tree.leaf(sender)) fail("update from a blank leaf");
      tree.setLeaf(sender, p.update);
      tree.blankDirectPath(sender);
      return std::nullopt;
    case kPropRemove:
      if (!tree.leaf(p.remove)) fail("remove of a blank leaf");
      tree.blankLeafAndPath(p.remove);
      tree.truncate();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// ---- framing ----

MlsMessage protectPrivate(const FramedContent& content, BytesView sigPriv, const GroupContext& ctx, SecretTree& st,
                          BytesView senderDataSecret) {
  FramedContentAuthData auth;
  auth.signature = signWithLabel(sigPriv, "FramedContentTBS", framedContentTbs(kWirePrivate, content, &ctx));
  if (content.content_type == kContentCommit) fail("commits are framed by the commit builder");
  Writer pt;
  if (content.content_type == kContentApplication)
    pt.vec(content.application_data);
  else
    write(pt, content.proposal);
  writeAuth(pt, auth, content.content_type);
  MlsMessage msg;
  msg.wire_format = kWirePrivate;
  PrivateMessage pm;
  pm.group_id = content.group_id;
  pm.epoch = content.epoch;
  pm.content_type = content.content_type;
  pm.authenticated_data = content.authenticated_data;
  auto type = content.content_type == kContentApplication ? SecretTree::Type::Application : SecretTree::Type::Handshake;
  KeyAndNonce kn = st.next(content.sender.index, type);
  Bytes guard = randomBytes(4);
  for (int i = 0; i < 4; ++i) kn.nonce[size_t(i)] ^= guard[size_t(i)];
  pm.ciphertext =
      aeadSeal(kn.key, kn.nonce, contentAad(pm.group_id, pm.epoch, pm.content_type, pm.authenticated_data), pt.bytes());
  wipe(kn.key);
  wipe(pt.bytes());
  Writer sd;
  sd.u32(content.sender.index);
  sd.u32(kn.generation);
  sd.raw(guard);
  Bytes sample = ciphertextSample(pm.ciphertext);
  Bytes sdKey = expandWithLabel(senderDataSecret, "key", sample, kNk);
  Bytes sdNonce = expandWithLabel(senderDataSecret, "nonce", sample, kNn);
  pm.encrypted_sender_data =
      aeadSeal(sdKey, sdNonce, senderDataAad(pm.group_id, pm.epoch, pm.content_type), sd.bytes());
  wipe(sdKey);
  msg.body = std::move(pm);
  return msg;
}

// Private framing of a commit whose signature and confirmation tag are already made.
static MlsMessage protectPrivateCommit(const FramedContent& content, const FramedContentAuthData& auth, SecretTree& st,
                                       BytesView senderDataSecret) {
  Writer pt;
  write(pt, content.commit);
  writeAuth(pt, auth, kContentCommit);
  PrivateMessage pm;
  pm.group_id = content.group_id;
  pm.epoch = content.epoch;
  pm.content_type = kContentCommit;
  pm.authenticated_data = content.authenticated_data;
  KeyAndNonce kn = st.next(content.sender.index, SecretTree::Type::Handshake);
  Bytes guard = randomBytes(4);
  for (int i = 0; i < 4; ++i) kn.nonce[size_t(i)] ^= guard[size_t(i)];
  pm.ciphertext =
      aeadSeal(kn.key, kn.nonce, contentAad(pm.group_id, pm.epoch, pm.content_type, pm.authenticated_data), pt.bytes());
  wipe(kn.key);
  Writer sd;
  sd.u32(content.sender.index);
  sd.u32(kn.generation);
  sd.raw(guard);
  Bytes sample = ciphertextSample(pm.ciphertext);
  Bytes sdKey = expandWithLabel(senderDataSecret, "key", sample, kNk);
  Bytes sdNonce = expandWithLabel(senderDataSecret, "nonce", sample, kNn);
  pm.encrypted_sender_data =
      aeadSeal(sdKey, sdNonce, senderDataAad(pm.group_id, pm.epoch, pm.content_type), sd.bytes());
  wipe(sdKey);
  MlsMessage msg;
  msg.wire_format = kWirePrivate;
  msg.body = std::move(pm);
  return msg;
}

MlsMessage protectPublic(const FramedContent& content, BytesView sigPriv, const GroupContext& ctx,
                         BytesView membershipKey) {
  AuthenticatedContent ac;
  ac.wire_format = kWirePublic;
  ac.content = content;
  ac.auth.signature = signWithLabel(sigPriv, "FramedContentTBS", framedContentTbs(kWirePublic, content, &ctx));
  PublicMessage pm;
  pm.content = content;
  pm.auth = ac.auth;
  if (content.sender.type == kSenderMember) pm.membership_tag = membershipTag(ac, ctx, membershipKey);
  MlsMessage msg;
  msg.wire_format = kWirePublic;
  msg.body = std::move(pm);
  return msg;
}

AuthenticatedContent unprotectPrivate(const PrivateMessage& pm, SecretTree& st, BytesView senderDataSecret) {
  Bytes sample = ciphertextSample(pm.ciphertext);
  Bytes sdKey = expandWithLabel(senderDataSecret, "key", sample, kNk);
  Bytes sdNonce = expandWithLabel(senderDataSecret, "nonce", sample, kNn);
  Bytes sd = aeadOpen(sdKey, sdNonce, senderDataAad(pm.group_id, pm.epoch, pm.content_type), pm.encrypted_sender_data);
  wipe(sdKey);
  Reader sr(sd);
  uint32_t leaf = sr.u32();
  uint32_t generation = sr.u32();
  BytesView guard = sr.raw(4);
  sr.finish();
  auto type = pm.content_type == kContentApplication ? SecretTree::Type::Application : SecretTree::Type::Handshake;
  KeyAndNonce kn = st.get(leaf, type, generation);
  for (int i = 0; i < 4; ++i) kn.nonce[size_t(i)] ^= guard[size_t(i)];
  Bytes pt = aeadOpen(kn.key, kn.nonce, contentAad(pm.group_id, pm.epoch, pm.content_type, pm.authenticated_data),
                      pm.ciphertext);
  wipe(kn.key);
  AuthenticatedContent ac;
  ac.wire_format = kWirePrivate;
  ac.content.group_id = pm.group_id;
  ac.content.epoch = pm.epoch;
  ac.content.sender = {kSenderMember, leaf};
  ac.content.authenticated_data = pm.authenticated_data;
  ac.content.content_type = pm.content_type;
  Reader r(pt);
  switch (pm.content_type) {
    case kContentApplication:
      ac.content.application_data = r.vec();
      break;
    case kContentProposal:
      read(r, ac.content.proposal);
      break;
    case kContentCommit:
      read(r, ac.content.commit);
      break;
    default:
      throw DecodeError("unknown content type");
  }
  readAuth(r, ac.auth, pm.content_type);
  while (!r.empty())
    if (r.u8() != 0) throw DecodeError("non-zero padding");
  wipe(pt);
  return ac;
}

AuthenticatedContent unprotectPublic(const PublicMessage& pm, const GroupContext& ctx, BytesView membershipKey) {
  AuthenticatedContent ac{kWirePublic, pm.content, pm.auth};
  if (pm.content.sender.type == kSenderMember) {
    if (!equalTags(membershipTag(ac, ctx, membershipKey), pm.membership_tag)) fail("membership tag mismatch");
  }
  return ac;
}

bool verifyContent(const AuthenticatedContent& ac, const GroupContext& ctx, BytesView sigPub) {
  return verifyWithLabel(sigPub, "FramedContentTBS", framedContentTbs(ac.wire_format, ac.content, &ctx),
                         ac.auth.signature);
}

// ---- state ----

void GroupState::write(Writer& w) const {
  mls::write(w, ctx);
  tree.write(w);
  w.u32(ownLeaf);
  w.u8(active ? 1 : 0);
  w.vec(interim);
  writeSecrets(w, secrets);
  secretTree.write(w);
  w.u32(uint32_t(nodeKeys.size()));
  for (auto& [n, k] : nodeKeys) {
    w.u32(n);
    w.vec(k.priv);
    w.vec(k.pub);
  }
}

GroupState GroupState::read(Reader& r) {
  GroupState s;
  mls::read(r, s.ctx);
  s.tree = RatchetTree::read(r);
  s.ownLeaf = r.u32();
  s.active = r.u8() != 0;
  s.interim = r.vec();
  s.secrets = readSecrets(r);
  s.secretTree = SecretTree::read(r);
  for (uint32_t n = r.u32(); n > 0; --n) {
    uint32_t idx = r.u32();
    NodeKey k;
    k.priv = r.vec();
    k.pub = r.vec();
    s.nodeKeys[idx] = std::move(k);
  }
  return s;
}

void Group::write(Writer& w) const {
  cur_.write(w);
  if (pending_) {
    w.u8(1);
    pending_->write(w);
  } else {
    w.u8(0);
  }
}

Group Group::read(Reader& r) {
  Group g;
  g.cur_ = GroupState::read(r);
  if (r.u8() == 1) g.pending_ = GroupState::read(r);
  return g;
}

namespace {

// Drops private keys whose node changed or went blank.
void pruneKeys(GroupState& s) {
  for (auto it = s.nodeKeys.begin(); it != s.nodeKeys.end();) {
    const Bytes* pub = it->first < s.tree.nodeCount() ? s.tree.encryptionKey(it->first) : nullptr;
    if (!pub || *pub != it->second.pub) {
      wipe(it->second.priv);
      it = s.nodeKeys.erase(it);
    } else {
      ++it;
    }
  }
}

void startEpoch(GroupState& s, EpochSecrets secrets, BytesView confirmationTag) {
  s.secrets.wipe();
  s.secretTree.wipe();
  s.secrets = std::move(secrets);
  s.interim = interimTranscriptHash(s.ctx.confirmed_transcript_hash, confirmationTag);
  s.secretTree = SecretTree(s.secrets.encryption_secret, s.tree.leafCount());
  // Only the per-epoch secrets are kept; the ones that made them are not needed any more.
  for (Bytes* b : {&s.secrets.joiner_secret, &s.secrets.welcome_secret, &s.secrets.epoch_secret}) {
    wipe(*b);
    b->clear();
  }
}

LeafNode commitLeaf(const LeafNode& old, Bytes encryptionPub, Bytes parentHash) {
  LeafNode l = old;
  l.encryption_key = std::move(encryptionPub);
  l.source = LeafNodeSource::Commit;
  l.lifetime = {};
  l.parent_hash = std::move(parentHash);
  l.signature.clear();
  return l;
}

// Sets parent hashes along the filtered direct path (root first) and returns the leaf's parent hash.
Bytes chainParentHashes(RatchetTree& tree, const std::vector<RatchetTree::PathStep>& fdp) {
  Bytes above;
  for (size_t i = fdp.size(); i-- > 0;) {
    ParentNode p = *tree.parentNode(fdp[i].node);
    p.parent_hash = above;
    tree.setNode(fdp[i].node, Node(p));
    above = tree.parentHashFor(fdp[i].node, fdp[i].copath);
  }
  return above;
}

GroupContext provisionalContext(const GroupState& s, const RatchetTree& tree, const std::vector<Extension>& ext) {
  GroupContext c = s.ctx;
  c.epoch = s.ctx.epoch + 1;
  c.tree_hash = tree.treeHash();
  c.extensions = ext;
  return c;
}

Bytes resolvePsks(const std::vector<PreSharedKeyID>& ids, const PskResolver& r) {
  if (ids.empty()) return {};
  std::vector<PskInput> in;
  for (auto& id : ids) {
    std::optional<Bytes> psk;
    if (id.psktype == 1 && r.external) psk = r.external(id.psk_id);
    if (id.psktype == 2 && r.resumption) psk = r.resumption(id.psk_group_id, id.psk_epoch);
    if (!psk) fail("unknown pre-shared key");
    in.push_back({id, std::move(*psk)});
  }
  return pskSecret(in);
}

}  // namespace

std::vector<RatchetTree::PathStep> mergeUpdatePath(RatchetTree& tree, uint32_t sender, const UpdatePath& path,
                                                   BytesView groupId) {
  const LeafNode& leaf = path.leaf_node;
  if (leaf.source != LeafNodeSource::Commit || !leaf.verifySignature(groupId, sender)) fail("invalid commit leaf node");
  for (uint32_t i = 0; i < tree.leafCount(); ++i) {
    auto* l = tree.leaf(i);
    if (i != sender && l && (l->encryption_key == leaf.encryption_key || l->signature_key == leaf.signature_key))
      fail("duplicate key in commit leaf node");
  }
  tree.setLeaf(sender, leaf);
  tree.blankDirectPath(sender);
  auto fdp = tree.filteredDirectPath(sender);
  if (fdp.size() != path.nodes.size()) fail("path length does not match the tree");
  for (size_t i = 0; i < fdp.size(); ++i) {
    ParentNode pn;
    pn.encryption_key = path.nodes[i].encryption_key;
    tree.setNode(fdp[i].node, Node(pn));
  }
  if (chainParentHashes(tree, fdp) != leaf.parent_hash) fail("parent hash mismatch in path");
  return fdp;
}

PathDecryption decryptUpdatePath(const RatchetTree& tree, const std::vector<RatchetTree::PathStep>& fdp,
                                 uint32_t receiver, const UpdatePath& path, const std::map<uint32_t, NodeKey>& keys,
                                 const std::set<uint32_t>& excluded, BytesView provisionalContext,
                                 std::map<uint32_t, NodeKey>& newKeys) {
  uint32_t own = tree::leafNode(receiver);
  size_t step = 0;
  while (step < fdp.size() && !tree::inSubtree(fdp[step].copath, own)) ++step;
  if (step == fdp.size()) fail("no path step covers this member");
  std::vector<uint32_t> res;
  for (uint32_t r : tree.resolution(fdp[step].copath))
    if (!excluded.count(r)) res.push_back(r);
  if (res.size() != path.nodes[step].encrypted_path_secret.size()) fail("wrong number of path ciphertexts");
  size_t pos = res.size();
  for (size_t i = 0; i < res.size() && pos == res.size(); ++i) {
    auto it = keys.find(res[i]);
    if (it != keys.end() && tree::inSubtree(res[i], own)) pos = i;
  }
  if (pos == res.size()) fail("no private key for the path");
  PathDecryption out;
  out.node = fdp[step].node;
  Bytes ps = decryptWithLabel(keys.at(res[pos]).priv, "UpdatePathNode", provisionalContext,
                              path.nodes[step].encrypted_path_secret[pos]);
  out.pathSecret = ps;
  for (size_t i = step; i < fdp.size(); ++i) {
    if (i > step) {
      Bytes n = deriveSecret(ps, "path");
      wipe(ps);
      ps = std::move(n);
    }
    Bytes ns = deriveSecret(ps, "node");
    KeyPair kp = hpkeDeriveKeyPair(ns);
    wipe(ns);
    if (kp.pub != path.nodes[i].encryption_key) fail("path secret does not match the public key");
    newKeys[fdp[i].node] = {kp.priv, kp.pub};
  }
  out.commitSecret = deriveSecret(ps, "path");
  wipe(ps);
  return out;
}

Group Group::create(BytesView groupId, LeafNode ownLeaf, Bytes leafPriv) {
  Group g;
  GroupState& s = g.cur_;
  s.ctx.group_id.assign(groupId.begin(), groupId.end());
  s.ctx.epoch = 0;
  Bytes pub = ownLeaf.encryption_key;
  s.tree.addLeaf(std::move(ownLeaf));
  s.ctx.tree_hash = s.tree.treeHash();
  s.ownLeaf = 0;
  s.nodeKeys[0] = {std::move(leafPriv), std::move(pub)};
  Bytes init = randomBytes(kNh);
  EpochSecrets secrets = EpochSecrets::derive(init, {}, {}, s.ctx);
  wipe(init);
  Bytes tag = hmac(secrets.confirmation_key, s.ctx.confirmed_transcript_hash);
  startEpoch(s, std::move(secrets), tag);
  return g;
}

Group::CommitOutput Group::commit(const std::vector<const KeyPackage*>& adds, const std::vector<uint32_t>& removes,
                                  BytesView sigPriv) {
  if (!cur_.active) fail("group is inactive");
  if (pending_) fail("a commit is already pending");
  GroupState next = cur_;
  const uint32_t self = cur_.ownLeaf;
  Commit commit;
  std::vector<std::pair<uint32_t, const KeyPackage*>> added;
  // Signature keys of the members, viewed in place (cur_ and the key packages outlive this call).
  auto keyOf = [](const Bytes& b) { return std::string_view(reinterpret_cast<const char*>(b.data()), b.size()); };
  std::unordered_set<std::string_view> seenSig;
  seenSig.reserve(cur_.tree.leafCount() + adds.size());
  for (uint32_t i = 0; i < cur_.tree.leafCount(); ++i)
    if (auto* l = cur_.tree.leaf(i)) seenSig.insert(keyOf(l->signature_key));
  for (uint32_t r : removes) {
    if (r == self) fail("cannot remove own leaf");
    if (!cur_.tree.leaf(r)) fail("no member at leaf " + std::to_string(r));
  }
  if (std::set<uint32_t>(removes.begin(), removes.end()).size() != removes.size()) fail("leaf removed twice");
  for (uint32_t r : removes) {
    ProposalOrRef por;
    por.proposal.type = kPropRemove;
    por.proposal.remove = r;
    commit.proposals.push_back(por);
  }
  // Removals free their leaves first, then Adds fill the leftmost blanks.
  for (uint32_t r : removes) {
    seenSig.erase(keyOf(cur_.tree.leaf(r)->signature_key));
    next.tree.blankLeafAndPath(r);
  }
  next.tree.truncate();
  std::vector<ProposalOrRef> addProps;
  for (const KeyPackage* kp : adds) {
    if (!seenSig.insert(keyOf(kp->leaf_node.signature_key)).second) fail("key package of an existing member");
    ProposalOrRef por;
    por.proposal.type = kPropAdd;
    por.proposal.add = *kp;
    addProps.push_back(std::move(por));
    added.push_back({next.tree.addLeaf(kp->leaf_node), kp});
  }
  commit.proposals.insert(commit.proposals.begin(), std::make_move_iterator(addProps.begin()),
                          std::make_move_iterator(addProps.end()));

  Bytes commitSecret;
  std::vector<Bytes> pathSecrets;
  std::vector<RatchetTree::PathStep> fdp;
  bool needPath = !removes.empty() || (adds.empty() && removes.empty());
  if (needPath) {
    next.tree.blankDirectPath(self);
    fdp = next.tree.filteredDirectPath(self);
    KeyPair leafKeys = hpkeGenerate();
    Bytes ps = randomBytes(kNh);
    std::vector<KeyPair> nodeKeys;
    for (size_t i = 0; i < fdp.size(); ++i) {
      if (i > 0) ps = deriveSecret(pathSecrets.back(), "path");
      pathSecrets.push_back(ps);
      Bytes nodeSecret = deriveSecret(ps, "node");
      nodeKeys.push_back(hpkeDeriveKeyPair(nodeSecret));
      wipe(nodeSecret);
      ParentNode pn;
      pn.encryption_key = nodeKeys.back().pub;
      next.tree.setNode(fdp[i].node, Node(pn));
    }
    commitSecret = deriveSecret(pathSecrets.empty() ? ps : pathSecrets.back(), "path");
    wipe(ps);
    Bytes leafParentHash = chainParentHashes(next.tree, fdp);
    LeafNode leaf = commitLeaf(*cur_.tree.leaf(self), leafKeys.pub, leafParentHash);
    leaf.sign(sigPriv, cur_.ctx.group_id, self);
    next.tree.setLeaf(self, leaf);
    next.nodeKeys.clear();
    next.nodeKeys[tree::leafNode(self)] = {leafKeys.priv, leafKeys.pub};
    for (size_t i = 0; i < fdp.size(); ++i) next.nodeKeys[fdp[i].node] = {nodeKeys[i].priv, nodeKeys[i].pub};
    GroupContext prov = provisionalContext(cur_, next.tree, cur_.ctx.extensions);
    Bytes provBytes = encode(prov);
    UpdatePath path;
    path.leaf_node = leaf;
    std::set<uint32_t> addedNodes;
    for (auto& [idx, kp] : added) addedNodes.insert(tree::leafNode(idx));
    for (size_t i = 0; i < fdp.size(); ++i) {
      UpdatePathNode un;
      un.encryption_key = nodeKeys[i].pub;
      for (uint32_t r : next.tree.resolution(fdp[i].copath)) {
        if (addedNodes.count(r)) continue;
        un.encrypted_path_secret.push_back(
            encryptWithLabel(*next.tree.encryptionKey(r), "UpdatePathNode", provBytes, pathSecrets[i]));
      }
      path.nodes.push_back(std::move(un));
    }
    commit.path = std::move(path);
  }
  pruneKeys(next);

  FramedContent content;
  content.group_id = cur_.ctx.group_id;
  content.epoch = cur_.ctx.epoch;
  content.sender = {kSenderMember, self};
  content.content_type = kContentCommit;
  content.commit = std::move(commit);
  FramedContentAuthData auth;
  auth.signature = signWithLabel(sigPriv, "FramedContentTBS", framedContentTbs(kWirePrivate, content, &cur_.ctx));
  next.ctx = provisionalContext(cur_, next.tree, cur_.ctx.extensions);
  next.ctx.confirmed_transcript_hash = confirmedTranscriptHash(cur_.interim, kWirePrivate, content, auth.signature);
  EpochSecrets secrets = EpochSecrets::derive(cur_.secrets.init_secret, commitSecret, {}, next.ctx);
  wipe(commitSecret);
  auth.confirmation_tag = hmac(secrets.confirmation_key, next.ctx.confirmed_transcript_hash);

  CommitOutput out;
  if (!added.empty()) {
    GroupInfo gi;
    gi.group_context = next.ctx;
    gi.extensions.push_back({kExtRatchetTree, next.tree.encode()});
    gi.confirmation_tag = auth.confirmation_tag;
    gi.signer = self;
    gi.signature = signWithLabel(sigPriv, "GroupInfoTBS", gi.toBeSigned());
    Bytes ws = welcomeSecret(secrets.joiner_secret, {});
    Bytes key = expandWithLabel(ws, "key", {}, kNk), nonce = expandWithLabel(ws, "nonce", {}, kNn);
    wipe(ws);
    Welcome w;
    w.encrypted_group_info = aeadSeal(key, nonce, {}, encode(gi));
    wipe(key);
    // Every newcomer's secrets are sealed under the same context, hashed once; the seals are
    // independent of each other.
    LabelledInfo info = labelledInfo("Welcome", w.encrypted_group_info);
    w.secrets.resize(added.size());
    parallelFor(added.size(), [&](size_t k) {
      auto [idx, kp] = added[k];
      GroupSecrets gs;
      gs.joiner_secret = secrets.joiner_secret;
      if (needPath) {
        uint32_t ancestor = tree::commonAncestor(tree::leafNode(self), tree::leafNode(idx));
        for (size_t i = 0; i < fdp.size(); ++i)
          if (fdp[i].node == ancestor) gs.path_secret = pathSecrets[i];
      }
      Bytes plain = encode(gs);
      w.secrets[k] = {kp->ref(), encryptWithLabel(kp->init_key, info, plain)};
      wipe(plain);
      wipe(gs.joiner_secret);
      if (gs.path_secret) wipe(*gs.path_secret);
    });
    out.welcome = std::move(w);
  }
  for (auto& p : pathSecrets) wipe(p);

  out.message = protectPrivateCommit(content, auth, cur_.secretTree, cur_.secrets.sender_data_secret);
  startEpoch(next, std::move(secrets), auth.confirmation_tag);
  pending_ = std::move(next);
  return out;
}

void Group::mergePending() {
  if (!pending_) return;
  GroupState next = std::move(*pending_);
  pending_.reset();
  mergeStaged(std::move(next));
}

void Group::mergeStaged(GroupState next) {
  cur_.secrets.wipe();
  cur_.secretTree.wipe();
  cur_ = std::move(next);
  pending_.reset();
  proposals_.clear();
}

MlsMessage Group::encryptApplication(BytesView plaintext, BytesView sigPriv) {
  if (!cur_.active) fail("group is inactive");
  FramedContent c;
  c.group_id = cur_.ctx.group_id;
  c.epoch = cur_.ctx.epoch;
  c.sender = {kSenderMember, cur_.ownLeaf};
  c.content_type = kContentApplication;
  c.application_data.assign(plaintext.begin(), plaintext.end());
  return protectPrivate(c, sigPriv, cur_.ctx, cur_.secretTree, cur_.secrets.sender_data_secret);
}

void Group::cacheProposal(const Processed& p) {
  if (p.proposal) proposals_[p.proposalRef] = {*p.proposal, p.sender};
}

Group::Processed Group::process(const MlsMessage& msg, const FramingPolicy& policy, const PskResolver& psks) {
  if (!cur_.active) fail("group is inactive");
  AuthenticatedContent ac;
  if (auto* pm = std::get_if<PrivateMessage>(&msg.body)) {
    if (pm->group_id != cur_.ctx.group_id) fail("message of another group");
    if (pm->epoch != cur_.ctx.epoch) fail("message of another epoch");
    ac = unprotectPrivate(*pm, cur_.secretTree, cur_.secrets.sender_data_secret);
  } else if (auto* pub = std::get_if<PublicMessage>(&msg.body)) {
    if (pub->content.group_id != cur_.ctx.group_id) fail("message of another group");
    if (pub->content.epoch != cur_.ctx.epoch) fail("message of another epoch");
    if (pub->content.content_type == kContentApplication) fail("application message in public framing");
    if (!policy.acceptPublicHandshake) fail("public handshake messages are not accepted");
    ac = unprotectPublic(*pub, cur_.ctx, cur_.secrets.membership_key);
  } else {
    fail("not a protocol message");
  }
  const FramedContent& c = ac.content;
  Processed out;
  out.content_type = c.content_type;
  out.sender = c.sender;
  Bytes senderSig;
  if (c.sender.type == kSenderMember) {
    if (c.sender.index == cur_.ownLeaf) fail("message from own leaf");
    const LeafNode* l = cur_.tree.leaf(c.sender.index);
    if (!l) fail("sender is not a member");
    senderSig = l->signature_key;
  } else if (c.sender.type == kSenderNewMemberCommit) {
    if (c.content_type != kContentCommit || !c.commit.path) fail("invalid external commit");
    senderSig = c.commit.path->leaf_node.signature_key;
  } else if (c.sender.type == kSenderNewMemberProposal) {
    if (c.content_type != kContentProposal || c.proposal.type != kPropAdd) fail("invalid new member proposal");
    senderSig = c.proposal.add.leaf_node.signature_key;
  } else {
    fail("external senders are not supported");
  }
  if (!verifyContent(ac, cur_.ctx, senderSig)) fail("invalid message signature");

  if (c.content_type == kContentApplication) {
    out.application_data = c.application_data;
    return out;
  }
  if (c.content_type == kContentProposal) {
    out.proposal = c.proposal;
    out.proposalRef = proposalRef(ac);
    return out;
  }

  // A commit: resolve its proposals, apply them to a copy of the state, then its path.
  const Commit& commit = c.commit;
  std::vector<CachedProposal> props;
  for (auto& por : commit.proposals) {
    if (por.type == 1) {
      props.push_back({por.proposal, c.sender});
    } else {
      if (!policy.allowReferences) fail("proposals by reference are not accepted");
      auto it = proposals_.find(por.reference);
      if (it == proposals_.end()) fail("unknown proposal reference");
      props.push_back(it->second);
    }
  }
  GroupState next = cur_;
  bool external = c.sender.type == kSenderNewMemberCommit;
  bool pathRequired = props.empty() || external;
  std::vector<PreSharedKeyID> pskIds;
  std::optional<Bytes> externalInit;
  std::vector<Extension> extensions = cur_.ctx.extensions;
  std::set<uint32_t> addedNodes;
  auto byType = [&](uint16_t t) {
    std::vector<const CachedProposal*> v;
    for (auto& p : props)
      if (p.proposal.type == t) v.push_back(&p);
    return v;
  };
  for (auto& p : props) {
    uint16_t t = p.proposal.type;
    if (t != kPropAdd && t != kPropPsk && t != kPropReInit) pathRequired = true;
  }
  for (auto* p : byType(kPropGce)) extensions = p->proposal.extensions;
  std::set<uint32_t> touched;
  for (auto* p : byType(kPropUpdate)) {
    if (p->sender.type != kSenderMember) fail("update from a non-member");
    if (c.sender.type == kSenderMember && p->sender.index == c.sender.index) fail("committer cannot update itself");
    if (!touched.insert(p->sender.index).second) fail("two changes to one leaf");
    const LeafNode& l = p->proposal.update;
    if (l.source != LeafNodeSource::Update || !l.verifySignature(cur_.ctx.group_id, p->sender.index))
      fail("invalid update leaf node");
    applyToTree(next.tree, p->proposal, p->sender.index);
  }
  for (auto* p : byType(kPropRemove)) {
    uint32_t r = p->proposal.remove;
    if (c.sender.type == kSenderMember && r == c.sender.index) fail("committer cannot remove itself");
    if (!touched.insert(r).second) fail("two changes to one leaf");
    applyToTree(next.tree, p->proposal, 0);
  }
  auto addProps = byType(kPropAdd);
  std::vector<char> validAdds(addProps.size());
  parallelFor(addProps.size(), [&](size_t i) { validAdds[i] = validKeyPackage(addProps[i]->proposal.add); });
  for (size_t i = 0; i < addProps.size(); ++i) {
    if (!validAdds[i]) fail("invalid key package in add");
    addedNodes.insert(tree::leafNode(*applyToTree(next.tree, addProps[i]->proposal, 0)));
  }
  for (auto* p : byType(kPropPsk)) pskIds.push_back(p->proposal.psk);
  for (auto* p : byType(kPropExternalInit)) externalInit = p->proposal.kem_output;
  if (external && !externalInit) fail("external commit without external init");
  if (!byType(kPropReInit).empty()) fail("reinitialisation is not supported");
  if (pathRequired && !commit.path) fail("commit lacks a required path");

  uint32_t committer = c.sender.index;
  bool removedSelf = !next.tree.leaf(cur_.ownLeaf) ||
                     (next.tree.leaf(cur_.ownLeaf)->signature_key != cur_.tree.leaf(cur_.ownLeaf)->signature_key);
  Bytes commitSecret;
  if (commit.path) {
    const UpdatePath& path = *commit.path;
    const LeafNode& leaf = path.leaf_node;
    if (external) {
      committer = next.tree.addLeaf(leaf);
    }
    auto fdp = mergeUpdatePath(next.tree, committer, path, cur_.ctx.group_id);
    GroupContext prov = provisionalContext(cur_, next.tree, extensions);
    if (!removedSelf) {
      auto res =
          decryptUpdatePath(next.tree, fdp, cur_.ownLeaf, path, cur_.nodeKeys, addedNodes, encode(prov), next.nodeKeys);
      commitSecret = std::move(res.commitSecret);
      wipe(res.pathSecret);
    }
  }
  pruneKeys(next);
  if (removedSelf) next.active = false;

  next.ctx = provisionalContext(cur_, next.tree, extensions);
  next.ctx.confirmed_transcript_hash = confirmedTranscriptHash(cur_.interim, ac.wire_format, c, ac.auth.signature);
  if (removedSelf) {
    // A removed member cannot follow the new epoch; it only learns that it is out.
    next.secrets.wipe();
    next.secretTree = SecretTree();
    next.nodeKeys.clear();
    out.staged = std::move(next);
    return out;
  }
  Bytes pskSecretValue = resolvePsks(pskIds, psks);
  Bytes init = cur_.secrets.init_secret;
  if (externalInit) {
    KeyPair ext = hpkeDeriveKeyPair(cur_.secrets.external_secret);
    init = hpkeReceiveExport(*externalInit, ext.priv, {}, toBytes("MLS 1.0 external init secret"), kNh);
    wipe(ext.priv);
  }
  EpochSecrets secrets = EpochSecrets::derive(init, commitSecret, pskSecretValue, next.ctx);
  wipe(init);
  wipe(commitSecret);
  if (!equalTags(hmac(secrets.confirmation_key, next.ctx.confirmed_transcript_hash), ac.auth.confirmation_tag))
    fail("confirmation tag mismatch");
  startEpoch(next, std::move(secrets), ac.auth.confirmation_tag);
  out.staged = std::move(next);
  return out;
}

Group Group::join(const Welcome& welcome, const JoinKeys& keys, const RatchetTree* externalTree,
                  const PskResolver& psks) {
  if (welcome.cipher_suite != kSuite) fail("unsupported cipher suite");
  Bytes ref = keys.keyPackage->ref();
  const EncryptedGroupSecrets* mine = nullptr;
  for (auto& s : welcome.secrets)
    if (s.new_member == ref) mine = &s;
  if (!mine) fail("no secrets for this key package");
  Bytes gsBytes =
      decryptWithLabel(keys.initPriv, "Welcome", welcome.encrypted_group_info, mine->encrypted_group_secrets);
  GroupSecrets gs = decode<GroupSecrets>(gsBytes);
  wipe(gsBytes);
  Bytes psk = resolvePsks(gs.psks, psks);
  Bytes ws = welcomeSecret(gs.joiner_secret, psk);
  Bytes key = expandWithLabel(ws, "key", {}, kNk), nonce = expandWithLabel(ws, "nonce", {}, kNn);
  wipe(ws);
  Bytes giBytes = aeadOpen(key, nonce, {}, welcome.encrypted_group_info);
  wipe(key);
  GroupInfo gi = decode<GroupInfo>(giBytes);
  if (gi.group_context.cipher_suite != kSuite || gi.group_context.version != kMls10) fail("unsupported group");

  Group g;
  GroupState& s = g.cur_;
  s.ctx = gi.group_context;
  const Extension* treeExt = nullptr;
  for (auto& e : gi.extensions)
    if (e.type == kExtRatchetTree) treeExt = &e;
  if (treeExt)
    s.tree = RatchetTree::decode(treeExt->data);
  else if (externalTree)
    s.tree = *externalTree;
  else
    fail("welcome carries no ratchet tree");
  const LeafNode* signer = s.tree.leaf(gi.signer);
  if (!signer) fail("group info signer is not a member");
  if (!verifyWithLabel(signer->signature_key, "GroupInfoTBS", gi.toBeSigned(), gi.signature))
    fail("invalid group info signature");
  if (s.tree.treeHash() != s.ctx.tree_hash) fail("tree hash mismatch");
  s.tree.validate(s.ctx.group_id);
  auto own = s.tree.findLeaf(keys.keyPackage->leaf_node);
  if (!own) fail("own leaf not in the tree");
  s.ownLeaf = *own;
  s.nodeKeys[tree::leafNode(s.ownLeaf)] = {Bytes(keys.encryptionPriv.begin(), keys.encryptionPriv.end()),
                                           keys.keyPackage->leaf_node.encryption_key};
  if (gs.path_secret) {
    uint32_t ancestor = tree::commonAncestor(tree::leafNode(s.ownLeaf), tree::leafNode(gi.signer));
    auto fdp = s.tree.filteredDirectPath(s.ownLeaf);
    size_t step = 0;
    while (step < fdp.size() && fdp[step].node != ancestor) ++step;
    if (step == fdp.size()) fail("path secret for a node off the path");
    Bytes ps = *gs.path_secret;
    for (size_t i = step; i < fdp.size(); ++i) {
      if (i > step) {
        Bytes n = deriveSecret(ps, "path");
        wipe(ps);
        ps = std::move(n);
      }
      Bytes ns = deriveSecret(ps, "node");
      KeyPair kp = hpkeDeriveKeyPair(ns);
      wipe(ns);
      const Bytes* pub = s.tree.encryptionKey(fdp[i].node);
      if (!pub || *pub != kp.pub) fail("path secret does not match the tree");
      s.nodeKeys[fdp[i].node] = {kp.priv, kp.pub};
    }
    wipe(ps);
    wipe(*gs.path_secret);
  }
  EpochSecrets secrets = EpochSecrets::fromJoiner(gs.joiner_secret, psk, s.ctx);
  wipe(gs.joiner_secret);
  if (!equalTags(hmac(secrets.confirmation_key, s.ctx.confirmed_transcript_hash), gi.confirmation_tag))
    fail("confirmation tag mismatch");
  startEpoch(s, std::move(secrets), gi.confirmation_tag);
  return g;
}

}  // namespace tarn::mls
