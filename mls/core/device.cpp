/*
 * Runs one MLS client in memory: a signing key, a map of live groups and a key store of byte
 * entries, with most protocol failures turned into a Result that carries an error kind. A device
 * starts from create or restore; keyPackage files private keys in the store, and joinGroup finds
 * them again when a Welcome names that key package. The device's own member changes stay pending
 * until merged or cleared, while a received commit is merged as soon as it is processed. Live
 * groups run ahead of their stored records, and nothing here reaches disk, so state outlives the
 * object only through the bytes of exportState. The store has a lock but the group map has none,
 * so calls that change groups must not overlap.
 */
#include "mls/core/device.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "mls/core/group.h"
#include "mls/core/parallel.h"

namespace tarn::mls {

using Kind = MlsCoreError::Kind;

std::string MlsCoreError::display() const {
  switch (kind_) {
    case Kind::KeyPackage:
      return "key package: " + text_;
    case Kind::Group:
      return "group: " + text_;
    case Kind::Welcome:
      return "welcome: " + text_;
    case Kind::Commit:
      return "commit: " + text_;
    case Kind::Message:
      return "message: " + text_;
    case Kind::NotApplicationMessage:
      return "not an application message";
    case Kind::NoSuchGroup:
      return "no such group";
    case Kind::Malformed:
      return "malformed bytes: " + text_;
    case Kind::DeviceState:
      return "device state: " + text_;
  }
  // Reached only when kind_ matches no case; leaving out a default lets compilers warn when a new
  // kind is not handled above.
  return text_;
}

namespace {

// Both spans are in seconds, to match now(): one hour back and 84 days ahead (84 * 86400 =
// 7257600). The hour back lets a peer whose clock runs slightly behind still accept a new key
// package.
constexpr uint64_t kLifetimeBefore = 3600;
constexpr uint64_t kLifetimeAfter = 7257600;

// The prefixes split one map into three key spaces. They are part of the exported bytes, so
// changing one would stop restore from finding the entries of earlier exports.
const std::string kSigPrefix = "sig/", kKeyPackagePrefix = "kp/", kGroupPrefix = "group/";

Bytes storeKey(const std::string& prefix, BytesView id) {
  Bytes k(prefix.begin(), prefix.end());
  k.insert(k.end(), id.begin(), id.end());
  return k;
}

// The device's key store: opaque entries under one read/write lock. A write that throws part-way
// marks the store poisoned, and export refuses from then on.
class KeyStore {
 public:
  // Runs f under the exclusive lock. The lock is not recursive, so f must not call back into the
  // store.
  template <class F>
  void write(F&& f) {
    std::unique_lock lock(mutex_);
    try {
      f(entries_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }
  // Returns a copy, so the lock is free again once the call ends. A caller that fetched a secret
  // has to wipe its own copy, as joinGroup does.
  std::optional<Bytes> get(const Bytes& key) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  void put(Bytes key, Bytes value) {
    write([&](auto& e) { e[std::move(key)] = std::move(value); });
  }
  void erase(const Bytes& key) {
    write([&](auto& e) {
      auto it = e.find(key);
      if (it != e.end()) {
        // Erasing a map node frees its memory without clearing it, so the value is wiped first.
        crypto::wipe(it->second);
        e.erase(it);
      }
    });
  }
  // Calls f with all entries in ascending key order under the read lock; false when poisoned.
  template <class F>
  bool readAll(F&& f) const {
    std::shared_lock lock(mutex_);
    if (poisoned_) return false;
    f(entries_);
    return true;
  }
  ~KeyStore() {
    for (auto& [k, v] : entries_) crypto::wipe(v);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::map<Bytes, Bytes> entries_;
  // Never reset once set. Reads by get still work after that; only readAll refuses.
  bool poisoned_ = false;
};

// The stored form of an unspent key package: the encoded package and the two private keys that
// match its init key and its leaf encryption key. The fields carry no tags, so encode and decode
// must keep the same order.
struct KeyPackageRecord {
  Bytes keyPackage, initPriv, encryptionPriv;
  Bytes encode() const {
    Writer w;
    w.vec(keyPackage);
    w.vec(initPriv);
    w.vec(encryptionPriv);
    return w.take();
  }
  static KeyPackageRecord decode(BytesView b) {
    return decodeExact(b, [](Reader& r) {
      KeyPackageRecord k;
      k.keyPackage = r.vec();
      k.initPriv = r.vec();
      k.encryptionPriv = r.vec();
      return k;
    });
  }
};

uint64_t now() { return uint64_t(std::time(nullptr)); }

Capabilities deviceCapabilities() {
  Capabilities c;
  c.versions = {kMls10};
  c.cipher_suites = {0x0001, 0x0002, 0x0003, 0x004D};
  c.credentials = {kCredBasic};
  return c;
}

// Runs f and turns decoding and protocol failures into an error of the given kind. Other
// exceptions, such as std::bad_alloc, pass through to the caller.
template <class T, class F>
Result<T> guard(Kind kind, F&& f) {
  try {
    return f();
  } catch (const DecodeError& e) {
    return MlsCoreError(kind, e.what());
  } catch (const ProtocolError& e) {
    return MlsCoreError(kind, e.what());
  }
}

}  // namespace

struct Device::Impl {
  Bytes identity;
  Bytes sigPriv, sigPub;
  Credential credential;
  // Mutable so that the const exportState can refresh group records through save.
  mutable KeyStore store;
  // The current state of each open group, keyed by group id. The store's copy may be older until
  // the next save.
  std::map<Bytes, Group> groups;

  // Clears only this copy of the signing key; the one filed in the store is wiped by the store's
  // destructor.
  ~Impl() { crypto::wipe(sigPriv); }

  // Builds and signs a leaf for a key package or for the creator of a new group. Signing comes
  // last because the signature covers the fields set before it. The group id is empty and the
  // index 0 because MLS binds a leaf signature to a group only for update and commit leaves.
  LeafNode freshLeaf(Bytes encryptionPub) const {
    LeafNode l;
    l.encryption_key = std::move(encryptionPub);
    l.signature_key = sigPub;
    l.credential = credential;
    l.capabilities = deviceCapabilities();
    l.source = LeafNodeSource::KeyPackage;
    uint64_t t = now();
    l.lifetime = {t - kLifetimeBefore, t + kLifetimeAfter};
    l.sign(sigPriv, {}, 0);
    return l;
  }

  // Group records reach the store when the state is exported or the group is forgotten (and on
  // creation, joining and clearing), so a message does not re-serialise a large tree.
  Group* find(BytesView id) {
    // The pointer refers into the map and stays valid until that entry is erased; adding other
    // groups does not move it.
    auto it = groups.find(Bytes(id.begin(), id.end()));
    return it == groups.end() ? nullptr : &it->second;
  }
  const Group* find(BytesView id) const { return const_cast<Impl*>(this)->find(id); }

  // Writes the whole group, ratchet tree included, over any earlier record with the same id. The
  // cost grows with the group, which is why the message paths do not call it.
  void save(const Group& g) const {
    Writer w(4096);
    g.write(w);
    store.put(storeKey(kGroupPrefix, g.groupId()), w.take());
  }

  Result<PendingCommit> commit(BytesView groupId, const std::vector<std::shared_ptr<const KeyPackage>>& adds,
                               const std::vector<uint32_t>& removes);

  // Decodes a protocol message of the group and processes it; a message that is not one, or that
  // the group refuses, fails with `kind`.
  Result<Group::Processed> process(BytesView groupId, BytesView message, Kind kind) {
    MlsMessage msg;
    try {
      msg = decode<MlsMessage>(message);
    } catch (const ProtocolError& e) {
      return MlsCoreError(Kind::Malformed, e.what());
    }
    // A well-formed message of another kind, such as a Welcome, stops here with the caller's kind.
    // Bytes that do not decode were already reported as Malformed, even when the group id is
    // unknown too.
    if (msg.wire_format != kWirePublic && msg.wire_format != kWirePrivate)
      return MlsCoreError(kind, "not a protocol message");
    Group* g = find(groupId);
    if (!g) return MlsCoreError(Kind::NoSuchGroup);
    try {
      return g->process(msg, FramingPolicy{});
    } catch (const ProtocolError& e) {
      return MlsCoreError(kind, e.what());
    }
  }
};

// The move operations and destructor are defined here, where Impl is complete, because unique_ptr
// needs the full type to delete it. A moved-from device has no Impl and may only be destroyed or
// assigned to.
Device::Device(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Device::Device(Device&&) noexcept = default;
Device& Device::operator=(Device&&) noexcept = default;
Device::~Device() = default;

Result<Device> Device::create(BytesView identity) {
  auto impl = std::make_unique<Impl>();
  try {
    crypto::KeyPair kp = crypto::signatureGenerate();
    impl->sigPriv = std::move(kp.priv);
    impl->sigPub = std::move(kp.pub);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::KeyPackage, e.what());
  }
  // Filed under the public key because restore looks for the private key there and refuses a state
  // without it.
  impl->store.put(storeKey(kSigPrefix, impl->sigPub), impl->sigPriv);
  impl->identity.assign(identity.begin(), identity.end());
  impl->credential.type = kCredBasic;
  impl->credential.identity = impl->identity;
  return Device(std::move(impl));
}

Bytes Device::publicKey() const { return impl_->sigPub; }
const Bytes& Device::identity() const { return impl_->identity; }

Result<Bytes> Device::keyPackage() {
  KeyPackageRecord rec;
  KeyPackage kp;
  try {
    // Two separate key pairs: the init key opens the Welcome, while the other becomes the leaf's
    // encryption key in the tree.
    crypto::KeyPair init = crypto::hpkeGenerate(), enc = crypto::hpkeGenerate();
    kp.init_key = init.pub;
    kp.leaf_node = impl_->freshLeaf(enc.pub);
    // The leaf is signed inside freshLeaf first, then this second signature covers the package
    // that contains it.
    kp.signature = crypto::signWithLabel(impl_->sigPriv, "KeyPackageTBS", kp.toBeSigned());
    rec.initPriv = std::move(init.priv);
    rec.encryptionPriv = std::move(enc.priv);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::KeyPackage, e.what());
  }
  Bytes bytes;
  try {
    bytes = encode(kp);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Malformed, e.what());
  }
  rec.keyPackage = bytes;
  // The reference is what a Welcome names as new_member, so joinGroup can find the record by it.
  // Filing comes before the return, so the private keys are in place before anyone can use the
  // package.
  impl_->store.put(storeKey(kKeyPackagePrefix, kp.ref()), rec.encode());
  crypto::wipe(rec.initPriv);
  crypto::wipe(rec.encryptionPriv);
  return bytes;
}

// Decodes, validates and checks the lifetime, in that order. It uses no device state, which lets
// changeMembers call it from several threads.
Result<std::shared_ptr<const KeyPackage>> Device::parseKeyPackage(BytesView bytes) {
  auto kp = std::make_shared<KeyPackage>();
  try {
    *kp = decode<KeyPackage>(bytes);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Malformed, e.what());
  }
  if (!validKeyPackage(*kp)) return MlsCoreError(Kind::KeyPackage, "invalid key package");
  uint64_t t = now();
  const Lifetime& lt = kp->leaf_node.lifetime;
  // Both ends are inclusive: a package whose not_after equals the current second is still
  // accepted.
  if (t < lt.not_before || t > lt.not_after) return MlsCoreError(Kind::KeyPackage, "key package outside its lifetime");
  return std::shared_ptr<const KeyPackage>(std::move(kp));
}

Result<Bytes> devicePublicKeyFromKeyPackage(BytesView keyPackage) {
  // The full check runs first, so an expired or invalid package gives an error and no key.
  auto kp = Device::parseKeyPackage(keyPackage);
  if (!kp) return kp.error();
  return kp.value()->leaf_node.signature_key;
}

Result<Bytes> Device::createGroup() {
  return guard<Bytes>(Kind::Group, [&]() -> Result<Bytes> {
    Bytes id;
    // Draws again if the id belongs to a group that is open now; insert_or_assign below would
    // otherwise replace that group.
    do id = crypto::randomBytes(16);
    while (impl_->groups.count(id));
    crypto::KeyPair enc = crypto::hpkeGenerate();
    Group g = Group::create(id, impl_->freshLeaf(enc.pub), enc.priv);
    crypto::wipe(enc.priv);
    // Has to come before the insert, which moves g away.
    impl_->save(g);
    impl_->groups.insert_or_assign(id, std::move(g));
    return id;
  });
}

// Shared path for adding, removing and mixed changes. It returns the encoded commit, plus a
// Welcome if the group produced one, and leaves the change pending for mergePendingCommit or
// clearPendingCommit.
Result<PendingCommit> Device::Impl::commit(BytesView groupId,
                                           const std::vector<std::shared_ptr<const KeyPackage>>& adds,
                                           const std::vector<uint32_t>& removes) {
  Group* g = find(groupId);
  if (!g) return MlsCoreError(Kind::NoSuchGroup);
  // A second member change before the first is merged or cleared would fork the group.
  if (g->hasPending()) return MlsCoreError(Kind::Commit, "a commit is already pending; merge or clear it first");
  Group::CommitOutput out;
  try {
    // These raw pointers are borrowed from adds, whose shared pointers keep the packages alive
    // during the call.
    std::vector<const KeyPackage*> ptrs;
    for (auto& kp : adds) ptrs.push_back(kp.get());
    out = g->commit(ptrs, removes, sigPriv);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Commit, e.what());
  }
  PendingCommit pc;
  pc.group_id.assign(groupId.begin(), groupId.end());
  try {
    pc.commit = encode(out.message);
    if (out.welcome) pc.welcome = encode(*out.welcome);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Malformed, e.what());
  }
  return pc;
}

