#pragma once
// Hands work from GStreamer's threads to the Qt event loop. A Relay belongs to one object on
// the event loop; callbacks hold it through a shared pointer and post to it. shut() (called by
// the owner before it goes) waits for a post in progress and drops all later ones, and Qt drops
// queued calls whose target is deleted.

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <memory>
#include <mutex>
#include <utility>

namespace tarn::platform::media {

struct Relay {
  explicit Relay(QObject* target) : target_(target) {}

  template <typename F>
  void post(F&& f) {
    std::lock_guard lock(mutex_);
    if (target_) QMetaObject::invokeMethod(target_, std::forward<F>(f), Qt::QueuedConnection);
  }
  void shut() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
  }
  bool open() {
    std::lock_guard lock(mutex_);
    return target_ != nullptr;
  }

  // user_data for g_signal_connect_data / gst_pad_add_probe: a heap copy of the shared pointer.
  static void* hold(const std::shared_ptr<Relay>& r) { return new std::shared_ptr<Relay>(r); }
  static Relay& of(void* data) { return **static_cast<std::shared_ptr<Relay>*>(data); }
  static void releaseClosure(void* data, void* /*closure*/) { delete static_cast<std::shared_ptr<Relay>*>(data); }
  static void releaseNotify(void* data) { delete static_cast<std::shared_ptr<Relay>*>(data); }

 private:
  std::mutex mutex_;
  QObject* target_;
};

}  // namespace tarn::platform::media
