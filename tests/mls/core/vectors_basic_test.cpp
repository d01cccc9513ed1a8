// Interoperability vectors for the codec, crypto helpers, tree math and key schedule.
#include "mls/core/crypto.h"
#include "mls/core/key_schedule.h"
#include "mls/core/messages.h"
#include "mls/core/ratchet_tree.h"
#include "tests/mls/core/vectors.h"

namespace tarn::mls::test {
namespace {

using nlohmann::json;

TEST(MlsVectors, TreeMath) {
  auto cases = loadVectors("tree-math.json", false);
  for (auto& c : cases) {
    uint32_t n = c["n_leaves"];
    EXPECT_EQ(tree::nodeWidth(n), c["n_nodes"].get<uint32_t>());
    EXPECT_EQ(tree::root(n), c["root"].get<uint32_t>());
    for (uint32_t x = 0; x < tree::nodeWidth(n); ++x) {
      auto want = [&](const char* k) { return c[k][x].is_null() ? -1 : c[k][x].get<int64_t>(); };
      bool leaf = tree::isLeaf(x);
      EXPECT_EQ(leaf ? -1 : int64_t(tree::left(x)), want("left")) << x;
      EXPECT_EQ(leaf ? -1 : int64_t(tree::right(x)), want("right")) << x;
      bool isRoot = x == tree::root(n);
      EXPECT_EQ(isRoot ? -1 : int64_t(tree::parent(x)), want("parent")) << x;
      EXPECT_EQ(isRoot ? -1 : int64_t(tree::sibling(x)), want("sibling")) << x;
    }
  }
  reportCount("tree-math.json", cases.size());
}

TEST(MlsVectors, CryptoBasics) {
  auto cases = loadVectors("crypto-basics.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    auto& rh = c["ref_hash"];
    EXPECT_EQ(crypto::refHash(rh["label"].get<std::string>(), hex(rh["value"])), hex(rh["out"]));
    auto& ewl = c["expand_with_label"];
    EXPECT_EQ(crypto::expandWithLabel(hex(ewl["secret"]), ewl["label"].get<std::string>(), hex(ewl["context"]),
                                      ewl["length"]),
              hex(ewl["out"]));
    auto& ds = c["derive_secret"];
    EXPECT_EQ(crypto::deriveSecret(hex(ds["secret"]), ds["label"].get<std::string>()), hex(ds["out"]));
    auto& dts = c["derive_tree_secret"];
    EXPECT_EQ(
        crypto::deriveTreeSecret(hex(dts["secret"]), dts["label"].get<std::string>(), dts["generation"], dts["length"]),
        hex(dts["out"]));
    auto& swl = c["sign_with_label"];
    std::string label = swl["label"];
    EXPECT_EQ(crypto::signaturePublicFromPrivate(hex(swl["priv"])), hex(swl["pub"]));
    EXPECT_TRUE(crypto::verifyWithLabel(hex(swl["pub"]), label, hex(swl["content"]), hex(swl["signature"])));
    Bytes sig = crypto::signWithLabel(hex(swl["priv"]), label, hex(swl["content"]));
    EXPECT_TRUE(crypto::verifyWithLabel(hex(swl["pub"]), label, hex(swl["content"]), sig));
    auto& enc = c["encrypt_with_label"];
    std::string elabel = enc["label"];
    crypto::HpkeCiphertext ct{hex(enc["kem_output"]), hex(enc["ciphertext"])};
    EXPECT_EQ(crypto::decryptWithLabel(hex(enc["priv"]), elabel, hex(enc["context"]), ct), hex(enc["plaintext"]));
    auto mine = crypto::encryptWithLabel(hex(enc["pub"]), elabel, hex(enc["context"]), hex(enc["plaintext"]));
    EXPECT_EQ(crypto::decryptWithLabel(hex(enc["priv"]), elabel, hex(enc["context"]), mine), hex(enc["plaintext"]));
  }
  reportCount("crypto-basics.json", cases.size());
}

TEST(MlsVectors, Deserialization) {
  auto cases = loadVectors("deserialization.json", false);
  for (auto& c : cases) {
    Bytes header = hex(c["vlbytes_header"]);
    Reader r(header);
    EXPECT_EQ(r.varint(), c["length"].get<uint64_t>());
    EXPECT_TRUE(r.empty());
    Writer w;
    w.varint(c["length"].get<uint64_t>());
    EXPECT_EQ(w.bytes(), header);
  }
  reportCount("deserialization.json", cases.size());
}

TEST(MlsVectors, SecretTree) {
  auto cases = loadVectors("secret-tree.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    auto& sd = c["sender_data"];
    Bytes ct = hex(sd["ciphertext"]);
    Bytes sample(ct.begin(), ct.begin() + std::min<size_t>(ct.size(), crypto::kNh));
    Bytes sds = hex(sd["sender_data_secret"]);
    EXPECT_EQ(crypto::expandWithLabel(sds, "key", sample, crypto::kNk), hex(sd["key"]));
    EXPECT_EQ(crypto::expandWithLabel(sds, "nonce", sample, crypto::kNn), hex(sd["nonce"]));
    uint32_t n = uint32_t(c["leaves"].size());
    SecretTree st(hex(c["encryption_secret"]), n);
    for (uint32_t leaf = 0; leaf < n; ++leaf) {
      for (auto& g : c["leaves"][leaf]) {
        uint32_t gen = g["generation"];
        auto h = st.get(leaf, SecretTree::Type::Handshake, gen);
        auto a = st.get(leaf, SecretTree::Type::Application, gen);
        EXPECT_EQ(h.key, hex(g["handshake_key"]));
        EXPECT_EQ(h.nonce, hex(g["handshake_nonce"]));
        EXPECT_EQ(a.key, hex(g["application_key"]));
        EXPECT_EQ(a.nonce, hex(g["application_nonce"]));
      }
    }
  }
  reportCount("secret-tree.json", cases.size());
}

TEST(MlsVectors, KeySchedule) {
  auto cases = loadVectors("key-schedule.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    Bytes init = hex(c["initial_init_secret"]);
    uint64_t epoch = 0;
    for (auto& e : c["epochs"]) {
      GroupContext ctx;
      ctx.group_id = hex(c["group_id"]);
      ctx.epoch = epoch++;
      ctx.tree_hash = hex(e["tree_hash"]);
      ctx.confirmed_transcript_hash = hex(e["confirmed_transcript_hash"]);
      EXPECT_EQ(encode(ctx), hex(e["group_context"]));
      auto s = EpochSecrets::derive(init, hex(e["commit_secret"]), hex(e["psk_secret"]), ctx);
      EXPECT_EQ(s.joiner_secret, hex(e["joiner_secret"]));
      EXPECT_EQ(s.welcome_secret, hex(e["welcome_secret"]));
      EXPECT_EQ(s.init_secret, hex(e["init_secret"]));
      EXPECT_EQ(s.sender_data_secret, hex(e["sender_data_secret"]));
      EXPECT_EQ(s.encryption_secret, hex(e["encryption_secret"]));
      EXPECT_EQ(s.exporter_secret, hex(e["exporter_secret"]));
      EXPECT_EQ(s.epoch_authenticator, hex(e["epoch_authenticator"]));
      EXPECT_EQ(s.external_secret, hex(e["external_secret"]));
      EXPECT_EQ(s.confirmation_key, hex(e["confirmation_key"]));
      EXPECT_EQ(s.membership_key, hex(e["membership_key"]));
      EXPECT_EQ(s.resumption_psk, hex(e["resumption_psk"]));
      EXPECT_EQ(crypto::hpkeDeriveKeyPair(s.external_secret).pub, hex(e["external_pub"]));
      auto& ex = e["exporter"];
      // The exporter label is used as the text of its hex form.
      EXPECT_EQ(
          exporterSecretOutput(s.exporter_secret, ex["label"].get<std::string>(), hex(ex["context"]), ex["length"]),
          hex(ex["secret"]));
      init = s.init_secret;
    }
  }
  reportCount("key-schedule.json", cases.size());
}

TEST(MlsVectors, PskSecret) {
  auto cases = loadVectors("psk_secret.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    std::vector<PskInput> in;
    for (auto& p : c["psks"]) {
      PskInput x;
      x.id.psktype = 1;
      x.id.psk_id = hex(p["psk_id"]);
      x.id.psk_nonce = hex(p["psk_nonce"]);
      x.psk = hex(p["psk"]);
      in.push_back(x);
    }
    EXPECT_EQ(pskSecret(in), hex(c["psk_secret"]));
  }
  reportCount("psk_secret.json", cases.size());
}

TEST(MlsVectors, TranscriptHashes) {
  auto cases = loadVectors("transcript-hashes.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    auto ac = decode<AuthenticatedContent>(hex(c["authenticated_content"]));
    Bytes confirmed = confirmedTranscriptHash(hex(c["interim_transcript_hash_before"]), ac.wire_format, ac.content,
                                              ac.auth.signature);
    EXPECT_EQ(confirmed, hex(c["confirmed_transcript_hash_after"]));
    EXPECT_EQ(crypto::hmac(hex(c["confirmation_key"]), confirmed), ac.auth.confirmation_tag);
    EXPECT_EQ(interimTranscriptHash(confirmed, ac.auth.confirmation_tag), hex(c["interim_transcript_hash_after"]));
  }
  reportCount("transcript-hashes.json", cases.size());
}

// Each structure of the file decodes and encodes back to the same bytes.
TEST(MlsVectors, Messages) {
  auto cases = loadVectors("messages.json", false);
  ASSERT_FALSE(cases.empty());
  size_t checked = 0;
  for (auto& c : cases) {
    auto roundTrip = [&](const char* key, auto tag) {
      using T = decltype(tag);
      Bytes b = hex(c[key]);
      T v = decode<T>(b);
      EXPECT_EQ(encode(v), b) << key;
      ++checked;
    };
    roundTrip("mls_welcome", MlsMessage{});
    roundTrip("mls_group_info", MlsMessage{});
    roundTrip("mls_key_package", MlsMessage{});
    roundTrip("group_secrets", GroupSecrets{});
    roundTrip("add_proposal", Proposal{}.add);
    roundTrip("commit", Commit{});
    roundTrip("public_message_application", MlsMessage{});
    roundTrip("public_message_proposal", MlsMessage{});
    roundTrip("public_message_commit", MlsMessage{});
    roundTrip("private_message", MlsMessage{});
    Bytes rt = hex(c["ratchet_tree"]);
    EXPECT_EQ(RatchetTree::decode(rt).encode(), rt);
    // Proposal bodies come without their type.
    auto body = [&](const char* key, uint16_t type) {
      Bytes b = hex(c[key]);
      Writer w;
      w.u16(type);
      w.raw(b);
      Proposal p = decode<Proposal>(w.bytes());
      EXPECT_EQ(encode(p), w.bytes()) << key;
      ++checked;
    };
    body("update_proposal", kPropUpdate);
    body("remove_proposal", kPropRemove);
    body("pre_shared_key_proposal", kPropPsk);
    body("re_init_proposal", kPropReInit);
    body("external_init_proposal", kPropExternalInit);
    body("group_context_extensions_proposal", kPropGce);
  }
  reportCount("messages.json", cases.size());
}

TEST(MlsVectors, TreeValidation) {
  auto cases = loadVectors("tree-validation.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    auto t = RatchetTree::decode(hex(c["tree"]));
    ASSERT_EQ(c["tree_hashes"].size(), t.nodeCount());
    for (uint32_t i = 0; i < t.nodeCount(); ++i) {
      EXPECT_EQ(t.hashOf(i), hex(c["tree_hashes"][i])) << i;
      std::vector<uint32_t> want = c["resolutions"][i];
      EXPECT_EQ(t.resolution(i), want) << i;
    }
    EXPECT_NO_THROW(t.validate(hex(c["group_id"])));
  }
  reportCount("tree-validation.json", cases.size());
}

}  // namespace
}  // namespace tarn::mls::test
