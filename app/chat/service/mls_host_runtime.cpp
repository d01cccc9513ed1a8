#include "app/chat/service/mls_host_runtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tarn::chat {

namespace {

struct PortTable {
  std::mutex mutex;
  std::unordered_map<int64_t, MlsReplyPort*> ports;
  int64_t next = 1;
};

PortTable& table() {
  // Never destroyed: library workers may post while the process exits.
  static auto* t = new PortTable;
  return *t;
}

// Runs on the event loop thread.
void deliverTo(int64_t number, std::shared_ptr<MlsReplyBytes> reply) {
  MlsReplyPort* port = nullptr;
  {
    std::lock_guard lock(table().mutex);
    auto it = table().ports.find(number);
    if (it != table().ports.end()) port = it->second;
  }
  // A port closed since the post drops the reply, which releases the bytes.
  if (port) port->deliver(std::move(reply));
}

}  // namespace

MlsReplyBytes::~MlsReplyBytes() {
  if (release_) release_(peer_, const_cast<uint8_t*>(data_), length_);
}

MlsReplyPort::MlsReplyPort() {
  std::lock_guard lock(table().mutex);
  number_ = table().next++;
  table().ports.emplace(number_, this);
}

MlsReplyPort::~MlsReplyPort() {
  std::lock_guard lock(table().mutex);
  table().ports.erase(number_);
}

void MlsReplyPort::deliver(std::shared_ptr<MlsReplyBytes> reply) {
  if (reply_) return;  // one reply per port; a second one is dropped
  reply_ = std::move(reply);
  // The resumed task may destroy this port: nothing touches it afterwards.
  if (auto h = std::exchange(waiter_, {})) h.resume();
}

bool mls_host::postMessage(int64_t port, MlsHostMessage* message) {
  if (!message || message->kind != MLS_HOST_MESSAGE_EXTERNAL_BYTES || message->length < 0) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  {
    std::lock_guard lock(table().mutex);
    if (!table().ports.count(port)) return false;
  }
  auto reply = std::make_shared<MlsReplyBytes>(message->data, message->length, message->peer, message->release);
  // Posted events that never run (the application ends first) drop the reply and release it.
  QMetaObject::invokeMethod(
      app, [port, reply]() mutable { deliverTo(port, std::move(reply)); }, Qt::QueuedConnection);
  return true;
}

MlsHostInitData* mls_host::initData() {
  // Ports are made by App itself, so only posting is published.
  static MlsHostFunction functions[] = {
      {"post_message", reinterpret_cast<void*>(&mls_host::postMessage)},
  };
  static MlsHostInitData data{MLS_HOST_API_MAJOR, 0, 1, functions};
  return &data;
}

size_t mls_host::openPortCount() {
  std::lock_guard lock(table().mutex);
  return table().ports.size();
}

}  // namespace tarn::chat
