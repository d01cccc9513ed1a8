#pragma once
// Method and event channels between App and the host, by name ("com.quorvane.velk/…",
// "velk/dock").
//
// The host registers handlers on the ChannelHub; App talks through MethodChannel and
// EventChannel. Values crossing a channel are the standard codec's: null, bool, integers,
// double, QString, QByteArray, and QVariantList / QVariantMap of these; anything else is
// refused with std::invalid_argument before it reaches the host.
// - invoke(method, args) completes with the handler's value, or throws ChannelError {code,
//   message, details}. A channel without a handler, or a handler that does not know the
//   method, throws ChannelNotImplemented (a ChannelError with code "not_implemented"); callers
//   then fall back to their default, which invokeOr() does in one step.
// - An event channel is a broadcast stream: the host's onListen runs when the first App
//   listener arrives, onCancel when the last one leaves; every listener gets every event.
//   Listening to a channel the host does not serve gives no events and one
//   ChannelNotImplemented through onError.
// One event loop; handlers run on it.

#include "app/platform/async/subscription.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace tarn::platform {

class ChannelError : public std::runtime_error {
 public:
  ChannelError(QString code, QString message, QVariant details = {});
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const QVariant& details() const { return details_; }

 private:
  QString code_;
  QString message_;
  QVariant details_;
};

class ChannelNotImplemented : public ChannelError {
 public:
  ChannelNotImplemented(const QString& channel, const QString& method);
};

// True for values the standard codec carries.
bool isCodecValue(const QVariant& value);

// Handed to the host's event handler for one listening session; inert once it ended.
class EventSink {
 public:
  EventSink() = default;
  void success(const QVariant& event) const;
  void error(const QString& code, const QString& message, const QVariant& details = {}) const;
  void endOfStream() const;
  bool isActive() const;

 private:
  friend class ChannelHub;
  struct Session;
  explicit EventSink(std::shared_ptr<Session> s) : session_(std::move(s)) {}
  std::shared_ptr<Session> session_;
};

class ChannelHub {
 public:
  using MethodHandler = std::function<QCoro::Task<QVariant>(const QString& method, const QVariant& args)>;
  struct EventHandler {
    std::function<void(const QVariant& args, EventSink sink)> onListen;
    std::function<void()> onCancel = {};
  };
  struct EventListener {
    std::function<void(const QVariant&)> onEvent;
    std::function<void(const ChannelError&)> onError = {};
    std::function<void()> onDone = {};
  };

  ChannelHub();
  ~ChannelHub();
  ChannelHub(const ChannelHub&) = delete;
  ChannelHub& operator=(const ChannelHub&) = delete;

  // The process's hub (what the host and App use unless a test passes its own).
  static ChannelHub& instance();

  // An empty handler removes the registration.
  void setMethodHandler(const QString& channel, MethodHandler handler);
  bool hasMethodHandler(const QString& channel) const;
  QCoro::Task<QVariant> invoke(const QString& channel, const QString& method, const QVariant& args = {});

  void setEventHandler(const QString& channel, EventHandler handler);
  // Calls the other way, from the host to App (a headset button, say): App installs the handler,
  // the host invokes it; without one the call fails with ChannelNotImplemented.
  void setAppMethodHandler(const QString& channel, MethodHandler handler);
  QCoro::Task<QVariant> invokeApp(const QString& channel, const QString& method, const QVariant& args = {});
  // Drops every method and event handler (running event sessions end); listeners stay and hear
  // nothing more. The host calls it before the application object goes, so nothing its
  // handlers hold outlives it.
  void removeAllHandlers();
  bool hasEventHandler(const QString& channel) const;
  [[nodiscard]] Subscription listen(const QString& channel, EventListener listener, const QVariant& args = {});
  int listenerCount(const QString& channel) const;

 private:
  static QCoro::Task<QVariant> invokeOn(std::map<QString, MethodHandler>& handlers, QString channel, QString method,
                                        QVariant args);
  struct EventChannelState;
  void startSession(const QString& channel, EventChannelState& st);
  static void endSession(EventChannelState& st);

  std::map<QString, MethodHandler> methods_;
  std::map<QString, MethodHandler> appMethods_;
  std::map<QString, std::shared_ptr<EventChannelState>> events_;
};

class MethodChannel {
 public:
  explicit MethodChannel(QString name, ChannelHub& hub = ChannelHub::instance()) : name_(std::move(name)), hub_(&hub) {}
  const QString& name() const { return name_; }
  QCoro::Task<QVariant> invoke(const QString& method, const QVariant& args = {}) const {
    return hub_->invoke(name_, method, args);
  }
  // The handler's value, or fallback when the channel or method is not implemented. Other
  // errors still throw.
  QCoro::Task<QVariant> invokeOr(const QString& method, const QVariant& args, QVariant fallback) const;

 private:
  QString name_;
  ChannelHub* hub_;
};

class EventChannel {
 public:
  explicit EventChannel(QString name, ChannelHub& hub = ChannelHub::instance()) : name_(std::move(name)), hub_(&hub) {}
  const QString& name() const { return name_; }
  [[nodiscard]] Subscription listen(ChannelHub::EventListener listener, const QVariant& args = {}) const {
    return hub_->listen(name_, std::move(listener), args);
  }

 private:
  QString name_;
  ChannelHub* hub_;
};

}  // namespace tarn::platform
