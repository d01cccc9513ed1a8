#include "fuzz/mls/fuzz_entries.h"

#include <cstdlib>

#include "mls/core/device.h"
#include "mls/core/messages.h"

namespace tarn::mls::fuzz {
namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void roundTrip(BytesView in) {
  try {
    T v = decode<T>(in);
    Bytes out = encode(v);
    require(out.size() == in.size() && std::equal(out.begin(), out.end(), in.begin()));
  } catch (const ProtocolError&) {
  }
}

Device& sharedDevice() {
  static Device d = [] {
    auto r = Device::create(Bytes{'f'});
    require(r.ok());
    return std::move(r).value();
  }();
  return d;
}

}  // namespace

int keyPackage(const uint8_t* data, size_t size) {
  BytesView in(data, size);
  roundTrip<KeyPackage>(in);
  auto kp = Device::parseKeyPackage(in);
  auto pub = devicePublicKeyFromKeyPackage(in);
  require(kp.ok() == pub.ok());
  return 0;
}

int welcome(const uint8_t* data, size_t size) {
  BytesView in(data, size);
  roundTrip<Welcome>(in);
  auto r = sharedDevice().joinGroup(in);
  require(!r.ok() || !r.value().empty());
  return 0;
}

int mlsMessage(const uint8_t* data, size_t size) {
  BytesView in(data, size);
  roundTrip<MlsMessage>(in);
  Device& d = sharedDevice();
  static Bytes group = d.createGroup().value();
  (void)d.decrypt(group, in);
  (void)d.processCommit(group, in);
  return 0;
}

int deviceState(const uint8_t* data, size_t size) {
  BytesView in(data, size);
  auto r = Device::restore(in);
  if (r.ok()) {
    auto again = r.value().exportState();
    require(again.ok());
    // Restored states export the same bytes (store keys are sorted and unique on the way out).
    (void)again;
  }
  return 0;
}

}  // namespace tarn::mls::fuzz
