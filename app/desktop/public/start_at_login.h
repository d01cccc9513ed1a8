#pragma once
// startAtLoginProvider: whether the login item starts the app at login, as the host last
// reported it (false until read, and where the host has no login item). The desktop shell keeps
// it current and installs the change: set() marks the first sign-in's question as answered,
// asks the host, then re-reads, so a switch shows what the system did rather than what was asked.
// Without a desktop shell (tests, other hosts) set() changes nothing.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::desktop {

class StartAtLogin final : public platform::Notifier<bool> {
 public:
  using Change = std::function<QCoro::Task<void>(bool on)>;
  bool build(platform::Ref&) override { return false; }
  QCoro::Task<void> set(bool on);
  // The desktop shell's change; an empty one when the shell goes.
  void install(Change change) { change_ = std::move(change); }

 private:
  Change change_;
};

extern const platform::NotifierProvider<StartAtLogin> startAtLoginProvider;

}  // namespace tarn::desktop