Result<PendingCommit> Device::addMember(BytesView groupId, BytesView keyPackage) {
  auto kp = parseKeyPackage(keyPackage);
  if (!kp) return kp.error();
  return impl_->commit(groupId, {kp.value()}, {});
}

Result<PendingCommit> Device::removeMember(BytesView groupId, uint32_t leafIndex) {
  return impl_->commit(groupId, {}, {leafIndex});
}

Result<PendingCommit> Device::changeMembers(BytesView groupId, const std::vector<uint32_t>& removals,
                                            const std::vector<Bytes>& additions) {
  if (removals.empty() && additions.empty()) return MlsCoreError(Kind::Commit, "nothing to change");
  // Each key package is checked on its own (two signatures each); the first refused one, in the
  // caller's order, is the answer.
  std::vector<std::optional<Result<std::shared_ptr<const KeyPackage>>>> parsed(additions.size());
  parallelFor(additions.size(), [&](size_t i) { parsed[i].emplace(parseKeyPackage(additions[i])); });
  std::vector<std::shared_ptr<const KeyPackage>> kps;
  kps.reserve(parsed.size());
  for (auto& p : parsed) {
    if (!p->ok()) return p->error();
    kps.push_back(std::move(p->value()));
  }
  return impl_->commit(groupId, kps, removals);
}

