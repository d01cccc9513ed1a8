// Interoperability vectors for framing, TreeKEM, tree operations, welcomes and passive clients.
#include "mls/core/group.h"
#include "tests/mls/core/vectors.h"

namespace tarn::mls::test {
namespace {

using nlohmann::json;

TEST(MlsVectors, MessageProtection) {
  auto cases = loadVectors("message-protection.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    GroupContext ctx;
    ctx.group_id = hex(c["group_id"]);
    ctx.epoch = c["epoch"];
    ctx.tree_hash = hex(c["tree_hash"]);
    ctx.confirmed_transcript_hash = hex(c["confirmed_transcript_hash"]);
    Bytes sigPriv = hex(c["signature_priv"]), sigPub = hex(c["signature_pub"]);
    Bytes sds = hex(c["sender_data_secret"]), enc = hex(c["encryption_secret"]), mk = hex(c["membership_key"]);
    const uint32_t nLeaves = 2, sender = 1;

    auto checkPrivate = [&](const Bytes& msgBytes, uint8_t type, auto&& check) {
      auto msg = decode<MlsMessage>(msgBytes);
      SecretTree st(enc, nLeaves);
      auto ac = unprotectPrivate(std::get<PrivateMessage>(msg.body), st, sds);
      EXPECT_EQ(ac.content.content_type, type);
      EXPECT_TRUE(verifyContent(ac, ctx, sigPub));
      check(ac.content);
    };
    auto checkPublic = [&](const Bytes& msgBytes, auto&& check) {
      auto msg = decode<MlsMessage>(msgBytes);
      auto ac = unprotectPublic(std::get<PublicMessage>(msg.body), ctx, mk);
      EXPECT_TRUE(verifyContent(ac, ctx, sigPub));
      check(ac.content);
    };
    FramedContent base;
    base.group_id = ctx.group_id;
    base.epoch = ctx.epoch;
    base.sender = {kSenderMember, sender};

    // Application
    Bytes app = hex(c["application"]);
    auto appCheck = [&](const FramedContent& fc) { EXPECT_EQ(fc.application_data, app); };
    checkPrivate(hex(c["application_priv"]), kContentApplication, appCheck);
    FramedContent ac = base;
    ac.content_type = kContentApplication;
    ac.application_data = app;
    {
      SecretTree st(enc, nLeaves);
      Bytes mine = encode(protectPrivate(ac, sigPriv, ctx, st, sds));
      checkPrivate(mine, kContentApplication, appCheck);
    }
    // Proposal
    Proposal prop = decode<Proposal>(hex(c["proposal"]));
    auto propCheck = [&](const FramedContent& fc) { EXPECT_EQ(encode(fc.proposal), hex(c["proposal"])); };
    checkPrivate(hex(c["proposal_priv"]), kContentProposal, propCheck);
    checkPublic(hex(c["proposal_pub"]), propCheck);
    FramedContent pc = base;
    pc.content_type = kContentProposal;
    pc.proposal = prop;
    {
      SecretTree st(enc, nLeaves);
      checkPrivate(encode(protectPrivate(pc, sigPriv, ctx, st, sds)), kContentProposal, propCheck);
      checkPublic(encode(protectPublic(pc, sigPriv, ctx, mk)), propCheck);
    }
    // Commit (received only: building one needs a group)
    auto commitCheck = [&](const FramedContent& fc) { EXPECT_EQ(encode(fc.commit), hex(c["commit"])); };
    checkPrivate(hex(c["commit_priv"]), kContentCommit, commitCheck);
    checkPublic(hex(c["commit_pub"]), commitCheck);
  }
  reportCount("message-protection.json", cases.size());
}

TEST(MlsVectors, TreeOperations) {
  auto cases = loadVectors("tree-operations.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    auto t = RatchetTree::decode(hex(c["tree_before"]));
    EXPECT_EQ(t.treeHash(), hex(c["tree_hash_before"]));
    applyToTree(t, decode<Proposal>(hex(c["proposal"])), c["proposal_sender"]);
    EXPECT_EQ(t.encode(), hex(c["tree_after"]));
    EXPECT_EQ(t.treeHash(), hex(c["tree_hash_after"]));
  }
  reportCount("tree-operations.json", cases.size());
}

TEST(MlsVectors, TreeKem) {
  auto cases = loadVectors("treekem.json");
  ASSERT_FALSE(cases.empty());
  size_t paths = 0;
  for (auto& c : cases) {
    Bytes gid = hex(c["group_id"]);
    auto base = RatchetTree::decode(hex(c["ratchet_tree"]));
    std::map<uint32_t, std::map<uint32_t, NodeKey>> keys;
    for (auto& lp : c["leaves_private"]) {
      uint32_t leaf = lp["index"];
      Bytes priv = hex(lp["encryption_priv"]);
      keys[leaf][tree::leafNode(leaf)] = {priv, crypto::hpkePublicFromPrivate(priv)};
      for (auto& ps : lp["path_secrets"]) {
        auto kp = crypto::hpkeDeriveKeyPair(crypto::deriveSecret(hex(ps["path_secret"]), "node"));
        uint32_t node = ps["node"];
        EXPECT_EQ(*base.encryptionKey(node), kp.pub);
        keys[leaf][node] = {kp.priv, kp.pub};
      }
    }
    for (auto& up : c["update_paths"]) {
      uint32_t sender = up["sender"];
      auto path = decode<UpdatePath>(hex(up["update_path"]));
      for (auto& [leaf, lkeys] : keys) {
        if (leaf == sender) continue;
        RatchetTree t = base;
        auto fdp = mergeUpdatePath(t, sender, path, gid);
        EXPECT_EQ(t.treeHash(), hex(up["tree_hash_after"]));
        GroupContext ctx;
        ctx.group_id = gid;
        ctx.epoch = c["epoch"];
        ctx.tree_hash = t.treeHash();
        ctx.confirmed_transcript_hash = hex(c["confirmed_transcript_hash"]);
        std::map<uint32_t, NodeKey> fresh;
        auto res = decryptUpdatePath(t, fdp, leaf, path, lkeys, {}, encode(ctx), fresh);
        EXPECT_EQ(res.pathSecret, hex(up["path_secrets"][leaf]));
        EXPECT_EQ(res.commitSecret, hex(up["commit_secret"]));
      }
      ++paths;
    }
  }
  reportCount("treekem.json", cases.size());
  std::cout << "[vectors] treekem.json: " << paths << " update paths" << std::endl;
}

TEST(MlsVectors, Welcome) {
  auto cases = loadVectors("welcome.json");
  ASSERT_FALSE(cases.empty());
  for (auto& c : cases) {
    auto kpMsg = decode<MlsMessage>(hex(c["key_package"]));
    auto wMsg = decode<MlsMessage>(hex(c["welcome"]));
    const KeyPackage& kp = std::get<KeyPackage>(kpMsg.body);
    const Welcome& w = std::get<Welcome>(wMsg.body);
    Bytes initPriv = hex(c["init_priv"]);
    const EncryptedGroupSecrets* mine = nullptr;
    for (auto& s : w.secrets)
      if (s.new_member == kp.ref()) mine = &s;
    ASSERT_NE(mine, nullptr);
    auto gs = decode<GroupSecrets>(
        crypto::decryptWithLabel(initPriv, "Welcome", w.encrypted_group_info, mine->encrypted_group_secrets));
    Bytes ws = welcomeSecret(gs.joiner_secret, {});
    Bytes gi = crypto::aeadOpen(crypto::expandWithLabel(ws, "key", {}, crypto::kNk),
                                crypto::expandWithLabel(ws, "nonce", {}, crypto::kNn), {}, w.encrypted_group_info);
    auto info = decode<GroupInfo>(gi);
    EXPECT_TRUE(crypto::verifyWithLabel(hex(c["signer_pub"]), "GroupInfoTBS", info.toBeSigned(), info.signature));
    auto secrets = EpochSecrets::fromJoiner(gs.joiner_secret, {}, info.group_context);
    EXPECT_EQ(crypto::hmac(secrets.confirmation_key, info.group_context.confirmed_transcript_hash),
              info.confirmation_tag);
  }
  reportCount("welcome.json", cases.size());
}

// A passive member: joins from the Welcome, then follows every epoch's proposals and commit.
void runPassive(const char* file) {
  auto cases = loadVectors(file);
  ASSERT_FALSE(cases.empty());
  size_t epochs = 0;
  for (size_t n = 0; n < cases.size(); ++n) {
    auto& c = cases[n];
    SCOPED_TRACE(std::string(file) + " case " + std::to_string(n));
    auto kpMsg = decode<MlsMessage>(hex(c["key_package"]));
    auto wMsg = decode<MlsMessage>(hex(c["welcome"]));
    const KeyPackage& kp = std::get<KeyPackage>(kpMsg.body);
    std::map<Bytes, Bytes> external;
    for (auto& p : c["external_psks"]) external[hex(p["psk_id"])] = hex(p["psk"]);
    std::map<std::pair<Bytes, uint64_t>, Bytes> resumption;
    PskResolver psks;
    psks.external = [&](const Bytes& id) -> std::optional<Bytes> {
      auto it = external.find(id);
      if (it == external.end()) return std::nullopt;
      return it->second;
    };
    psks.resumption = [&](const Bytes& g, uint64_t e) -> std::optional<Bytes> {
      auto it = resumption.find({g, e});
      if (it == resumption.end()) return std::nullopt;
      return it->second;
    };
    std::optional<RatchetTree> tree;
    if (!c["ratchet_tree"].is_null()) tree = RatchetTree::decode(hex(c["ratchet_tree"]));
    Bytes initPriv = hex(c["init_priv"]), encPriv = hex(c["encryption_priv"]);
    std::optional<Group> g;
    try {
      g = Group::join(std::get<Welcome>(wMsg.body), {&kp, initPriv, encPriv}, tree ? &*tree : nullptr, psks);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "join: " << e.what();
      continue;
    }
    EXPECT_EQ(g->state().secrets.epoch_authenticator, hex(c["initial_epoch_authenticator"]));
    resumption[{g->groupId(), g->epoch()}] = g->state().secrets.resumption_psk;
    FramingPolicy relaxed{true, true};
    size_t e = 0;
    for (auto& ep : c["epochs"]) {
      try {
        for (auto& pj : ep["proposals"]) {
          auto p = g->process(decode<MlsMessage>(hex(pj)), relaxed, psks);
          g->cacheProposal(p);
        }
        auto p = g->process(decode<MlsMessage>(hex(ep["commit"])), relaxed, psks);
        ASSERT_TRUE(p.staged.has_value());
        g->mergeStaged(std::move(*p.staged));
      } catch (const std::exception& ex) {
        ADD_FAILURE() << "epoch " << e << ": " << ex.what();
        break;
      }
      EXPECT_EQ(g->state().secrets.epoch_authenticator, hex(ep["epoch_authenticator"])) << "epoch " << e;
      resumption[{g->groupId(), g->epoch()}] = g->state().secrets.resumption_psk;
      ++e;
      ++epochs;
    }
  }
  reportCount(file, cases.size());
  std::cout << "[vectors] " << file << ": " << epochs << " epochs" << std::endl;
}

TEST(MlsVectors, PassiveClientWelcome) { runPassive("passive-client-welcome.json"); }
TEST(MlsVectors, PassiveClientHandlingCommit) { runPassive("passive-client-handling-commit.json"); }
TEST(MlsVectors, PassiveClientRandom) { runPassive("passive-client-random.json"); }

}  // namespace
}  // namespace tarn::mls::test
