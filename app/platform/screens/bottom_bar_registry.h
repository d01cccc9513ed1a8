#pragma once
// bottomBarRegistry: the bottom bars on screen (the composer, the navigation rail, card
// footers) for the toast overlay, which keeps its bottom edge above the topmost of them.
//
// A bar joins at its start and leaves at its end; each join, leave and layout change asks for
// one notification, and any number of requests before the current frame is done give one
// notification just after it. The frame hook says when that is (the QML side waits for the
// window's next frame; without a hook, the next turn of the event loop).
// Lives as long as the application. Threading: event loop only.

#include "app/platform/async/subscription.h"

#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <vector>

namespace tarn::platform {

class BottomBarRegistry : public QObject {
  Q_OBJECT
 public:
  // The bar's top edge in window coordinates when it is laid out with a height above zero;
  // none otherwise.
  using TopEdge = std::function<std::optional<double>()>;
  // Calls its argument once, after the frame the request fell in.
  using FrameHook = std::function<void(std::function<void()>)>;

  static BottomBarRegistry& instance();
  explicit BottomBarRegistry(QObject* parent = nullptr);

  // Adds the bar (identified by `bar`) and requests a notification; the returned membership
  // removes it again (and requests) when cancelled. Adding a bar twice keeps one entry.
  [[nodiscard]] Subscription join(const void* bar, TopEdge topEdge);
  void leave(const void* bar);
  void request();
  // The smallest top edge among the bars laid out with a height above zero; none without one.
  std::optional<double> topEdge() const;

  bool pending() const { return pending_; }
  int size() const { return int(bars_.size()); }
  int notifications() const { return notifications_; }
  void setFrameHook(FrameHook hook) { hook_ = std::move(hook); }

 signals:
  void changed();

 private:
  struct Bar {
    const void* key;
    TopEdge topEdge;
  };
  std::vector<Bar> bars_;
  FrameHook hook_;
  bool pending_ = false;
  int notifications_ = 0;
};

}  // namespace tarn::platform