Result<void> Device::mergePendingCommit(BytesView groupId) {
  Group* g = impl_->find(groupId);
  if (!g) return MlsCoreError(Kind::NoSuchGroup);
  if (!g->active()) return MlsCoreError(Kind::Commit, "group is inactive");
  // Nothing pending counts as success, so calling merge twice does no harm. An inactive group is
  // refused before this, whether or not a commit is pending.
  if (!g->hasPending()) return {};
  g->mergePending();
  return {};
}

Result<void> Device::clearPendingCommit(BytesView groupId) {
  Group* g = impl_->find(groupId);
  if (!g) return MlsCoreError(Kind::NoSuchGroup);
  if (!g->hasPending()) return {};
  // The change is dropped in memory first, then the record is rewritten without it. If the save
  // fails, the error is returned although the live group is already cleared.
  g->clearPending();
  try {
    impl_->save(*g);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Commit, e.what());
  }
  return {};
}

Result<void> Device::processCommit(BytesView groupId, BytesView message) {
  auto p = impl_->process(groupId, message, Kind::Commit);
  if (!p) return p.error();
  // Only a commit yields a staged change. Any other message is refused here, after Group::process
  // has already handled it.
  if (!p.value().staged) return MlsCoreError(Kind::Commit, "not a commit");
  // The lookup cannot fail: process found the same group a moment ago and nothing has erased it
  // since.
  impl_->find(groupId)->mergeStaged(std::move(*p.value().staged));
  return {};
}

