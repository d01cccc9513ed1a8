#include "mls/core/ed25519_batch.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace tarn::mls::crypto {
namespace {

// ---- GF(2^255 - 19), five limbs of 51 bits ----

using u64 = uint64_t;
using u128 = unsigned __int128;
constexpr u64 kMask = (u64(1) << 51) - 1;

struct Fe {
  u64 v[5];
};

constexpr Fe kZero{{0, 0, 0, 0, 0}};
constexpr Fe kOne{{1, 0, 0, 0, 0}};
// d = -121665/121666, 2d and sqrt(-1).
constexpr Fe kD{{0x34dca135978a3, 0x1a8283b156ebd, 0x5e7a26001c029, 0x739c663a03cbb, 0x52036cee2b6ff}};
constexpr Fe kD2{{0x69b9426b2f159, 0x35050762add7a, 0x3cf44c0038052, 0x6738cc7407977, 0x2406d9dc56dff}};
constexpr Fe kSqrtM1{{0x61b274a0ea0b0, 0xd5a5fc8f189d, 0x7ef5e9cbd0c60, 0x78595a6804c9e, 0x2b8324804fc1d}};

// Moves the bits above 51 of each of the first four limbs into the next one. Unrolled: it runs
// in every field operation (a join is 15 % slower with the loop kept).
inline void carryUp(Fe& h) {
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    h.v[i + 1] += h.v[i] >> 51;
    h.v[i] &= kMask;
  }
}

// Brings every limb below 2^51 (the first one to within 2^51 + 2^18).
inline void carry(Fe& h) {
  carryUp(h);
  const u64 c = h.v[4] >> 51;
  h.v[4] &= kMask;
  h.v[0] += c * 19;
}

inline Fe add(const Fe& f, const Fe& g) {
  Fe h{{f.v[0] + g.v[0], f.v[1] + g.v[1], f.v[2] + g.v[2], f.v[3] + g.v[3], f.v[4] + g.v[4]}};
  carry(h);
  return h;
}

// f + 4p - g: no limb goes below zero for carried inputs.
inline Fe sub(const Fe& f, const Fe& g) {
  constexpr u64 k4p0 = 0x1FFFFFFFFFFFB4, k4p = 0x1FFFFFFFFFFFFC;
  Fe h{{f.v[0] + k4p0 - g.v[0], f.v[1] + k4p - g.v[1], f.v[2] + k4p - g.v[2], f.v[3] + k4p - g.v[3],
        f.v[4] + k4p - g.v[4]}};
  carry(h);
  return h;
}

inline Fe neg(const Fe& f) { return sub(kZero, f); }

inline Fe reduceWide(u128 r0, u128 r1, u128 r2, u128 r3, u128 r4) {
  r1 += u64(r0 >> 51);
  r2 += u64(r1 >> 51);
  r3 += u64(r2 >> 51);
  r4 += u64(r3 >> 51);
  const u128 t0 = (u128(u64(r0) & kMask)) + u128(u64(r4 >> 51)) * 19;
  Fe h{{u64(t0) & kMask, (u64(r1) & kMask) + u64(t0 >> 51), u64(r2) & kMask, u64(r3) & kMask, u64(r4) & kMask}};
  return h;
}

inline Fe mul(const Fe& f, const Fe& g) {
  const u64 f0 = f.v[0], f1 = f.v[1], f2 = f.v[2], f3 = f.v[3], f4 = f.v[4];
  const u64 g0 = g.v[0], g1 = g.v[1], g2 = g.v[2], g3 = g.v[3], g4 = g.v[4];
  const u64 g1x = 19 * g1, g2x = 19 * g2, g3x = 19 * g3, g4x = 19 * g4;
  const u128 r0 = u128(f0) * g0 + u128(f1) * g4x + u128(f2) * g3x + u128(f3) * g2x + u128(f4) * g1x;
  const u128 r1 = u128(f0) * g1 + u128(f1) * g0 + u128(f2) * g4x + u128(f3) * g3x + u128(f4) * g2x;
  const u128 r2 = u128(f0) * g2 + u128(f1) * g1 + u128(f2) * g0 + u128(f3) * g4x + u128(f4) * g3x;
  const u128 r3 = u128(f0) * g3 + u128(f1) * g2 + u128(f2) * g1 + u128(f3) * g0 + u128(f4) * g4x;
  const u128 r4 = u128(f0) * g4 + u128(f1) * g3 + u128(f2) * g2 + u128(f3) * g1 + u128(f4) * g0;
  return reduceWide(r0, r1, r2, r3, r4);
}

