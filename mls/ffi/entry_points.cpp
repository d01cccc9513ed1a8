// The exported entries. No exception leaves any of them: every fault becomes a panic reply (or,
// where there is no reply, a warning line).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "mls/ffi/functions.h"
#include "mls/ffi/tarn_mls.h"
#include "mls/ffi/warning.h"
#include "mls/ffi/worker_pool.h"

using namespace tarn::mls::ffi;

extern "C" {
TARN_MLS_EXPORT MlsHostPostMessageFn mls_host_post_message = nullptr;
TARN_MLS_EXPORT MlsHostNewPortFn mls_host_new_port = nullptr;
TARN_MLS_EXPORT MlsHostClosePortFn mls_host_close_port = nullptr;
}

namespace {

std::atomic<MlsPostFn> gPoster{nullptr};
std::atomic<int64_t> gLiveHosts{0};

void releaseReply(void*, uint8_t* data, int32_t) { std::free(data); }

// Installed when the last host instance has ended: replies are freed without a warning.
bool discardingPoster(int64_t, MlsHostMessage* message) {
  if (message && message->release) message->release(message->peer, message->data, message->length);
  return true;
}

std::string faultText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown fault";
  }
}

void post(int64_t port, WireWriter reply, std::string_view function) noexcept {
  int32_t length = 0;
  uint8_t* data = nullptr;
  try {
    data = reply.take(&length);
  } catch (...) {
    warn(std::string(function) + ": reply too long to post; dropped");
    return;
  }
  MlsHostMessage message{MLS_HOST_MESSAGE_EXTERNAL_BYTES, data, length, nullptr, &releaseReply};
  MlsPostFn poster = gPoster.load(std::memory_order_acquire);
  if (!poster) {
    std::free(data);
    warn(std::string(function) + ": no reply poster registered; reply dropped");
    return;
  }
  bool accepted = false;
  try {
    accepted = poster(port, &message);
  } catch (...) {
    // Unknown whether the host kept the bytes: leak them rather than free them twice.
    warn(std::string(function) + ": the reply poster failed; reply dropped");
    return;
  }
  if (!accepted) {
    message.release(message.peer, message.data, message.length);
    warn(std::string(function) + ": reply port " + std::to_string(port) + " refused the reply; dropped");
  }
}

void postPanic(int64_t port, std::string_view function, const std::string& message) noexcept {
  try {
    post(port, panicReply(function, message), function);
  } catch (...) {
    warn(std::string(function) + ": panic reply could not be made; dropped");
  }
}

// The bytes of the last resort: code 3 with an empty text (5 bytes), or nothing at all.
MlsSyncReply bareSyncPanic() noexcept {
  auto* p = static_cast<uint8_t*>(std::calloc(5, 1));
  if (!p) return {nullptr, 0};
  p[0] = static_cast<uint8_t>(ReplyCode::panic);
  return {p, 5};
}

// A worker's unit: runs the prepared call inside the second fault guard and posts its reply.
class PostedCall final : public Job {
 public:
  PostedCall(int64_t port, std::string_view function, std::unique_ptr<CallJob> call)
      : port_(port), function_(function), call_(std::move(call)) {}

  void run() override {
    std::optional<WireWriter> reply;
    try {
      reply.emplace(call_->execute());
    } catch (...) {
      std::string text = faultText();
      call_.reset();
      postPanic(port_, function_, text);
      return;
    }
    call_.reset();
    post(port_, std::move(*reply), function_);
  }

 private:
  int64_t port_;
  std::string_view function_;
  std::unique_ptr<CallJob> call_;
};

}  // namespace

