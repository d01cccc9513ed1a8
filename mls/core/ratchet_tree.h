#pragma once
// The ratchet tree of a group: nodes in array order, tree hashes cached per node (a change
// invalidates only the node and its ancestors), resolutions, filtered direct paths and the
// parent-hash chain. Const members may run on several threads at once once treeHash() has
// filled the hash cache.

#include <array>
#include <memory>

#include "mls/core/messages.h"
#include "mls/core/tree_math.h"

namespace tarn::mls {

class RatchetTree {
 public:
  RatchetTree() = default;

  void write(Writer& w) const;
  static RatchetTree read(Reader& r);
  Bytes encode() const;
  static RatchetTree decode(BytesView b) {
    return decodeExact(b, [](Reader& r) { return read(r); });
  }

  uint32_t leafCount() const { return nLeaves_; }
  uint32_t nodeCount() const { return uint32_t(nodes_.size()); }
  uint32_t rootNode() const { return tree::root(nLeaves_); }
  const Node* node(uint32_t i) const;  // nullptr for a blank node
  bool blank(uint32_t i) const { return !nodes_.at(i); }
  const LeafNode* leaf(uint32_t leafIndex) const;
  const ParentNode* parentNode(uint32_t nodeIndex) const;
  const Bytes* encryptionKey(uint32_t nodeIndex) const;

  void setNode(uint32_t i, std::optional<Node> n);
  void setLeaf(uint32_t leafIndex, LeafNode l) { setNode(tree::leafNode(leafIndex), Node(std::move(l))); }
  // Leftmost blank leaf, or a new one after doubling the tree; marks it unmerged on its path.
  uint32_t addLeaf(LeafNode l);
  void blankDirectPath(uint32_t leafIndex);
  void blankLeafAndPath(uint32_t leafIndex);
  void truncate();

  Bytes treeHash() const;
  Bytes hashOf(uint32_t node) const;
  std::vector<uint32_t> resolution(uint32_t node) const;
  struct PathStep {
    uint32_t node;
    uint32_t copath;
  };
  std::vector<PathStep> filteredDirectPath(uint32_t leafIndex) const;
  // ParentHash of p as seen from the child whose sibling is `sibling` (p's unmerged leaves must be empty).
  Bytes parentHashFor(uint32_t p, uint32_t sibling) const;
  Bytes parentHashFor(const ParentNode& p, uint32_t sibling) const;

  // Checks leaf signatures, key uniqueness and the parent-hash chain; throws ProtocolError.
  void validate(BytesView groupId) const;
  void verifyParentHashes() const;
  std::optional<uint32_t> findLeaf(const LeafNode& l) const;

 private:
  Bytes hashExcluding(uint32_t node, const std::vector<uint32_t>& excluded) const;
  bool parentHashValid(uint32_t parent) const;
  void grow();
  void invalidate(uint32_t i);

  // A node with its encoding (without the node type), never changed once made, so copies of a
  // tree (a staged commit) share their nodes and re-encoding a tree is a copy.
  struct Slot {
    Node node;
    Bytes encoded;
  };
  struct CachedHash {
    std::array<uint8_t, crypto::kNh> bytes{};
    bool valid = false;
  };

  std::vector<std::shared_ptr<const Slot>> nodes_;  // nullptr: blank
  uint32_t nLeaves_ = 0;
  mutable std::vector<CachedHash> hash_;
  uint32_t blankFrom_ = 0;  // every leaf before it is occupied
};

}  // namespace tarn::mls
