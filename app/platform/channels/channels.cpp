#include "app/platform/channels/channels.h"

#include <QtCore/QByteArray>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace tarn::platform {

ChannelError::ChannelError(QString code, QString message, QVariant details)
    : std::runtime_error((code + ": " + message).toStdString()),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

ChannelNotImplemented::ChannelNotImplemented(const QString& channel, const QString& method)
    : ChannelError(QStringLiteral("not_implemented"),
                   QStringLiteral("not implemented: %1 %2").arg(channel, method).trimmed()) {}

bool isCodecValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      for (const auto& item : v.toList()) {
        if (!isCodecValue(item)) return false;
      }
      return true;
    }
    case QMetaType::QVariantMap: {
      const auto map = v.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!isCodecValue(it.value())) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// ---- event channels ----

struct EventSink::Session {
  bool active = true;
  std::function<void(const QVariant&)> deliver;
  std::function<void(const ChannelError&)> fail;
  std::function<void()> done;
};

void EventSink::success(const QVariant& event) const {
  if (isActive()) {
    auto s = session_;
    s->deliver(event);
  }
}

void EventSink::error(const QString& code, const QString& message, const QVariant& details) const {
  if (isActive()) {
    auto s = session_;
    s->fail(ChannelError(code, message, details));
  }
}

void EventSink::endOfStream() const {
  if (isActive()) {
    auto s = session_;
    s->active = false;
    s->done();
  }
}

bool EventSink::isActive() const { return session_ && session_->active; }

struct ChannelHub::EventChannelState {
  EventHandler handler;
  std::map<std::uint64_t, EventListener> listeners;
  std::uint64_t nextId = 1;
  QVariant args;
  std::shared_ptr<EventSink::Session> session;
};

ChannelHub::ChannelHub() = default;
ChannelHub::~ChannelHub() {
  for (auto& [name, st] : events_) {
    if (st->session) st->session->active = false;
  }
}

ChannelHub& ChannelHub::instance() {
  static ChannelHub hub;
  return hub;
}

void ChannelHub::setMethodHandler(const QString& channel, MethodHandler handler) {
  if (handler) {
    methods_[channel] = std::move(handler);
  } else {
    methods_.erase(channel);
  }
}

bool ChannelHub::hasMethodHandler(const QString& channel) const { return methods_.count(channel) > 0; }

void ChannelHub::setAppMethodHandler(const QString& channel, MethodHandler handler) {
  if (handler) {
    appMethods_[channel] = std::move(handler);
  } else {
    appMethods_.erase(channel);
  }
}

QCoro::Task<QVariant> ChannelHub::invokeApp(const QString& channel, const QString& method, const QVariant& args) {
  return invokeOn(appMethods_, channel, method, args);
}

QCoro::Task<QVariant> ChannelHub::invoke(const QString& channel, const QString& method, const QVariant& args) {
  return invokeOn(methods_, channel, method, args);
}

QCoro::Task<QVariant> ChannelHub::invokeOn(std::map<QString, MethodHandler>& handlers, QString channel, QString method,
                                           QVariant args) {
  if (!isCodecValue(args)) throw std::invalid_argument("channel arguments outside the standard codec");
  auto it = handlers.find(channel);
  if (it == handlers.end()) throw ChannelNotImplemented(channel, method);
  auto handler = it->second;  // the registration may change while the call runs
  QVariant result;
  try {
    result = co_await handler(method, args);
  } catch (const ChannelError&) {
    throw;
  } catch (const std::exception& e) {
    throw ChannelError(QStringLiteral("error"), QString::fromUtf8(e.what()));
  }
  if (!isCodecValue(result))
    throw ChannelError(QStringLiteral("bad_reply"), QStringLiteral("reply outside the standard codec"));
  co_return result;
}

void ChannelHub::startSession(const QString& channel, EventChannelState& st) {
  auto session = std::make_shared<EventSink::Session>();
  std::weak_ptr<EventChannelState> weak = events_[channel];
  auto each = [weak](auto&& fn) {
    if (auto s = weak.lock()) {
      auto listeners = s->listeners;  // a listener may cancel itself
      for (auto& [id, l] : listeners) {
        if (s->listeners.count(id)) fn(l);
      }
    }
  };
  session->deliver = [each](const QVariant& v) {
    each([&](EventListener& l) {
      if (l.onEvent) l.onEvent(v);
    });
  };
  session->fail = [each](const ChannelError& e) {
    each([&](EventListener& l) {
      if (l.onError) l.onError(e);
    });
  };
  session->done = [each] {
    each([](EventListener& l) {
      if (l.onDone) l.onDone();
    });
  };
  st.session = session;
  if (st.handler.onListen) st.handler.onListen(st.args, EventSink(session));
}

void ChannelHub::endSession(EventChannelState& st) {
  if (!st.session) return;
  st.session->active = false;
  st.session.reset();
  if (st.handler.onCancel) {
    auto cancel = st.handler.onCancel;
    cancel();
  }
}

void ChannelHub::setEventHandler(const QString& channel, EventHandler handler) {
  auto& slot = events_[channel];
  if (!slot) slot = std::make_shared<EventChannelState>();
  auto st = slot;
  endSession(*st);
  st->handler = std::move(handler);
  if (st->handler.onListen && !st->listeners.empty()) startSession(channel, *st);
}

void ChannelHub::removeAllHandlers() {
  methods_.clear();
  appMethods_.clear();
  for (auto& [name, st] : events_) {
    endSession(*st);
    st->handler = {};
  }
}

bool ChannelHub::hasEventHandler(const QString& channel) const {
  auto it = events_.find(channel);
  return it != events_.end() && it->second->handler.onListen;
}

Subscription ChannelHub::listen(const QString& channel, EventListener listener, const QVariant& args) {
  if (!isCodecValue(args)) throw std::invalid_argument("channel arguments outside the standard codec");
  auto& slot = events_[channel];
  if (!slot) slot = std::make_shared<EventChannelState>();
  auto st = slot;
  auto id = st->nextId++;
  bool served = static_cast<bool>(st->handler.onListen);
  auto onError = listener.onError;
  st->listeners.emplace(id, std::move(listener));
  if (st->listeners.size() == 1) {
    st->args = args;
    if (served) startSession(channel, *st);
  }
  if (!served && onError) onError(ChannelNotImplemented(channel, QStringLiteral("listen")));
  std::weak_ptr<EventChannelState> weak = st;
  return Subscription([weak, id] {
    auto s = weak.lock();
    if (!s || !s->listeners.erase(id)) return;
    if (s->listeners.empty()) endSession(*s);
  });
}

int ChannelHub::listenerCount(const QString& channel) const {
  auto it = events_.find(channel);
  return it == events_.end() ? 0 : static_cast<int>(it->second->listeners.size());
}

QCoro::Task<QVariant> MethodChannel::invokeOr(const QString& method, const QVariant& args, QVariant fallback) const {
  try {
    co_return co_await hub_->invoke(name_, method, args);
  } catch (const ChannelNotImplemented&) {
    co_return fallback;
  }
}

}  // namespace tarn::platform