inline Fe sq(const Fe& f) {
  const u64 f0 = f.v[0], f1 = f.v[1], f2 = f.v[2], f3 = f.v[3], f4 = f.v[4];
  const u64 f0d = 2 * f0, f1d = 2 * f1, f1t = 38 * f1, f2t = 38 * f2, f3t = 38 * f3, f3n = 19 * f3, f4n = 19 * f4;
  const u128 r0 = u128(f0) * f0 + u128(f1t) * f4 + u128(f2t) * f3;
  const u128 r1 = u128(f0d) * f1 + u128(f2t) * f4 + u128(f3n) * f3;
  const u128 r2 = u128(f0d) * f2 + u128(f1) * f1 + u128(f3t) * f4;
  const u128 r3 = u128(f0d) * f3 + u128(f1d) * f2 + u128(f4n) * f4;
  const u128 r4 = u128(f0d) * f4 + u128(f1d) * f3 + u128(f2) * f2;
  return reduceWide(r0, r1, r2, r3, r4);
}

inline Fe sqTimes(Fe f, int n) {
  while (n-- > 0) f = sq(f);
  return f;
}

u64 load64(const uint8_t* s) {
  u64 x = 0;
  for (int i = 7; i >= 0; --i) x = x << 8 | s[i];
  return x;
}

// The low 255 bits of a little-endian number.
Fe fromBytes(const uint8_t* s) {
  return Fe{{load64(s) & kMask, (load64(s + 6) >> 3) & kMask, (load64(s + 12) >> 6) & kMask,
             (load64(s + 19) >> 1) & kMask, (load64(s + 24) >> 12) & kMask}};
}

// The canonical encoding: the value reduced below p.
std::array<uint8_t, 32> toBytes(const Fe& f) {
  Fe h = f;
  carry(h);
  carry(h);
  u64 q = (h.v[0] + 19) >> 51;
  q = (h.v[1] + q) >> 51;
  q = (h.v[2] + q) >> 51;
  q = (h.v[3] + q) >> 51;
  q = (h.v[4] + q) >> 51;  // 1 when h >= p
  h.v[0] += 19 * q;
  carryUp(h);
  h.v[4] &= kMask;
  const u64 w[4] = {h.v[0] | h.v[1] << 51, h.v[1] >> 13 | h.v[2] << 38, h.v[2] >> 26 | h.v[3] << 25,
                    h.v[3] >> 39 | h.v[4] << 12};
  std::array<uint8_t, 32> out{};
  for (int i = 0; i < 32; ++i) out[size_t(i)] = uint8_t(w[i / 8] >> (8 * (i % 8)));
  return out;
}

bool isZero(const Fe& f) {
  const std::array<uint8_t, 32> b = toBytes(f);
  uint8_t any = 0;
  for (uint8_t x : b) any |= x;
  return any == 0;
}

bool isNegative(const Fe& f) { return (toBytes(f)[0] & 1) != 0; }

// z^((p-5)/8) = z^(2^252 - 3).
Fe pow22523(const Fe& z) {
  // Each line's comment is the power of z it holds.
  Fe t0 = sq(z);            // 2
  Fe t1 = sqTimes(t0, 2);   // 8
  t1 = mul(z, t1);          // 9
  t0 = mul(t0, t1);         // 11
  t0 = sq(t0);              // 22
  t0 = mul(t1, t0);         // 2^5 - 1
  t1 = sqTimes(t0, 5);      // 2^10 - 2^5
  t0 = mul(t1, t0);         // 2^10 - 1
  t1 = sqTimes(t0, 10);     // 2^20 - 2^10
  t1 = mul(t1, t0);         // 2^20 - 1
  Fe t2 = sqTimes(t1, 20);  // 2^40 - 2^20
  t1 = mul(t2, t1);         // 2^40 - 1
  t1 = sqTimes(t1, 10);     // 2^50 - 2^10
  t0 = mul(t1, t0);         // 2^50 - 1
  t1 = sqTimes(t0, 50);     // 2^100 - 2^50
  t1 = mul(t1, t0);         // 2^100 - 1
  t2 = sqTimes(t1, 100);    // 2^200 - 2^100
  t1 = mul(t2, t1);         // 2^200 - 1
  t1 = sqTimes(t1, 50);     // 2^250 - 2^50
  t0 = mul(t1, t0);         // 2^250 - 1
  t0 = sqTimes(t0, 2);      // 2^252 - 4
  return mul(t0, z);        // 2^252 - 3
}