Result<Bytes> Device::joinGroup(BytesView welcomeBytes) {
  Welcome welcome;
  try {
    welcome = decode<Welcome>(welcomeBytes);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Malformed, e.what());
  }
  return guard<Bytes>(Kind::Welcome, [&]() -> Result<Bytes> {
    std::optional<KeyPackageRecord> rec;
    Bytes recKey;
    // A Welcome carries one entry per new member, so the loop looks for the first that names a key
    // package held here. recKey keeps the matching key for the erase below.
    for (auto& s : welcome.secrets) {
      recKey = storeKey(kKeyPackagePrefix, s.new_member);
      if (auto v = impl_->store.get(recKey)) {
        rec = KeyPackageRecord::decode(*v);
        crypto::wipe(*v);
        break;
      }
    }
    if (!rec) return MlsCoreError(Kind::Welcome, "no key package of this device matches the welcome");
    KeyPackage kp = decode<KeyPackage>(rec->keyPackage);
    // If joining throws, the lines below are skipped and the stored key package remains, so a
    // correct Welcome for it can still be used.
    Group g = Group::join(welcome, {&kp, rec->initPriv, rec->encryptionPriv}, nullptr, {});
    crypto::wipe(rec->initPriv);
    crypto::wipe(rec->encryptionPriv);
    Bytes id = g.groupId();
    impl_->save(g);
    // The key package is spent: a replayed Welcome cannot bring back an old epoch.
    impl_->store.erase(recKey);
    // A group already open under this id is replaced by the newly joined one.
    impl_->groups.insert_or_assign(id, std::move(g));
    return id;
  });
}

