#pragma once
// The host's two accessibility answers for the glass style, kept current for the whole app:
// whether the system asks to reduce transparency, and whether the host can draw its native
// glass view. Both are read once when the host starts; the reduce-transparency setting again
// each time the app comes back to the front. A host without the channel (or without an answer)
// leaves both false. Each change goes to `apply` (the theme's accessibility flags).
// Threading: event loop only.

#include "app/shell/app_lock.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::shell {

inline constexpr const char* kAccessibilityChannelName = "com.quorvane.velk/accessibility";

class AccessibilityHost : public QObject {
  Q_OBJECT
 public:
  using Apply = std::function<void(bool reduceTransparency, bool nativeGlass)>;
  AccessibilityHost(Apply apply, platform::ChannelHub& hub, QObject* parent = nullptr);

  bool reduceTransparency() const { return reduceTransparency_; }
  bool nativeGlass() const { return nativeGlass_; }

  // Listens to the app's lifecycle from now on and reads both answers once.
  void start();
  void onLifecycle(AppLifecycle state);
  QCoro::Task<void> refreshReduceTransparency();
  QCoro::Task<void> refreshNativeGlass();

 signals:
  void changed();

 private:
  // The host's answer to `method`, or none when it gave no usable one.
  QCoro::Task<std::optional<bool>> ask(QString method);
  void set(bool& flag, bool value);

  Apply apply_;
  platform::ChannelHub* hub_;
  bool started_ = false;
  bool reduceTransparency_ = false;
  bool nativeGlass_ = false;
};

}  // namespace tarn::shell
