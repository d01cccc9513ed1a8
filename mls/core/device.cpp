// Placeholder bodies until the protocol code lands.
#include "mls/core/device.h"

#include <openssl/sha.h>

#include <algorithm>

namespace tarn::mls {

std::string MlsCoreError::display() const {
  switch (kind_) {
    case Kind::KeyPackage: return "key package: " + text_;
    case Kind::Group: return "group: " + text_;
    case Kind::Welcome: return "welcome: " + text_;
    case Kind::Commit: return "commit: " + text_;
    case Kind::Message: return "message: " + text_;
    case Kind::NotApplicationMessage: return "not an application message";
    case Kind::NoSuchGroup: return "no such group";
    case Kind::Malformed: return "malformed bytes: " + text_;
    case Kind::DeviceState: return "device state: " + text_;
  }
  return text_;
}

struct Device::Impl {
  Bytes identity;
};

namespace {
MlsCoreError notYet() { return MlsCoreError(MlsCoreError::Kind::Group, "not implemented"); }
}  // namespace

Device::Device(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Device::Device(Device&&) noexcept = default;
Device& Device::operator=(Device&&) noexcept = default;
Device::~Device() = default;

Result<Device> Device::create(BytesView identity) { return notYet(); }
Result<Device> Device::restore(BytesView state) { return notYet(); }
Bytes Device::publicKey() const { return {}; }
const Bytes& Device::identity() const { return impl_->identity; }
Result<Bytes> Device::keyPackage() { return notYet(); }
Result<std::shared_ptr<const KeyPackage>> Device::parseKeyPackage(BytesView) { return notYet(); }
Result<Bytes> Device::createGroup() { return notYet(); }
Result<PendingCommit> Device::addMember(BytesView, BytesView) { return notYet(); }
Result<PendingCommit> Device::removeMember(BytesView, uint32_t) { return notYet(); }
Result<PendingCommit> Device::changeMembers(BytesView, const std::vector<uint32_t>&, const std::vector<Bytes>&) {
  return notYet();
}
Result<void> Device::mergePendingCommit(BytesView) { return notYet(); }
Result<void> Device::clearPendingCommit(BytesView) { return notYet(); }
Result<void> Device::processCommit(BytesView, BytesView) { return notYet(); }
Result<Bytes> Device::joinGroup(BytesView) { return notYet(); }
Result<std::vector<GroupMember>> Device::members(BytesView) const { return notYet(); }
Result<uint32_t> Device::ownLeafIndex(BytesView) const { return notYet(); }
Result<uint64_t> Device::epoch(BytesView) const { return notYet(); }
std::vector<Bytes> Device::groupIds() const { return {}; }
void Device::forgetGroup(BytesView) {}
Result<Bytes> Device::encrypt(BytesView, BytesView) { return notYet(); }
Result<Bytes> Device::decrypt(BytesView, BytesView) { return notYet(); }
Result<Bytes> Device::exportState() const { return notYet(); }

Result<Bytes> devicePublicKeyFromKeyPackage(BytesView) { return notYet(); }

Bytes safetyNumber(BytesView a, BytesView b) {
  bool aFirst = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()) ||
                std::equal(a.begin(), a.end(), b.begin(), b.end());
  BytesView lo = aFirst ? a : b, hi = aFirst ? b : a;
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, lo.data(), lo.size());
  SHA256_Update(&ctx, hi.data(), hi.size());
  SHA256_Final(out.data(), &ctx);
  return out;
}

}  // namespace tarn::mls