Result<std::vector<GroupMember>> Device::members(BytesView groupId) const {
  const Group* g = impl_->find(groupId);
  if (!g) return MlsCoreError(Kind::NoSuchGroup);
  std::vector<GroupMember> out;
  const RatchetTree& t = g->tree();
  for (uint32_t i = 0; i < t.leafCount(); ++i) {
    const LeafNode* l = t.leaf(i);
    // Removed members leave blank leaves, which are skipped without renumbering. With leaves 0 and
    // 2 filled and 1 blank, the result lists indices 0 and 2, the values removeMember expects.
    if (!l) continue;
    out.push_back({i, l->credential.type == kCredBasic ? l->credential.identity : Bytes(), l->signature_key});
  }
  return out;
}

Result<uint32_t> Device::ownLeafIndex(BytesView groupId) const {
  const Group* g = impl_->find(groupId);
  if (!g) return MlsCoreError(Kind::NoSuchGroup);
  return g->ownLeaf();
}

Result<uint64_t> Device::epoch(BytesView groupId) const {
  const Group* g = impl_->find(groupId);
  if (!g) return MlsCoreError(Kind::NoSuchGroup);
  return g->epoch();
}

std::vector<Bytes> Device::groupIds() const {
  std::vector<Bytes> ids;
  for (auto& [id, g] : impl_->groups) ids.push_back(id);
  return ids;  // std::map over byte vectors is already in bytewise order
}

void Device::forgetGroup(BytesView groupId) {
  auto it = impl_->groups.find(Bytes(groupId.begin(), groupId.end()));
  if (it == impl_->groups.end()) return;
  // Its records stay in the store (as of now); only the map entry goes.
  impl_->save(it->second);
  // exportState lists only the ids in this map, so a later restore carries the forgotten group's
  // record along but does not open it.
  impl_->groups.erase(it);
}

// Works on the live group and saves no record, so an export taken before this call does not
// reflect it.
Result<Bytes> Device::encrypt(BytesView groupId, BytesView plaintext) {
  Group* g = impl_->find(groupId);
  if (!g) return MlsCoreError(Kind::NoSuchGroup);
  MlsMessage m;
  try {
    m = g->encryptApplication(plaintext, impl_->sigPriv);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Message, e.what());
  }
  try {
    return encode(m);
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::Malformed, e.what());
  }
}

