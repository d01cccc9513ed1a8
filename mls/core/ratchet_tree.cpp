#include "mls/core/ratchet_tree.h"

#include <algorithm>
#include <set>

#include "mls/core/ed25519_batch.h"
#include "mls/core/parallel.h"

namespace tarn::mls {

namespace {

// Fewer signatures than this are checked in one batch, whatever the threads.
constexpr size_t kMinSignatureBatch = 64;

Bytes encodeBody(const Node& n) {
  Writer w(256);
  if (auto* l = std::get_if<LeafNode>(&n))
    write(w, *l);
  else
    write(w, std::get<ParentNode>(n));
  return w.take();
}

uint8_t nodeType(const Node& n) { return std::holds_alternative<LeafNode>(n) ? 1 : 2; }

}  // namespace

void RatchetTree::write(Writer& w) const {
  size_t last = nodes_.size();
  while (last > 0 && !nodes_[last - 1]) --last;
  size_t body = 0;
  for (size_t i = 0; i < last; ++i) body += nodes_[i] ? 2 + nodes_[i]->encoded.size() : 1;
  w.bytes().reserve(w.bytes().size() + body + 4);
  w.varint(body);
  for (size_t i = 0; i < last; ++i) {
    if (const Slot* n = nodes_[i].get()) {
      w.u8(1);
      w.u8(nodeType(n->node));
      w.raw(n->encoded);
    } else {
      w.u8(0);
    }
  }
}

Bytes RatchetTree::encode() const {
  Writer w;
  write(w);
  return w.take();
}

RatchetTree RatchetTree::read(Reader& r) {
  Reader s = r.sub();
  RatchetTree t;
  while (!s.empty()) {
    uint8_t present = s.u8();
    if (present == 1) {
      const uint8_t* start = s.pos() + 1;  // after the node type
      Node n;
      mls::read(s, n);
      // The bytes just read are this node's encoding; kept as they are for re-encoding and hashing.
      t.nodes_.push_back(std::make_shared<const Slot>(Slot{std::move(n), Bytes(start, s.pos())}));
    } else if (present == 0) {
      t.nodes_.push_back(nullptr);
    } else {
      throw DecodeError("invalid optional");
    }
    if (t.nodes_.size() > (1u << 30)) throw DecodeError("tree too large");
  }
  if (t.nodes_.empty()) throw DecodeError("empty ratchet tree");
  if (!t.nodes_.back()) throw DecodeError("ratchet tree ends with a blank node");
  if (t.nodes_.size() % 2 == 0) throw DecodeError("ratchet tree ends with a parent node");
  uint32_t leaves = 1;
  while (tree::nodeWidth(leaves) < t.nodes_.size()) leaves *= 2;
  t.nLeaves_ = leaves;
  t.nodes_.resize(tree::nodeWidth(leaves));
  for (size_t i = 0; i < t.nodes_.size(); ++i) {
    if (!t.nodes_[i]) continue;
    bool isLeafNode = std::holds_alternative<LeafNode>(t.nodes_[i]->node);
    if (isLeafNode != tree::isLeaf(uint32_t(i))) throw DecodeError("node type does not match its position");
  }
  t.hash_.assign(t.nodes_.size(), CachedHash());
  return t;
}

const Node* RatchetTree::node(uint32_t i) const {
  auto& n = nodes_.at(i);
  return n ? &n->node : nullptr;
}

const LeafNode* RatchetTree::leaf(uint32_t leafIndex) const {
  if (leafIndex >= nLeaves_) return nullptr;
  auto& n = nodes_[tree::leafNode(leafIndex)];
  return n ? &std::get<LeafNode>(n->node) : nullptr;
}

const ParentNode* RatchetTree::parentNode(uint32_t i) const {
  if (i >= nodes_.size()) return nullptr;
  auto& n = nodes_[i];
  return n ? std::get_if<ParentNode>(&n->node) : nullptr;
}

const Bytes* RatchetTree::encryptionKey(uint32_t i) const {
  auto& n = nodes_.at(i);
  if (!n) return nullptr;
  if (auto* l = std::get_if<LeafNode>(&n->node)) return &l->encryption_key;
  return &std::get<ParentNode>(n->node).encryption_key;
}

void RatchetTree::invalidate(uint32_t i) {
  uint32_t r = rootNode();
  while (true) {
    hash_[i].valid = false;
    if (i == r) break;
    i = tree::parent(i);
  }
}

void RatchetTree::setNode(uint32_t i, std::optional<Node> n) {
  auto& slot = nodes_.at(i);
  if (!n) {
    if (tree::isLeaf(i)) blankFrom_ = std::min(blankFrom_, i / 2);
    slot.reset();
  } else {
    Bytes encoded = encodeBody(*n);
    slot = std::make_shared<const Slot>(Slot{std::move(*n), std::move(encoded)});
  }
  invalidate(i);
}

void RatchetTree::grow() {
  uint32_t newLeaves = nLeaves_ == 0 ? 1 : nLeaves_ * 2;
  nodes_.resize(tree::nodeWidth(newLeaves));
  hash_.resize(nodes_.size());
  nLeaves_ = newLeaves;
  hash_[rootNode()].valid = false;
}

uint32_t RatchetTree::addLeaf(LeafNode l) {
  uint32_t index = blankFrom_;
  while (index < nLeaves_ && nodes_[tree::leafNode(index)]) ++index;
  if (index == nLeaves_) grow();
  uint32_t x = tree::leafNode(index);
  setNode(x, Node(std::move(l)));
  blankFrom_ = index + 1;
  for (uint32_t p : tree::directPath(x, nLeaves_)) {
    if (const ParentNode* pn = parentNode(p)) {
      ParentNode changed = *pn;
      auto& un = changed.unmerged_leaves;
      un.insert(std::upper_bound(un.begin(), un.end(), index), index);
      setNode(p, Node(std::move(changed)));
    }
  }
  return index;
}

void RatchetTree::blankDirectPath(uint32_t leafIndex) {
  for (uint32_t p : tree::directPath(tree::leafNode(leafIndex), nLeaves_))
    if (nodes_[p]) setNode(p, std::nullopt);
}

void RatchetTree::blankLeafAndPath(uint32_t leafIndex) {
  setNode(tree::leafNode(leafIndex), std::nullopt);
  blankDirectPath(leafIndex);
}

void RatchetTree::truncate() {
  while (nLeaves_ > 1) {
    bool rightBlank = true;
    for (uint32_t i = nLeaves_ / 2; i < nLeaves_ && rightBlank; ++i) rightBlank = !nodes_[tree::leafNode(i)];
    if (!rightBlank) break;
    nLeaves_ /= 2;
    nodes_.resize(tree::nodeWidth(nLeaves_));
    hash_.resize(nodes_.size());
  }
  blankFrom_ = std::min(blankFrom_, nLeaves_);
  if (nLeaves_ == 1 && !nodes_[0]) {
    nodes_.clear();
    hash_.clear();
    nLeaves_ = 0;
    blankFrom_ = 0;
  }
}

namespace {

// TreeHashInput of a leaf or a parent; `body` is the node's encoding, empty for a blank node.
void writeLeafHashInput(Writer& w, uint32_t leafIndex, const Bytes* body) {
  w.u8(1);
  w.u32(leafIndex);
  if (body) {
    w.u8(1);
    w.raw(*body);
  } else {
    w.u8(0);
  }
}

void writeParentHashInput(Writer& w, const Bytes* body, BytesView left, BytesView right) {
  w.u8(2);
  if (body) {
    w.u8(1);
    w.raw(*body);
  } else {
    w.u8(0);
  }
  w.vec(left);
  w.vec(right);
}

}  // namespace

Bytes RatchetTree::treeHash() const {
  uint32_t root = rootNode();
  if (nLeaves_ >= 256 && !hash_[root].valid) {
    // Subtrees of 64 leaves or more hash on their own threads, each writing only its own part of
    // the cache; the few nodes above them follow here.
    uint32_t level = 6;
    while ((nLeaves_ >> level) > 256) ++level;
    std::vector<uint32_t> stale;
    for (uint32_t x = (1u << level) - 1; x < nodes_.size(); x += 2u << level)
      if (!hash_[x].valid) stale.push_back(x);
    auto hashSubtree = [&](size_t i) { (void)hashOf(stale[i]); };
    parallelFor(stale.size(), hashSubtree, 1);
  }
  return hashOf(root);
}

Bytes RatchetTree::hashOf(uint32_t x) const {
  if (hash_[x].valid) return Bytes(hash_[x].bytes.begin(), hash_[x].bytes.end());
  Writer w(512);
  const Bytes* body = nodes_[x] ? &nodes_[x]->encoded : nullptr;
  if (tree::isLeaf(x)) {
    writeLeafHashInput(w, x / 2, body);
  } else {
    Bytes l = hashOf(tree::left(x)), r = hashOf(tree::right(x));
    writeParentHashInput(w, body, l, r);
  }
  Bytes h = crypto::hash(w.bytes());
  std::copy(h.begin(), h.end(), hash_[x].bytes.begin());
  hash_[x].valid = true;
  return h;
}

Bytes RatchetTree::hashExcluding(uint32_t x, const std::vector<uint32_t>& excluded) const {
  auto isExcluded = [&](uint32_t leafIndex) {
    return std::find(excluded.begin(), excluded.end(), leafIndex) != excluded.end();
  };
  bool touched = false;
  for (uint32_t e : excluded)
    if (tree::inSubtree(x, tree::leafNode(e))) touched = true;
  if (!touched) return hashOf(x);
  Writer w;
  if (tree::isLeaf(x)) {
    writeLeafHashInput(w, x / 2, isExcluded(x / 2) || !nodes_[x] ? nullptr : &nodes_[x]->encoded);
  } else {
    Bytes l = hashExcluding(tree::left(x), excluded), r = hashExcluding(tree::right(x), excluded);
    const ParentNode* p = parentNode(x);
    if (p) {
      ParentNode copy = *p;
      std::erase_if(copy.unmerged_leaves, isExcluded);
      Bytes body = encodeBody(Node(std::move(copy)));
      writeParentHashInput(w, &body, l, r);
    } else {
      writeParentHashInput(w, nullptr, l, r);
    }
  }
  return crypto::hash(w.bytes());
}

std::vector<uint32_t> RatchetTree::resolution(uint32_t x) const {
  std::vector<uint32_t> out;
  if (nodes_[x]) {
    out.push_back(x);
    if (auto* p = parentNode(x))
      for (uint32_t u : p->unmerged_leaves) out.push_back(tree::leafNode(u));
    return out;
  }
  if (tree::isLeaf(x)) return out;
  out = resolution(tree::left(x));
  auto r = resolution(tree::right(x));
  out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::vector<RatchetTree::PathStep> RatchetTree::filteredDirectPath(uint32_t leafIndex) const {
  std::vector<PathStep> out;
  uint32_t x = tree::leafNode(leafIndex);
  uint32_t r = rootNode();
  while (x != r) {
    uint32_t s = tree::sibling(x);
    uint32_t p = tree::parent(x);
    if (!resolution(s).empty()) out.push_back({p, s});
    x = p;
  }
  return out;
}

Bytes RatchetTree::parentHashFor(const ParentNode& p, uint32_t sibling) const {
  Writer w;
  w.vec(p.encryption_key);
  w.vec(p.parent_hash);
  w.vec(hashExcluding(sibling, p.unmerged_leaves));
  return crypto::hash(w.bytes());
}

Bytes RatchetTree::parentHashFor(uint32_t p, uint32_t sibling) const {
  const ParentNode* n = parentNode(p);
  if (!n) throw ProtocolError("parent hash of a blank node");
  return parentHashFor(*n, sibling);
}

bool RatchetTree::parentHashValid(uint32_t p) const {
  const ParentNode* pn = parentNode(p);
  if (!pn) return true;
  for (int side = 0; side < 2; ++side) {
    uint32_t c = side == 0 ? tree::left(p) : tree::right(p);
    uint32_t s = side == 0 ? tree::right(p) : tree::left(p);
    Bytes ph = parentHashFor(*pn, s);
    auto res = resolution(c);
    std::set<uint32_t> unmergedHere;
    for (uint32_t u : pn->unmerged_leaves)
      if (tree::inSubtree(c, tree::leafNode(u))) unmergedHere.insert(tree::leafNode(u));
    for (uint32_t d : res) {
      const Bytes* dph = nullptr;
      if (tree::isLeaf(d)) {
        const LeafNode* l = leaf(d / 2);
        if (l && l->source == LeafNodeSource::Commit) dph = &l->parent_hash;
      } else if (auto* dp = parentNode(d)) {
        dph = &dp->parent_hash;
      }
      if (!dph || *dph != ph) continue;
      std::set<uint32_t> rest(res.begin(), res.end());
      rest.erase(d);
      if (rest == unmergedHere) return true;
    }
  }
  return false;
}

void RatchetTree::verifyParentHashes() const {
  std::vector<uint32_t> parents;
  for (uint32_t p = 1; p < nodes_.size(); p += 2)
    if (parentNode(p)) parents.push_back(p);
  if (parents.empty()) return;
  // Every subtree hash is cached first, so the checks below only read the tree.
  (void)treeHash();
  parallelFor(parents.size(), [&](size_t i) {
    if (!parentHashValid(parents[i])) throw ProtocolError("parent hash mismatch");
  });
}

void RatchetTree::validate(BytesView groupId) const {
  std::vector<uint32_t> leaves;
  for (uint32_t i = 0; i < nLeaves_; ++i)
    if (leaf(i)) leaves.push_back(i);
  // The signatures first, the cheap checks below once all are known good. They are checked in
  // one batch per thread (a third of the cost of one by one); a batch that does not hold is
  // checked one by one, which finds the leaf that fails alone.
  const size_t batches = std::max<size_t>(1, std::min(parallelWidth(), leaves.size() / kMinSignatureBatch));
  parallelFor(
      batches,
      [&](size_t b) {
        const size_t from = leaves.size() * b / batches, to = leaves.size() * (b + 1) / batches;
        std::vector<Bytes> contents;
        std::vector<crypto::SignedMessage> items;
        contents.reserve(to - from);
        items.reserve(to - from);
        for (size_t k = from; k < to; ++k) {
          const LeafNode* l = leaf(leaves[k]);
          contents.push_back(crypto::signContent("LeafNodeTBS", l->toBeSigned(groupId, leaves[k])));
          items.push_back({l->signature_key, contents.back(), l->signature});
        }
        if (to - from > 1 && crypto::verifyBatch(items)) return;
        for (size_t k = from; k < to; ++k)
          if (!crypto::verify(items[k - from].pub, items[k - from].msg, items[k - from].sig))
            throw ProtocolError("invalid leaf node signature");
      },
      1);
  std::set<Bytes> encKeys, sigKeys;
  for (uint32_t i : leaves) {
    const LeafNode* l = leaf(i);
    if (!encKeys.insert(l->encryption_key).second) throw ProtocolError("duplicate encryption key");
    if (!sigKeys.insert(l->signature_key).second) throw ProtocolError("duplicate signature key");
  }
  for (uint32_t p = 1; p < nodes_.size(); p += 2) {
    const ParentNode* pn = parentNode(p);
    if (!pn) continue;
    if (!encKeys.insert(pn->encryption_key).second) throw ProtocolError("duplicate encryption key");
    for (uint32_t u : pn->unmerged_leaves) {
      if (!tree::inSubtree(p, tree::leafNode(u)) || !leaf(u)) throw ProtocolError("invalid unmerged leaf");
    }
  }
  verifyParentHashes();
}

std::optional<uint32_t> RatchetTree::findLeaf(const LeafNode& l) const {
  for (uint32_t i = 0; i < nLeaves_; ++i)
    if (const LeafNode* x = leaf(i); x && *x == l) return i;
  return std::nullopt;
}

}  // namespace tarn::mls
