#include "mls/core/messages.h"

namespace tarn::mls {
namespace {

void writeU16List(Writer& w, const std::vector<uint16_t>& v) {
  writeList(w, v, [](Writer& w, uint16_t x) { w.u16(x); });
}
std::vector<uint16_t> readU16List(Reader& r) {
  return readList<uint16_t>(r, [](Reader& s) { return s.u16(); });
}

template <class T>
void writeItems(Writer& w, const std::vector<T>& v) {
  writeList(w, v, [](Writer& w, const T& x) { write(w, x); });
}
template <class T>
std::vector<T> readItems(Reader& r) {
  return readList<T>(r, [](Reader& s) {
    T x;
    read(s, x);
    return x;
  });
}

[[noreturn]] void bad(const char* what) { throw DecodeError(what); }

void writeLeafCore(Writer& w, const LeafNode& v) {
  w.vec(v.encryption_key);
  w.vec(v.signature_key);
  write(w, v.credential);
  write(w, v.capabilities);
  w.u8(uint8_t(v.source));
  if (v.source == LeafNodeSource::KeyPackage) {
    w.u64(v.lifetime.not_before);
    w.u64(v.lifetime.not_after);
  } else if (v.source == LeafNodeSource::Commit) {
    w.vec(v.parent_hash);
  }
  writeExtensions(w, v.extensions);
}

void writeContentBody(Writer& w, uint8_t type, const FramedContent& c) {
  switch (type) {
    case kContentApplication:
      w.vec(c.application_data);
      break;
    case kContentProposal:
      write(w, c.proposal);
      break;
    case kContentCommit:
      write(w, c.commit);
      break;
    default:
      throw ProtocolError("unknown content type");
  }
}

void readContentBody(Reader& r, uint8_t type, FramedContent& c) {
  switch (type) {
    case kContentApplication:
      c.application_data = r.vec();
      break;
    case kContentProposal:
      read(r, c.proposal);
      break;
    case kContentCommit:
      read(r, c.commit);
      break;
    default:
      bad("unknown content type");
  }
}

}  // namespace

void writeExtensions(Writer& w, const std::vector<Extension>& e) { writeItems(w, e); }
std::vector<Extension> readExtensions(Reader& r) { return readItems<Extension>(r); }

void write(Writer& w, const Extension& v) {
  w.u16(v.type);
  w.vec(v.data);
}
void read(Reader& r, Extension& v) {
  v.type = r.u16();
  v.data = r.vec();
}

void write(Writer& w, const Credential& v) {
  w.u16(v.type);
  if (v.type == kCredBasic) {
    w.vec(v.identity);
  } else if (v.type == kCredX509) {
    writeList(w, v.certificates, [](Writer& w, const Bytes& c) { w.vec(c); });
  } else {
    throw ProtocolError("unknown credential type");
  }
}
void read(Reader& r, Credential& v) {
  v.type = r.u16();
  if (v.type == kCredBasic) {
    v.identity = r.vec();
  } else if (v.type == kCredX509) {
    v.certificates = readList<Bytes>(r, [](Reader& s) { return s.vec(); });
  } else {
    bad("unknown credential type");
  }
}

void write(Writer& w, const Capabilities& v) {
  writeU16List(w, v.versions);
  writeU16List(w, v.cipher_suites);
  writeU16List(w, v.extensions);
  writeU16List(w, v.proposals);
  writeU16List(w, v.credentials);
}
void read(Reader& r, Capabilities& v) {
  v.versions = readU16List(r);
  v.cipher_suites = readU16List(r);
  v.extensions = readU16List(r);
  v.proposals = readU16List(r);
  v.credentials = readU16List(r);
}

void write(Writer& w, const LeafNode& v) {
  writeLeafCore(w, v);
  w.vec(v.signature);
}
void read(Reader& r, LeafNode& v) {
  v.encryption_key = r.vec();
  v.signature_key = r.vec();
  read(r, v.credential);
  read(r, v.capabilities);
  uint8_t src = r.u8();
  if (src == 1) {
    v.source = LeafNodeSource::KeyPackage;
    v.lifetime.not_before = r.u64();
    v.lifetime.not_after = r.u64();
  } else if (src == 2) {
    v.source = LeafNodeSource::Update;
  } else if (src == 3) {
    v.source = LeafNodeSource::Commit;
    v.parent_hash = r.vec();
  } else {
    bad("unknown leaf node source");
  }
  v.extensions = readExtensions(r);
  v.signature = r.vec();
}

Bytes LeafNode::toBeSigned(BytesView groupId, uint32_t leafIndex) const {
  Writer w;
  writeLeafCore(w, *this);
  if (source != LeafNodeSource::KeyPackage) {
    w.vec(groupId);
    w.u32(leafIndex);
  }
  return w.take();
}

void LeafNode::sign(BytesView priv, BytesView groupId, uint32_t leafIndex) {
  signature = crypto::signWithLabel(priv, "LeafNodeTBS", toBeSigned(groupId, leafIndex));
}

bool LeafNode::verifySignature(BytesView groupId, uint32_t leafIndex) const {
  return crypto::verifyWithLabel(signature_key, "LeafNodeTBS", toBeSigned(groupId, leafIndex), signature);
}

Bytes KeyPackage::toBeSigned() const {
  Writer w;
  w.u16(version);
  w.u16(cipher_suite);
  w.vec(init_key);
  write(w, leaf_node);
  writeExtensions(w, extensions);
  return w.take();
}

Bytes KeyPackage::ref() const { return crypto::refHash("MLS 1.0 KeyPackage Reference", encode(*this)); }

void write(Writer& w, const KeyPackage& v) {
  w.raw(v.toBeSigned());
  w.vec(v.signature);
}
void read(Reader& r, KeyPackage& v) {
  v.version = r.u16();
  v.cipher_suite = r.u16();
  v.init_key = r.vec();
  read(r, v.leaf_node);
  v.extensions = readExtensions(r);
  v.signature = r.vec();
}

void write(Writer& w, const ParentNode& v) {
  w.vec(v.encryption_key);
  w.vec(v.parent_hash);
  writeList(w, v.unmerged_leaves, [](Writer& w, uint32_t x) { w.u32(x); });
}
void read(Reader& r, ParentNode& v) {
  v.encryption_key = r.vec();
  v.parent_hash = r.vec();
  v.unmerged_leaves = readList<uint32_t>(r, [](Reader& s) { return s.u32(); });
}

void write(Writer& w, const Node& v) {
  if (auto* l = std::get_if<LeafNode>(&v)) {
    w.u8(1);
    write(w, *l);
  } else {
    w.u8(2);
    write(w, std::get<ParentNode>(v));
  }
}
void read(Reader& r, Node& v) {
  uint8_t t = r.u8();
  if (t == 1) {
    LeafNode l;
    read(r, l);
    v = std::move(l);
  } else if (t == 2) {
    ParentNode p;
    read(r, p);
    v = std::move(p);
  } else {
    bad("unknown node type");
  }
}

void write(Writer& w, const PreSharedKeyID& v) {
  w.u8(v.psktype);
  if (v.psktype == 1) {
    w.vec(v.psk_id);
  } else if (v.psktype == 2) {
    w.u8(v.usage);
    w.vec(v.psk_group_id);
    w.u64(v.psk_epoch);
  } else {
    throw ProtocolError("unknown psk type");
  }
  w.vec(v.psk_nonce);
}
void read(Reader& r, PreSharedKeyID& v) {
  v.psktype = r.u8();
  if (v.psktype == 1) {
    v.psk_id = r.vec();
  } else if (v.psktype == 2) {
    v.usage = r.u8();
    v.psk_group_id = r.vec();
    v.psk_epoch = r.u64();
  } else {
    bad("unknown psk type");
  }
  v.psk_nonce = r.vec();
}

void write(Writer& w, const Proposal& v) {
  w.u16(v.type);
  switch (v.type) {
    case kPropAdd:
      write(w, v.add);
      break;
    case kPropUpdate:
      write(w, v.update);
      break;
    case kPropRemove:
      w.u32(v.remove);
      break;
    case kPropPsk:
      write(w, v.psk);
      break;
    case kPropReInit:
      w.vec(v.reinit.group_id);
      w.u16(v.reinit.version);
      w.u16(v.reinit.cipher_suite);
      writeExtensions(w, v.reinit.extensions);
      break;
    case kPropExternalInit:
      w.vec(v.kem_output);
      break;
    case kPropGce:
      writeExtensions(w, v.extensions);
      break;
    default:
      throw ProtocolError("unknown proposal type");
  }
}
void read(Reader& r, Proposal& v) {
  v.type = r.u16();
  switch (v.type) {
    case kPropAdd:
      read(r, v.add);
      break;
    case kPropUpdate:
      read(r, v.update);
      break;
    case kPropRemove:
      v.remove = r.u32();
      break;
    case kPropPsk:
      read(r, v.psk);
      break;
    case kPropReInit:
      v.reinit.group_id = r.vec();
      v.reinit.version = r.u16();
      v.reinit.cipher_suite = r.u16();
      v.reinit.extensions = readExtensions(r);
      break;
    case kPropExternalInit:
      v.kem_output = r.vec();
      break;
    case kPropGce:
      v.extensions = readExtensions(r);
      break;
    default:
      bad("unknown proposal type");
  }
}

void write(Writer& w, const ProposalOrRef& v) {
  w.u8(v.type);
  if (v.type == 1)
    write(w, v.proposal);
  else if (v.type == 2)
    w.vec(v.reference);
  else
    throw ProtocolError("unknown proposal-or-ref type");
}
void read(Reader& r, ProposalOrRef& v) {
  v.type = r.u8();
  if (v.type == 1)
    read(r, v.proposal);
  else if (v.type == 2)
    v.reference = r.vec();
  else
    bad("unknown proposal-or-ref type");
}

void write(Writer& w, const crypto::HpkeCiphertext& v) {
  w.vec(v.kem_output);
  w.vec(v.ciphertext);
}
void read(Reader& r, crypto::HpkeCiphertext& v) {
  v.kem_output = r.vec();
  v.ciphertext = r.vec();
}

void write(Writer& w, const UpdatePathNode& v) {
  w.vec(v.encryption_key);
  writeItems(w, v.encrypted_path_secret);
}
void read(Reader& r, UpdatePathNode& v) {
  v.encryption_key = r.vec();
  v.encrypted_path_secret = readItems<crypto::HpkeCiphertext>(r);
}

void write(Writer& w, const UpdatePath& v) {
  write(w, v.leaf_node);
  writeItems(w, v.nodes);
}
void read(Reader& r, UpdatePath& v) {
  read(r, v.leaf_node);
  v.nodes = readItems<UpdatePathNode>(r);
}

void write(Writer& w, const Commit& v) {
  writeItems(w, v.proposals);
  if (v.path) {
    w.u8(1);
    write(w, *v.path);
  } else {
    w.u8(0);
  }
}
void read(Reader& r, Commit& v) {
  v.proposals = readItems<ProposalOrRef>(r);
  uint8_t present = r.u8();
  if (present == 1) {
    v.path.emplace();
    read(r, *v.path);
  } else if (present != 0) {
    bad("invalid optional");
  }
}

void write(Writer& w, const Sender& v) {
  w.u8(v.type);
  if (v.type == kSenderMember || v.type == kSenderExternal) w.u32(v.index);
}
void read(Reader& r, Sender& v) {
  v.type = r.u8();
  if (v.type == kSenderMember || v.type == kSenderExternal)
    v.index = r.u32();
  else if (v.type != kSenderNewMemberProposal && v.type != kSenderNewMemberCommit)
    bad("unknown sender type");
}

void write(Writer& w, const FramedContent& v) {
  w.vec(v.group_id);
  w.u64(v.epoch);
  write(w, v.sender);
  w.vec(v.authenticated_data);
  w.u8(v.content_type);
  writeContentBody(w, v.content_type, v);
}
void read(Reader& r, FramedContent& v) {
  v.group_id = r.vec();
  v.epoch = r.u64();
  read(r, v.sender);
  v.authenticated_data = r.vec();
  v.content_type = r.u8();
  readContentBody(r, v.content_type, v);
}

void writeAuth(Writer& w, const FramedContentAuthData& a, uint8_t contentType) {
  w.vec(a.signature);
  if (contentType == kContentCommit) w.vec(a.confirmation_tag);
}
void readAuth(Reader& r, FramedContentAuthData& a, uint8_t contentType) {
  a.signature = r.vec();
  if (contentType == kContentCommit) a.confirmation_tag = r.vec();
}

void write(Writer& w, const GroupContext& v) {
  w.u16(v.version);
  w.u16(v.cipher_suite);
  w.vec(v.group_id);
  w.u64(v.epoch);
  w.vec(v.tree_hash);
  w.vec(v.confirmed_transcript_hash);
  writeExtensions(w, v.extensions);
}
void read(Reader& r, GroupContext& v) {
  v.version = r.u16();
  v.cipher_suite = r.u16();
  v.group_id = r.vec();
  v.epoch = r.u64();
  v.tree_hash = r.vec();
  v.confirmed_transcript_hash = r.vec();
  v.extensions = readExtensions(r);
}

void write(Writer& w, const AuthenticatedContent& v) {
  w.u16(v.wire_format);
  write(w, v.content);
  writeAuth(w, v.auth, v.content.content_type);
}
void read(Reader& r, AuthenticatedContent& v) {
  v.wire_format = r.u16();
  read(r, v.content);
  readAuth(r, v.auth, v.content.content_type);
}

void write(Writer& w, const PublicMessage& v) {
  write(w, v.content);
  writeAuth(w, v.auth, v.content.content_type);
  if (v.content.sender.type == kSenderMember) w.vec(v.membership_tag);
}
void read(Reader& r, PublicMessage& v) {
  read(r, v.content);
  readAuth(r, v.auth, v.content.content_type);
  if (v.content.sender.type == kSenderMember) v.membership_tag = r.vec();
}

void write(Writer& w, const PrivateMessage& v) {
  w.vec(v.group_id);
  w.u64(v.epoch);
  w.u8(v.content_type);
  w.vec(v.authenticated_data);
  w.vec(v.encrypted_sender_data);
  w.vec(v.ciphertext);
}
void read(Reader& r, PrivateMessage& v) {
  v.group_id = r.vec();
  v.epoch = r.u64();
  v.content_type = r.u8();
  if (v.content_type < kContentApplication || v.content_type > kContentCommit) bad("unknown content type");
  v.authenticated_data = r.vec();
  v.encrypted_sender_data = r.vec();
  v.ciphertext = r.vec();
}

Bytes GroupInfo::toBeSigned() const {
  Writer w;
  write(w, group_context);
  writeExtensions(w, extensions);
  w.vec(confirmation_tag);
  w.u32(signer);
  return w.take();
}
void write(Writer& w, const GroupInfo& v) {
  w.raw(v.toBeSigned());
  w.vec(v.signature);
}
void read(Reader& r, GroupInfo& v) {
  read(r, v.group_context);
  v.extensions = readExtensions(r);
  v.confirmation_tag = r.vec();
  v.signer = r.u32();
  v.signature = r.vec();
}

void write(Writer& w, const GroupSecrets& v) {
  w.vec(v.joiner_secret);
  if (v.path_secret) {
    w.u8(1);
    w.vec(*v.path_secret);
  } else {
    w.u8(0);
  }
  writeItems(w, v.psks);
}
void read(Reader& r, GroupSecrets& v) {
  v.joiner_secret = r.vec();
  uint8_t present = r.u8();
  if (present == 1)
    v.path_secret = r.vec();
  else if (present != 0)
    bad("invalid optional");
  v.psks = readItems<PreSharedKeyID>(r);
}

void write(Writer& w, const EncryptedGroupSecrets& v) {
  w.vec(v.new_member);
  write(w, v.encrypted_group_secrets);
}
void read(Reader& r, EncryptedGroupSecrets& v) {
  v.new_member = r.vec();
  read(r, v.encrypted_group_secrets);
}

void write(Writer& w, const Welcome& v) {
  w.u16(v.cipher_suite);
  writeItems(w, v.secrets);
  w.vec(v.encrypted_group_info);
}
void read(Reader& r, Welcome& v) {
  v.cipher_suite = r.u16();
  v.secrets = readItems<EncryptedGroupSecrets>(r);
  v.encrypted_group_info = r.vec();
}

void write(Writer& w, const MlsMessage& v) {
  w.u16(v.version);
  w.u16(v.wire_format);
  std::visit([&](const auto& b) { write(w, b); }, v.body);
}
void read(Reader& r, MlsMessage& v) {
  v.version = r.u16();
  if (v.version != kMls10) bad("unsupported protocol version");
  v.wire_format = r.u16();
  switch (v.wire_format) {
    case kWirePublic:
      v.body.emplace<PublicMessage>();
      break;
    case kWirePrivate:
      v.body.emplace<PrivateMessage>();
      break;
    case kWireWelcome:
      v.body.emplace<Welcome>();
      break;
    case kWireGroupInfo:
      v.body.emplace<GroupInfo>();
      break;
    case kWireKeyPackage:
      v.body.emplace<KeyPackage>();
      break;
    default:
      bad("unknown wire format");
  }
  std::visit([&](auto& b) { read(r, b); }, v.body);
}

Bytes framedContentTbs(uint16_t wireFormat, const FramedContent& c, const GroupContext* ctx) {
  Writer w;
  w.u16(kMls10);
  w.u16(wireFormat);
  write(w, c);
  if (c.sender.type == kSenderMember || c.sender.type == kSenderNewMemberCommit) {
    if (!ctx) throw ProtocolError("group context missing");
    write(w, *ctx);
  }
  return w.take();
}

}  // namespace tarn::mls