Result<Bytes> Device::decrypt(BytesView groupId, BytesView ciphertext) {
  auto p = impl_->process(groupId, ciphertext, Kind::Message);
  if (!p) return p.error();
  // A commit passed here is refused, and its staged change is dropped with p, so the epoch does
  // not move.
  if (p.value().content_type != kContentApplication) return MlsCoreError(Kind::NotApplicationMessage);
  return std::move(p.value().application_data);
}

Result<DecryptedMessage> Device::decryptWithSender(BytesView groupId, BytesView ciphertext) {
  auto p = impl_->process(groupId, ciphertext, Kind::Message);
  if (!p) return p.error();
  if (p.value().content_type != kContentApplication) return MlsCoreError(Kind::NotApplicationMessage);
  // An application message does not change the epoch: the tree it was read with names its sender.
  const Group* g = impl_->find(groupId);
  const Sender& from = p.value().sender;
  // Only a member sender has a leaf to look up. For any other sender type the message is refused
  // and its plaintext is not returned.
  const LeafNode* l = g && from.type == kSenderMember ? g->tree().leaf(from.index) : nullptr;
  if (!l) return MlsCoreError(Kind::Message, "sender is not a member");
  DecryptedMessage out;
  out.plaintext = std::move(p.value().application_data);
  out.sender = {from.index, l->credential.type == kCredBasic ? l->credential.identity : Bytes(), l->signature_key};
  return out;
}

namespace {
void putLen(Bytes& out, size_t n) {
  if (n > 0xffffffffu) throw ProtocolError("field too long for the device state");
  // Most significant byte first, always four bytes: 258 is written as 00 00 01 02.
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(n >> (8 * i)));
}
void putBytes(Bytes& out, BytesView b) {
  putLen(out, b.size());
  out.insert(out.end(), b.begin(), b.end());
}

// Reads the length-prefixed fields that putLen and putBytes write. The views it returns point into
// the input without copying, so they must not outlive it.
class StateReader {
 public:
  explicit StateReader(BytesView b) : p_(b.data()), n_(b.size()) {}
  uint32_t len() {
    if (n_ < 4) throw MlsCoreError(Kind::DeviceState, "truncated");
    // The cast before the shift matters: a byte promotes to signed int, where shifting 0x80 or
    // more left by 24 would not fit.
    uint32_t v = uint32_t(p_[0]) << 24 | uint32_t(p_[1]) << 16 | uint32_t(p_[2]) << 8 | p_[3];
    p_ += 4;
    n_ -= 4;
    return v;
  }
  BytesView bytes() {
    uint32_t l = len();
    // Compares the length with what remains before moving the pointer, so a huge length cannot
    // carry it past the end.
    if (n_ < l) throw MlsCoreError(Kind::DeviceState, "truncated");
    BytesView v(p_, l);
    p_ += l;
    n_ -= l;
    return v;
  }
  size_t remaining() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

// Starts each exported state, and restore compares all eight bytes, so changing one makes earlier
// exports unreadable.
const uint8_t kMagic[8] = {'V', 'E', 'L', 'K', 'M', 'L', 'S', 0x01};
}  // namespace

// Writes the magic, identity, public key, group ids and then every store entry, in the order
// restore reads them. A new device with a 2-byte identity gives 8 + 6 + 36 + 4 + 4 + 76 = 134
// bytes, the last 76 being its signing key entry. The result contains private keys as they are, so
// the caller has to protect it.
Result<Bytes> Device::exportState() const {
  Bytes out;
  out.reserve(4096);
  try {
    // Brings the records up to date before they are copied. It cannot move inside readAll, whose
    // shared lock would block the exclusive lock that save needs.
    for (auto& [id, g] : impl_->groups) impl_->save(g);
    out.insert(out.end(), kMagic, kMagic + 8);
    putBytes(out, impl_->identity);
    putBytes(out, impl_->sigPub);
    putLen(out, impl_->groups.size());
    for (auto& [id, g] : impl_->groups) putBytes(out, id);
    bool ok = impl_->store.readAll([&](const std::map<Bytes, Bytes>& entries) {
      putLen(out, entries.size());
      for (auto& [k, v] : entries) {
        putBytes(out, k);
        putBytes(out, v);
      }
    });
    if (!ok) {
      crypto::wipe(out);
      return MlsCoreError(Kind::DeviceState, "storage lock poisoned");
    }
  } catch (const ProtocolError& e) {
    // The failure may come after some private keys were copied, so the partial output is wiped.
    crypto::wipe(out);
    return MlsCoreError(Kind::DeviceState, e.what());
  }
  return out;
}

