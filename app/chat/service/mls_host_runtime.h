#pragma once
// App's side of the host runtime that tarn_mls posts into: one-shot reply ports on the event
// loop. The library's worker threads post replies from any thread; each reply is handed to the
// event loop (a queued call on the application object) and resumes the task awaiting its port.
// Reply bytes stay in library memory and are released through the library's callback exactly
// once: after decoding, or when a reply reaches a port that is already closed.

#include <coroutine>
#include <cstdint>
#include <memory>

#include "mls/ffi/host_api.h"

namespace tarn::chat {

// A posted reply in library memory.
class MlsReplyBytes {
 public:
  MlsReplyBytes(const uint8_t* data, int32_t length, void* peer, MlsHostReleaseFn release)
      : data_(data), length_(length), peer_(peer), release_(release) {}
  ~MlsReplyBytes();
  MlsReplyBytes(const MlsReplyBytes&) = delete;
  MlsReplyBytes& operator=(const MlsReplyBytes&) = delete;
  const uint8_t* data() const { return data_; }
  int32_t length() const { return length_; }

 private:
  const uint8_t* data_;
  int32_t length_;
  void* peer_;
  MlsHostReleaseFn release_;
};

// One receive port; closed when destroyed. Made and awaited on the event loop thread.
class MlsReplyPort {
 public:
  MlsReplyPort();
  ~MlsReplyPort();
  MlsReplyPort(const MlsReplyPort&) = delete;
  MlsReplyPort& operator=(const MlsReplyPort&) = delete;

  int64_t number() const { return number_; }

  // co_await port.reply() gives the one reply.
  struct Awaiter {
    MlsReplyPort* port;
    bool await_ready() const noexcept { return port->reply_ != nullptr; }
    void await_suspend(std::coroutine_handle<> h) noexcept { port->waiter_ = h; }
    std::shared_ptr<MlsReplyBytes> await_resume() noexcept { return std::move(port->reply_); }
  };
  Awaiter reply() { return Awaiter{this}; }

  void deliver(std::shared_ptr<MlsReplyBytes> reply);

 private:
  int64_t number_;
  std::shared_ptr<MlsReplyBytes> reply_;
  std::coroutine_handle<> waiter_;
};

namespace mls_host {
// The post function registered with the library (any thread). False for a closed or unknown
// port, a message of another kind, or no application object.
bool postMessage(int64_t port, MlsHostMessage* message);
// The host's initialisation data (major version 2) with its published functions.
MlsHostInitData* initData();
size_t openPortCount();
}  // namespace mls_host

}  // namespace tarn::chat
