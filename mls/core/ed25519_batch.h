#pragma once
// Many Ed25519 signatures checked at once (a joiner checks one per member of the tree).
//
// The signatures are combined with random 128-bit weights into one equation,
//   [8]([-sum z_i S_i]B + sum [z_i]R_i + sum [z_i k_i]A_i) = 0,
// computed by one multi-scalar multiplication, which costs about a third of checking each on its
// own. It holds for a set of valid signatures and, but for a chance of 2^-128, for no set with an
// invalid one. It is the cofactored check of RFC 8032 (5.1.7): a signature its key's holder made
// with a small-order part added to R passes here though the one-by-one check rejects it; no one
// without the private key can make one. Encodings are read strictly (S below the group order, R
// and A canonical), so anything unusual is left to the one-by-one check.

#include <span>

#include "mls/core/codec.h"

namespace tarn::mls::crypto {

struct SignedMessage {
  BytesView pub;
  BytesView msg;
  BytesView sig;
};

// True: every signature is valid. False: at least one may not be; check them one by one.
bool verifyBatch(std::span<const SignedMessage> items);

}  // namespace tarn::mls::crypto