// ---- the curve -x^2 + y^2 = 1 + d x^2 y^2, extended coordinates ----

struct Point {  // x = X/Z, y = Y/Z, x y = T/Z
  Fe X, Y, Z, T;
};

struct Cached {  // a point ready to be added
  Fe YplusX, YminusX, Z, T2d;
};

constexpr Point kIdentity{kZero, kOne, kOne, kZero};

Cached cached(const Point& p) { return {add(p.Y, p.X), sub(p.Y, p.X), p.Z, mul(p.T, kD2)}; }

// The unified addition (complete on this curve, so the identity and doubling need no case).
Point plus(const Point& p, const Cached& q) {
  const Fe a = mul(sub(p.Y, p.X), q.YminusX);
  const Fe b = mul(add(p.Y, p.X), q.YplusX);
  const Fe c = mul(p.T, q.T2d);
  Fe d = mul(p.Z, q.Z);
  d = add(d, d);
  const Fe e = sub(b, a), f = sub(d, c), g = add(d, c), h = add(b, a);
  return {mul(e, f), mul(g, h), mul(f, g), mul(e, h)};
}

Point twice(const Point& p) {
  const Fe a = sq(p.X), b = sq(p.Y);
  Fe c = sq(p.Z);
  c = add(c, c);
  const Fe d = neg(a);
  const Fe e = sub(sub(sq(add(p.X, p.Y)), a), b);
  const Fe g = add(d, b), f = sub(g, c), h = sub(d, b);
  return {mul(e, f), mul(g, h), mul(f, g), mul(e, h)};
}

bool isIdentity(const Point& p) { return isZero(p.X) && isZero(sub(p.Y, p.Z)); }

bool canonicalY(const uint8_t* s) {
  if ((s[31] & 0x7f) != 0x7f) return true;
  for (int i = 30; i >= 1; --i)
    if (s[i] != 0xff) return true;
  return s[0] < 0xed;
}

// A point from its encoding; false for one that is not canonical or not on the curve.
bool decode(Point& out, const uint8_t* s) {
  if (!canonicalY(s)) return false;
  const Fe y = fromBytes(s);
  const Fe y2 = sq(y);
  const Fe u = sub(y2, kOne);
  const Fe v = add(mul(y2, kD), kOne);
  const Fe v3 = mul(sq(v), v);
  Fe x = mul(mul(sq(v3), v), u);  // u v^7
  x = mul(mul(pow22523(x), v3), u);
  const Fe vx2 = mul(v, sq(x));
  if (!isZero(sub(vx2, u))) {
    if (!isZero(add(vx2, u))) return false;
    x = mul(x, kSqrtM1);
  }
  const bool negative = (s[31] >> 7) != 0;
  if (negative && isZero(x)) return false;
  if (isNegative(x) != negative) x = neg(x);
  out = {x, y, kOne, mul(x, y)};
  return true;
}

const Point& basePoint() {
  static const Point b = [] {
    uint8_t enc[32];
    std::memset(enc, 0x66, sizeof enc);
    enc[0] = 0x58;
    Point p{};
    (void)decode(p, enc);
    return p;
  }();
  return b;
}

// ---- scalars ----

constexpr uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

bool belowOrder(const uint8_t* s) {
  for (int i = 31; i >= 0; --i) {
    if (s[i] < kOrder[i]) return true;
    if (s[i] > kOrder[i]) return false;
  }
  return false;
}

using Scalar = std::array<uint8_t, 32>;  // little-endian, below the group order

