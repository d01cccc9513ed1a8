// Placeholder bridge: answers the interface stamp and an orderly failure for every call until
// the device core and the function table are in place.
#include "mls/ffi/tarn_mls.h"

#include <cstdlib>
#include <cstring>

namespace {
// Panic reply: code 3 and an empty message.
MlsSyncReply panicReply() {
  auto* p = static_cast<uint8_t*>(std::malloc(5));
  std::memset(p, 0, 5);
  p[0] = 3;
  return {p, 5};
}
}  // namespace

extern "C" {
void mls_call_async(int32_t, int64_t, uint8_t* buf, int32_t capacity, int32_t) { mls_buffer_free(buf, capacity); }
MlsSyncReply mls_call_sync(int32_t, uint8_t* buf, int32_t capacity, int32_t) {
  mls_buffer_free(buf, capacity);
  return panicReply();
}
int32_t mls_interface_hash(void) { return TARN_MLS_INTERFACE_HASH; }
void mls_device_retain(uintptr_t) {}
void mls_device_release(uintptr_t) {}
void mls_deliver_callback_output(int32_t, uint8_t* buf, int32_t capacity, int32_t) { mls_buffer_free(buf, capacity); }
uint8_t* mls_buffer_new(int32_t len) {
  static uint8_t placeholder;
  if (len <= 0) return &placeholder;
  return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(len), 1));
}
uint8_t* mls_buffer_resize(uint8_t* ptr, int32_t old_len, int32_t new_len) {
  uint8_t* fresh = mls_buffer_new(new_len);
  if (old_len > 0 && new_len > 0) std::memcpy(fresh, ptr, static_cast<size_t>(old_len < new_len ? old_len : new_len));
  mls_buffer_free(ptr, old_len);
  return fresh;
}
void mls_buffer_free(uint8_t* ptr, int32_t len) {
  if (len > 0) std::free(ptr);
}
void mls_reply_free(uint8_t* ptr, int32_t len) { mls_buffer_free(ptr, len); }
void mls_register_reply_poster(MlsPostFn) {}
intptr_t mls_init_host_api(void*) { return -1; }
static void shutdownHook(void*) {}
MlsShutdownHook mls_create_shutdown_hook(void) { return &shutdownHook; }
}