extern "C" {

void mls_call_async(int32_t func_id, int64_t reply_port, uint8_t* buf, int32_t capacity, int32_t data_len) noexcept {
  const FunctionEntry* fn = findFunction(func_id);
  if (!fn || !fn->prepare) {
    refuseRequest(fn, buf, capacity, data_len, HandlePool::global());
    postPanic(reply_port, "mls_call_async",
              "function id " + std::to_string(func_id) + " is not an asynchronous function");
    return;
  }
  try {
    std::unique_ptr<CallJob> call;
    {
      Request request(buf, capacity, data_len, HandlePool::global());
      call = fn->prepare(request);
    }
    WorkerPool::global().post(std::make_unique<PostedCall>(reply_port, fn->name, std::move(call)));
  } catch (...) {
    postPanic(reply_port, fn->name, faultText());
  }
}

MlsSyncReply mls_call_sync(int32_t func_id, uint8_t* buf, int32_t capacity, int32_t data_len) noexcept {
  try {
    const FunctionEntry* fn = findFunction(func_id);
    std::optional<WireWriter> reply;
    if (!fn || !fn->run) {
      refuseRequest(fn, buf, capacity, data_len, HandlePool::global());
      reply.emplace(
          panicReply("mls_call_sync", "function id " + std::to_string(func_id) + " is not a synchronous function"));
    } else {
      try {
        Request request(buf, capacity, data_len, HandlePool::global());
        reply.emplace(fn->run(request));
      } catch (...) {
        reply.emplace(panicReply(fn->name, faultText()));
      }
    }
    MlsSyncReply out{};
    out.ptr = reply->take(&out.len);
    return out;
  } catch (...) {
    return bareSyncPanic();
  }
}

int32_t mls_interface_hash(void) noexcept { return TARN_MLS_INTERFACE_HASH; }

void mls_device_retain(uintptr_t handle) noexcept {
  try {
    HandlePool::global().retain(handle);
  } catch (...) {
    warn("retain failed");
  }
}

void mls_device_release(uintptr_t handle) noexcept {
  try {
    HandlePool::global().release(handle);
  } catch (...) {
    warn("release failed");
  }
}

// No function of this interface calls back into the application, so nothing is ever pending.
void mls_deliver_callback_output(int32_t, uint8_t* buf, int32_t capacity, int32_t) noexcept {
  freeBlock(buf, capacity);
}

uint8_t* mls_buffer_new(int32_t len) noexcept {
  if (len < 0) return nullptr;
  if (len == 0) return bufferPlaceholder();
  return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(len), 1));
}

uint8_t* mls_buffer_resize(uint8_t* ptr, int32_t old_len, int32_t new_len) noexcept {
  // A negative length is refused and the old block stays the caller's.
  if (old_len < 0 || new_len < 0) return nullptr;
  if (old_len == 0 || !ptr || ptr == bufferPlaceholder()) return mls_buffer_new(new_len);
  if (new_len == 0) {
    freeBlock(ptr, old_len);
    return bufferPlaceholder();
  }
  auto* grown = static_cast<uint8_t*>(std::realloc(ptr, static_cast<size_t>(new_len)));
  if (!grown) return nullptr;
  if (new_len > old_len) std::memset(grown + old_len, 0, static_cast<size_t>(new_len - old_len));
  return grown;
}

void mls_buffer_free(uint8_t* ptr, int32_t len) noexcept { freeBlock(ptr, len); }

void mls_reply_free(uint8_t* ptr, int32_t len) noexcept { freeBlock(ptr, len); }

void mls_register_reply_poster(MlsPostFn post) noexcept { gPoster.store(post, std::memory_order_release); }

intptr_t mls_init_host_api(void* init_data) noexcept {
  const auto* init = static_cast<const MlsHostInitData*>(init_data);
  if (!init || init->major != MLS_HOST_API_MAJOR) return -1;
  MlsHostPostMessageFn postMessage = nullptr;
  MlsHostNewPortFn newPort = nullptr;
  MlsHostClosePortFn closePort = nullptr;
  for (int32_t i = 0; init->functions && i < init->function_count; ++i) {
    const MlsHostFunction& f = init->functions[i];
    if (!f.name) continue;
    const std::string_view name(f.name);
    if (name == "post_message") postMessage = reinterpret_cast<MlsHostPostMessageFn>(f.function);
    if (name == "new_port") newPort = reinterpret_cast<MlsHostNewPortFn>(f.function);
    if (name == "close_port") closePort = reinterpret_cast<MlsHostClosePortFn>(f.function);
  }
  mls_host_post_message = postMessage;
  mls_host_new_port = newPort;
  mls_host_close_port = closePort;
  return 0;
}

static void shutdownHook(void*) noexcept {
  int64_t live = gLiveHosts.load();
  // More hook calls than hooks made change nothing.
  while (live > 0 && !gLiveHosts.compare_exchange_weak(live, live - 1)) {
  }
  if (live == 1) gPoster.store(&discardingPoster, std::memory_order_release);
}

MlsShutdownHook mls_create_shutdown_hook(void) noexcept {
  gLiveHosts.fetch_add(1);
  return &shutdownHook;
}

}  // extern "C"