struct BnDel {
  void operator()(BIGNUM* b) const { BN_free(b); }
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnDel>;

// ---- sum of s_i P_i, by buckets of c-bit digits ----

unsigned digitAt(const Scalar& s, unsigned bit, unsigned width) {
  const unsigned byte = bit / 8;
  u64 v = 0;
  for (unsigned i = 0; i < 4 && byte + i < 32; ++i) v |= u64(s[byte + i]) << (8 * i);
  return unsigned(v >> (bit % 8)) & ((1u << width) - 1);
}

Point multiScalar(const std::vector<Cached>& points, const std::vector<Scalar>& scalars) {
  constexpr unsigned kBits = 253;  // every scalar is below the group order
  const size_t n = points.size();
  // Each window costs an addition per point and two per bucket.
  unsigned width = 1;
  double best = 0;
  for (unsigned c = 1; c <= 16; ++c) {
    const double cost = double((kBits + c - 1) / c) * (double(n) + double(size_t(2) << c));
    if (c == 1 || cost < best) best = cost, width = c;
  }
  const unsigned windows = (kBits + width - 1) / width;
  std::vector<Point> buckets(size_t(1) << width);
  Point acc = kIdentity;
  for (unsigned w = windows; w-- > 0;) {
    for (unsigned i = 0; i < width && w + 1 != windows; ++i) acc = twice(acc);
    std::fill(buckets.begin(), buckets.end(), kIdentity);
    bool any = false;
    for (size_t j = 0; j < n; ++j) {
      const unsigned d = digitAt(scalars[j], w * width, width);
      if (d == 0) continue;
      buckets[d] = plus(buckets[d], points[j]);
      any = true;
    }
    if (!any) continue;
    // sum of d * bucket[d], as the running sums from the top bucket down.
    Point running = kIdentity, sum = kIdentity;
    for (size_t b = buckets.size() - 1; b >= 1; --b) {
      running = plus(running, cached(buckets[b]));
      sum = plus(sum, cached(running));
    }
    acc = plus(acc, cached(sum));
  }
  return acc;
}

bool smallOrder(const Point& p) { return isIdentity(twice(twice(twice(p)))); }

}  // namespace

bool verifyBatch(std::span<const SignedMessage> items) {
  const size_t n = items.size();
  if (n == 0) return true;
  static EVP_MD* sha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
  std::unique_ptr<BN_CTX, BnDel> ctx(BN_CTX_new());
  std::unique_ptr<EVP_MD_CTX, BnDel> md(EVP_MD_CTX_new());
  Bn order(BN_lebin2bn(kOrder, 32, nullptr)), sumZs(BN_new()), z(BN_new()), k(BN_new()), s(BN_new()), t(BN_new());
  if (!sha512 || !ctx || !md || !order || !sumZs || !z || !k || !s || !t) return false;
  BN_zero(sumZs.get());
  std::vector<uint8_t> weights(16 * n);
  if (RAND_bytes(weights.data(), int(weights.size())) != 1) return false;

  std::vector<Cached> points;
  std::vector<Scalar> scalars;
  points.reserve(2 * n + 1);
  scalars.reserve(2 * n + 1);
  for (size_t i = 0; i < n; ++i) {
    const SignedMessage& m = items[i];
    if (m.pub.size() != 32 || m.sig.size() != 64 || !belowOrder(m.sig.data() + 32)) return false;
    Point a{}, r{};
    if (!decode(a, m.pub.data()) || !decode(r, m.sig.data()) || smallOrder(a)) return false;
    uint8_t digest[64];
    unsigned int len = 0;
    if (EVP_DigestInit_ex2(md.get(), sha512, nullptr) != 1 || EVP_DigestUpdate(md.get(), m.sig.data(), 32) != 1 ||
        EVP_DigestUpdate(md.get(), m.pub.data(), 32) != 1 ||
        EVP_DigestUpdate(md.get(), m.msg.data(), m.msg.size()) != 1 ||
        EVP_DigestFinal_ex(md.get(), digest, &len) != 1 || len != 64)
      return false;
    Scalar zi{};
    std::memcpy(zi.data(), &weights[16 * i], 16);
    // z k mod L for A, z for R, and z S summed for B.
    if (!BN_lebin2bn(zi.data(), 32, z.get()) || !BN_lebin2bn(digest, 64, k.get()) ||
        !BN_mod_mul(t.get(), z.get(), k.get(), order.get(), ctx.get()) ||
        !BN_lebin2bn(m.sig.data() + 32, 32, s.get()) || !BN_mul(k.get(), z.get(), s.get(), ctx.get()) ||
        !BN_add(sumZs.get(), sumZs.get(), k.get()))
      return false;
    Scalar zk{};
    if (BN_bn2lebinpad(t.get(), zk.data(), 32) != 32) return false;
    points.push_back(cached(a));
    scalars.push_back(zk);
    points.push_back(cached(r));
    scalars.push_back(zi);
  }
  // -sum z S mod L, for B.
  Scalar b{};
  if (!BN_nnmod(t.get(), sumZs.get(), order.get(), ctx.get()) || !BN_sub(t.get(), order.get(), t.get()) ||
      !BN_nnmod(t.get(), t.get(), order.get(), ctx.get()) || BN_bn2lebinpad(t.get(), b.data(), 32) != 32)
    return false;
  points.push_back(cached(basePoint()));
  scalars.push_back(b);
  // sum z R + sum z k A - (sum z S) B, cleared of its small-order part.
  return isIdentity(twice(twice(twice(multiScalar(points, scalars)))));
}

}  // namespace tarn::mls::crypto
