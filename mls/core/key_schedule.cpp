#include "mls/core/key_schedule.h"

#include "mls/core/tree_math.h"

namespace tarn::mls {
using namespace crypto;

namespace {
Bytes orZero(BytesView b) { return b.empty() ? Bytes(kNh, 0) : Bytes(b.begin(), b.end()); }
}  // namespace

EpochSecrets EpochSecrets::fromJoiner(BytesView joinerSecret, BytesView psk, const GroupContext& ctx) {
  EpochSecrets s;
  s.joiner_secret.assign(joinerSecret.begin(), joinerSecret.end());
  Bytes member = hkdfExtract(joinerSecret, orZero(psk));
  s.welcome_secret = deriveSecret(member, "welcome");
  s.epoch_secret = expandWithLabel(member, "epoch", encode(ctx), kNh);
  crypto::wipe(member);
  s.sender_data_secret = deriveSecret(s.epoch_secret, "sender data");
  s.encryption_secret = deriveSecret(s.epoch_secret, "encryption");
  s.exporter_secret = deriveSecret(s.epoch_secret, "exporter");
  s.external_secret = deriveSecret(s.epoch_secret, "external");
  s.confirmation_key = deriveSecret(s.epoch_secret, "confirm");
  s.membership_key = deriveSecret(s.epoch_secret, "membership");
  s.resumption_psk = deriveSecret(s.epoch_secret, "resumption");
  s.epoch_authenticator = deriveSecret(s.epoch_secret, "authentication");
  s.init_secret = deriveSecret(s.epoch_secret, "init");
  return s;
}

EpochSecrets EpochSecrets::derive(BytesView initSecret, BytesView commitSecret, BytesView psk,
                                  const GroupContext& ctx) {
  Bytes prk = hkdfExtract(initSecret, orZero(commitSecret));
  Bytes joiner = expandWithLabel(prk, "joiner", encode(ctx), kNh);
  crypto::wipe(prk);
  EpochSecrets s = fromJoiner(joiner, psk, ctx);
  crypto::wipe(joiner);
  return s;
}

void EpochSecrets::wipe() {
  for (Bytes* b :
       {&joiner_secret, &welcome_secret, &epoch_secret, &sender_data_secret, &encryption_secret, &exporter_secret,
        &external_secret, &confirmation_key, &membership_key, &resumption_psk, &epoch_authenticator, &init_secret})
    crypto::wipe(*b);
}

Bytes welcomeSecret(BytesView joinerSecret, BytesView psk) {
  Bytes member = hkdfExtract(joinerSecret, orZero(psk));
  Bytes out = deriveSecret(member, "welcome");
  crypto::wipe(member);
  return out;
}

Bytes exporterSecretOutput(BytesView exporterSecret, std::string_view label, BytesView context, size_t len) {
  Bytes s = deriveSecret(exporterSecret, label);
  Bytes out = expandWithLabel(s, "exported", hash(context), len);
  crypto::wipe(s);
  return out;
}

Bytes pskSecret(const std::vector<PskInput>& psks) {
  Bytes secret(kNh, 0);
  for (size_t i = 0; i < psks.size(); ++i) {
    Bytes extracted = hkdfExtract({}, psks[i].psk);
    Writer label;
    write(label, psks[i].id);
    label.u16(uint16_t(i));
    label.u16(uint16_t(psks.size()));
    Bytes input = expandWithLabel(extracted, "derived psk", label.bytes(), kNh);
    Bytes next = hkdfExtract(input, secret);
    crypto::wipe(extracted);
    crypto::wipe(input);
    crypto::wipe(secret);
    secret = std::move(next);
  }
  return secret;
}

Bytes confirmedTranscriptHash(BytesView interimBefore, uint16_t wireFormat, const FramedContent& content,
                              BytesView signature) {
  Writer w;
  w.raw(interimBefore);
  w.u16(wireFormat);
  write(w, content);
  w.vec(signature);
  return hash(w.bytes());
}

Bytes interimTranscriptHash(BytesView confirmed, BytesView confirmationTag) {
  Writer w;
  w.raw(confirmed);
  w.vec(confirmationTag);
  return hash(w.bytes());
}

SecretTree::SecretTree(BytesView encryptionSecret, uint32_t nLeaves) : nLeaves_(nLeaves) {
  nodeSecrets_[tree::root(nLeaves)] = Bytes(encryptionSecret.begin(), encryptionSecret.end());
}

Bytes SecretTree::leafSecret(uint32_t leaf) {
  uint32_t target = tree::leafNode(leaf);
  // Walk down from the nearest stored ancestor, splitting each secret into its children.
  auto path = tree::directPath(target, nLeaves_);
  path.insert(path.begin(), target);
  size_t i = 0;
  while (i < path.size() && !nodeSecrets_.count(path[i])) ++i;
  if (i == path.size()) throw ProtocolError("secret tree: key already consumed");
  while (i > 0) {
    uint32_t x = path[i];
    Bytes s = std::move(nodeSecrets_[x]);
    nodeSecrets_.erase(x);
    static const uint8_t l[] = {'l', 'e', 'f', 't'}, r[] = {'r', 'i', 'g', 'h', 't'};
    nodeSecrets_[tree::left(x)] = expandWithLabel(s, "tree", l, kNh);
    nodeSecrets_[tree::right(x)] = expandWithLabel(s, "tree", r, kNh);
    crypto::wipe(s);
    --i;
  }
  Bytes s = std::move(nodeSecrets_[target]);
  nodeSecrets_.erase(target);
  return s;
}

SecretTree::Ratchet& SecretTree::ratchet(uint32_t leaf, Type type) {
  if (leaf >= nLeaves_) throw ProtocolError("sender outside the tree");
  uint32_t key = leaf * 2 + uint32_t(type);
  auto it = ratchets_.find(key);
  if (it != ratchets_.end()) return it->second;
  Bytes ls = leafSecret(leaf);
  Ratchet h{0, deriveSecret(ls, "handshake"), {}}, a{0, deriveSecret(ls, "application"), {}};
  crypto::wipe(ls);
  ratchets_[leaf * 2] = std::move(h);
  ratchets_[leaf * 2 + 1] = std::move(a);
  return ratchets_[key];
}

KeyAndNonce SecretTree::keysAt(const Ratchet& r) {
  return {deriveTreeSecret(r.secret, "key", r.generation, kNk), deriveTreeSecret(r.secret, "nonce", r.generation, kNn),
          r.generation};
}

void SecretTree::advance(Ratchet& r) {
  Bytes next = deriveTreeSecret(r.secret, "secret", r.generation, kNh);
  crypto::wipe(r.secret);
  r.secret = std::move(next);
  ++r.generation;
}

KeyAndNonce SecretTree::next(uint32_t leaf, Type type) {
  Ratchet& r = ratchet(leaf, type);
  if (r.generation == UINT32_MAX) throw ProtocolError("sender ratchet exhausted");
  KeyAndNonce k = keysAt(r);
  advance(r);
  return k;
}

KeyAndNonce SecretTree::get(uint32_t leaf, Type type, uint32_t generation) {
  Ratchet& r = ratchet(leaf, type);
  if (generation < r.generation) {
    auto it = r.kept.find(generation);
    if (it == r.kept.end()) throw ProtocolError("message key already used or too old");
    KeyAndNonce k{std::move(it->second.first), std::move(it->second.second), generation};
    r.kept.erase(it);
    return k;
  }
  if (generation - r.generation > kMaxForward) throw ProtocolError("generation too far ahead");
  while (r.generation < generation) {
    KeyAndNonce k = keysAt(r);
    r.kept[r.generation] = {std::move(k.key), std::move(k.nonce)};
    advance(r);
  }
  while (!r.kept.empty() && (r.kept.begin()->first + kOutOfOrder < generation || r.kept.size() > kOutOfOrder)) {
    crypto::wipe(r.kept.begin()->second.first);
    r.kept.erase(r.kept.begin());
  }
  KeyAndNonce k = keysAt(r);
  advance(r);
  return k;
}

void SecretTree::write(Writer& w) const {
  w.u32(nLeaves_);
  w.u32(uint32_t(nodeSecrets_.size()));
  for (auto& [n, s] : nodeSecrets_) {
    w.u32(n);
    w.vec(s);
  }
  w.u32(uint32_t(ratchets_.size()));
  for (auto& [k, r] : ratchets_) {
    w.u32(k);
    w.u32(r.generation);
    w.vec(r.secret);
    w.u32(uint32_t(r.kept.size()));
    for (auto& [g, kn] : r.kept) {
      w.u32(g);
      w.vec(kn.first);
      w.vec(kn.second);
    }
  }
}

SecretTree SecretTree::read(Reader& r) {
  SecretTree t;
  t.nLeaves_ = r.u32();
  for (uint32_t n = r.u32(); n > 0; --n) {
    uint32_t idx = r.u32();
    t.nodeSecrets_[idx] = r.vec();
  }
  for (uint32_t n = r.u32(); n > 0; --n) {
    uint32_t k = r.u32();
    Ratchet rt;
    rt.generation = r.u32();
    rt.secret = r.vec();
    for (uint32_t m = r.u32(); m > 0; --m) {
      uint32_t g = r.u32();
      Bytes key = r.vec();
      rt.kept[g] = {std::move(key), r.vec()};
    }
    t.ratchets_[k] = std::move(rt);
  }
  return t;
}

void SecretTree::wipe() {
  for (auto& [n, s] : nodeSecrets_) crypto::wipe(s);
  for (auto& [k, r] : ratchets_) {
    crypto::wipe(r.secret);
    for (auto& [g, kn] : r.kept) crypto::wipe(kn.first);
  }
}

}  // namespace tarn::mls
