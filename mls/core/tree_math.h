#pragma once
// Array-based binary tree arithmetic (RFC 9420 appendix C): leaves at even node indexes,
// the tree always holds a power-of-two number of leaves.

#include <cstdint>
#include <vector>

namespace tarn::mls::tree {

inline uint32_t level(uint32_t x) {
  uint32_t k = 0;
  while ((x >> k) & 1u) ++k;
  return k;
}
inline uint32_t nodeWidth(uint32_t nLeaves) { return nLeaves == 0 ? 0 : 2 * (nLeaves - 1) + 1; }
inline uint32_t root(uint32_t nLeaves) {
  uint32_t w = nodeWidth(nLeaves);
  uint32_t k = 0;
  while ((1u << (k + 1)) <= w) ++k;
  return (1u << k) - 1;
}
inline uint32_t left(uint32_t x) { return x ^ (1u << (level(x) - 1)); }
inline uint32_t right(uint32_t x) { return x ^ (3u << (level(x) - 1)); }
inline uint32_t parent(uint32_t x) {
  uint32_t k = level(x);
  uint32_t b = (x >> (k + 1)) & 1u;
  return (x | (1u << k)) ^ (b << (k + 1));
}
inline uint32_t sibling(uint32_t x) {
  uint32_t p = parent(x);
  return x < p ? right(p) : left(p);
}
inline bool isLeaf(uint32_t x) { return (x & 1u) == 0; }
inline uint32_t leafNode(uint32_t leafIndex) { return 2 * leafIndex; }
// Node x's subtree covers leaves [first, last] in node indexes.
inline bool inSubtree(uint32_t x, uint32_t node) {
  uint32_t k = level(x);
  uint32_t lo = x - ((1u << k) - 1), hi = x + ((1u << k) - 1);
  return node >= lo && node <= hi;
}
inline std::vector<uint32_t> directPath(uint32_t x, uint32_t nLeaves) {
  std::vector<uint32_t> d;
  uint32_t r = root(nLeaves);
  while (x != r) {
    x = parent(x);
    d.push_back(x);
  }
  return d;
}
// For two leaf node indexes.
inline uint32_t commonAncestor(uint32_t a, uint32_t b) {
  if (a == b) return a;
  uint32_t k = 0;
  while (a != b) {
    a >>= 1;
    b >>= 1;
    ++k;
  }
  return (a << k) + (1u << (k - 1)) - 1;
}

}  // namespace tarn::mls::tree
