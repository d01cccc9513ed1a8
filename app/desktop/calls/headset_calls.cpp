#include "app/desktop/calls/headset_calls.h"

#include "app/platform/async/handled_failure.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::desktop {

using call::CallInfo;
using types::CallDirection;
using types::CallState;

namespace {

bool ringingForUs(const CallInfo& c) {
  return c.direction == CallDirection::incoming && c.state == CallState::incoming;
}

std::optional<CallInfo> currentLive(const QList<CallInfo>& calls) {
  for (auto it = calls.crbegin(); it != calls.crend(); ++it)
    if (isCallLive(*it) && !ringingForUs(*it)) return *it;
  return std::nullopt;
}

}  // namespace

std::optional<HeadsetAction> headsetActionFor(const QString& button, const QList<CallInfo>& calls) {
  if (button == u"hook") {
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
      if (ringingForUs(*it)) return HeadsetAction{HeadsetAction::Kind::answer, it->id};
    if (const std::optional<CallInfo> live = currentLive(calls))
      return HeadsetAction{HeadsetAction::Kind::hangUp, live->id};
    return std::nullopt;
  }
  if (button == u"mute") {
    if (const std::optional<CallInfo> live = currentLive(calls))
      return HeadsetAction{live->muted ? HeadsetAction::Kind::unmute : HeadsetAction::Kind::mute, live->id};
  }
  return std::nullopt;
}

HeadsetCalls::HeadsetCalls(Parts parts, platform::ChannelHub& hub) : parts_(std::move(parts)), hub_(hub) {
  hub_.setAppMethodHandler(QString::fromLatin1(kHeadsetChannelName),
                           [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                             if (method != u"button")
                               throw platform::ChannelNotImplemented(QString::fromLatin1(kHeadsetChannelName), method);
                             QCoro::Task<void> pressing = press(args.toString());
                             co_await std::move(pressing);
                             co_return QVariant();
                           });
}

HeadsetCalls::~HeadsetCalls() { hub_.setAppMethodHandler(QString::fromLatin1(kHeadsetChannelName), {}); }

QCoro::Task<bool> HeadsetCalls::start() {
  const platform::AliveGuard alive = alive_.guard();
  wanted_ = true;
  QCoro::Task<platform::Outcome<QVariant>> asking = platform::outcomeOf(
      [&] { return hub_.invoke(QString::fromLatin1(kHeadsetChannelName), QStringLiteral("start")); });
  const platform::Outcome<QVariant> started = co_await std::move(asking);
  if (!started) {
    qInfo().noquote() << "[desktop] headset not started:" << platform::describeError(started.failure());
    co_return false;
  }
  if (!started->toBool()) {
    qInfo().noquote() << "[desktop] headset not started: the desktop offers no media keys";
    co_return false;
  }
  if (!alive) co_return false;
  started_ = true;
  toldActive_.reset();
  callsChanged();
  co_return true;
}

QCoro::Task<void> HeadsetCalls::stop() {
  wanted_ = false;
  started_ = false;
  toldActive_.reset();
  QCoro::Task<bool> stopping = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QVariant> asking = hub_.invoke(QString::fromLatin1(kHeadsetChannelName), QStringLiteral("stop"));
        co_await std::move(asking);
      },
      "desktop", "headset not stopped");
  co_await std::move(stopping);
}

void HeadsetCalls::follow(bool on) {
  // Any option of the page changes; only a flipped switch counts.
  if (on == wanted_) return;
  wanted_ = on;
  if (!following_) platform::detach(applySwitch(), QStringLiteral("[desktop] headset switch"));
}

QCoro::Task<void> HeadsetCalls::applySwitch() {
  const platform::AliveGuard alive = alive_.guard();
  following_ = true;
  while (started_ != wanted_) {
    if (wanted_) {
      QCoro::Task<bool> starting = start();
      const bool ok = co_await std::move(starting);
      if (!alive) co_return;
      if (!ok) break;
    } else {
      QCoro::Task<void> stopping = stop();
      co_await std::move(stopping);
      if (!alive) co_return;
    }
  }
  following_ = false;
}

void HeadsetCalls::callsChanged() {
  if (!started_) return;
  const bool active = !parts_.calls().isEmpty();
  if (toldActive_ == active) return;
  toldActive_ = active;
  auto tell = [](platform::ChannelHub& hub, bool on) -> QCoro::Task<void> {
    QCoro::Task<bool> told = platform::stepOrNote(
        [&]() -> QCoro::Task<void> {
          QCoro::Task<QVariant> telling =
              hub.invoke(QString::fromLatin1(kHeadsetChannelName), QStringLiteral("callActive"), QVariant(on));
          co_await std::move(telling);
        },
        "shell", "Without the channel the desktop simply does not route the button here.");
    co_await std::move(told);
  };
  platform::detach(tell(hub_, active), QStringLiteral("[desktop] headset call state"));
}

QCoro::Task<void> HeadsetCalls::press(QString button) {
  if (!started_) co_return;
  const std::optional<HeadsetAction> action = headsetActionFor(button, parts_.calls());
  if (!action) co_return;
  QCoro::Task<bool> acting =
      platform::stepOrNote([&] { return parts_.act(*action); }, "desktop", "headset button not applied");
  co_await std::move(acting);
}

}  // namespace tarn::desktop