Result<Device> Device::restore(BytesView state) {
  if (state.size() < 8) return MlsCoreError(Kind::DeviceState, "truncated");
  if (!std::equal(kMagic, kMagic + 8, state.begin())) return MlsCoreError(Kind::DeviceState, "not a device state");
  try {
    StateReader r(state.subspan(8));
    auto impl = std::make_unique<Impl>();
    BytesView identity = r.bytes();
    BytesView pub = r.bytes();
    uint32_t groupCount = r.len();
    std::vector<Bytes> ids;
    // The count comes from the input, so the reservation is capped at 1024 ids. More ids still
    // load, and a count larger than the data ends in a truncated error.
    ids.reserve(std::min<uint32_t>(groupCount, 1024));
    for (uint32_t i = 0; i < groupCount; ++i) {
      BytesView id = r.bytes();
      ids.emplace_back(id.begin(), id.end());
    }
    uint32_t entryCount = r.len();
    impl->store.write([&](std::map<Bytes, Bytes>& e) {
      for (uint32_t i = 0; i < entryCount; ++i) {
        // Key and value are read in separate statements on purpose: in a single assignment C++17
        // evaluates the right side first and would swap them.
        BytesView k = r.bytes();
        BytesView v = r.bytes();
        e[Bytes(k.begin(), k.end())] = Bytes(v.begin(), v.end());
      }
    });
    if (r.remaining() != 0) return MlsCoreError(Kind::DeviceState, "trailing bytes");
    auto priv = impl->store.get(storeKey(kSigPrefix, pub));
    // Deriving the public key again proves that the stored private key belongs to it; the size is
    // checked first, before the key is used.
    if (!priv || priv->size() != 32 || crypto::signaturePublicFromPrivate(*priv) != Bytes(pub.begin(), pub.end()))
      return MlsCoreError(Kind::DeviceState, "signature key pair missing");
    impl->sigPriv = std::move(*priv);
    impl->sigPub.assign(pub.begin(), pub.end());
    impl->identity.assign(identity.begin(), identity.end());
    impl->credential.type = kCredBasic;
    impl->credential.identity = impl->identity;
    for (auto& id : ids) {
      auto rec = impl->store.get(storeKey(kGroupPrefix, id));
      if (!rec) return MlsCoreError(Kind::DeviceState, "group missing");
      Group g;
      try {
        g = decodeExact(*rec, [](Reader& rd) { return Group::read(rd); });
      } catch (const ProtocolError&) {
        return MlsCoreError(Kind::DeviceState, "group record unreadable");
      }
      // The id inside the record must match the one it is filed under, or the map would open one
      // group under another's id.
      if (g.groupId() != id) return MlsCoreError(Kind::DeviceState, "group record unreadable");
      impl->groups.insert_or_assign(id, std::move(g));
    }
    return Device(std::move(impl));
  } catch (const MlsCoreError& e) {
    // Errors thrown by StateReader already have their kind and text, so they are returned
    // unchanged. The half-filled store is destroyed with impl.
    return e;
  } catch (const ProtocolError& e) {
    return MlsCoreError(Kind::DeviceState, e.what());
  }
}

// Hashes the two inputs in bytewise order, so both sides get the same value whichever key they
// pass first. For a = 02 and b = 01, b sorts lower and the hash covers 01 02; swapping the
// arguments gives the same bytes. Equal inputs count as a first, which changes nothing.
Bytes safetyNumber(BytesView a, BytesView b) {
  bool aFirst = !std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
  BytesView lo = aFirst ? a : b, hi = aFirst ? b : a;
  Bytes joined(lo.begin(), lo.end());
  joined.insert(joined.end(), hi.begin(), hi.end());
  return crypto::hash(joined);
}

}  // namespace tarn::mls
