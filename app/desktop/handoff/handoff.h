#pragma once
// Handoff: the activity this computer advertises to the user's other devices (a call, a chat
// room, a contact) and the activities continued here from them. The Linux desktop has no
// Handoff, so `handoffChannelProvider` gives none and the coordinator only tracks the screens'
// activities; the records, the reading of continued activities and the choice of what is
// advertised are the same on every host.
//   channel "com.quorvane.velk/handoff": "advertise" {kind, title?, room?, number?}, "clear",
//   "forgetChats"; events "com.quorvane.velk/handoff/events": one map per continued activity.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace tarn::desktop {

inline constexpr const char* kHandoffChannel = "com.quorvane.velk/handoff";
inline constexpr const char* kHandoffEventsChannel = "com.quorvane.velk/handoff/events";

enum class HandoffKind { call, chat, contact, message };
QString toString(HandoffKind kind);

struct HandoffChoice {
  QString id;
  QString name;
  bool operator==(const HandoffChoice&) const = default;
};

struct HandoffActivity {
  HandoffKind kind = HandoffKind::call;
  std::optional<QString> title;
  std::optional<QString> room;
  std::optional<QString> number;
  std::optional<QString> peer;
  std::optional<QString> name;
  std::optional<QString> text;
  QList<HandoffChoice> choices;
  bool operator==(const HandoffActivity&) const = default;
};

// The "advertise" argument: the kind's name and the title, room and number that are set.
QVariantMap advertiseArguments(const HandoffActivity& activity);
// A continued activity as the host sends it; none for anything malformed.
std::optional<HandoffActivity> parseHandoffEvent(const QVariant& value);

// Sends one method of the handoff channel; failures are the sender's to swallow.
class HandoffChannel {
 public:
  virtual ~HandoffChannel() = default;
  virtual void send(const QString& method, const std::optional<QVariantMap>& argument) = 0;
};

// Keeps the activity of every screen that shows one, in the order they were set, and
// advertises the last one ("clear" when none is left); an unchanged choice sends nothing.
class HandoffCoordinator {
 public:
  explicit HandoffCoordinator(std::shared_ptr<HandoffChannel> channel) : channel_(std::move(channel)) {}
  void set(const void* owner, const HandoffActivity& activity);
  void remove(const void* owner);
  const std::optional<HandoffActivity>& lastAdvertised() const { return lastAdvertised_; }
  bool hasChannel() const { return channel_ != nullptr; }

 private:
  void sync();

  std::shared_ptr<HandoffChannel> channel_;
  std::vector<std::pair<const void*, HandoffActivity>> activities_;
  std::optional<HandoffActivity> lastAdvertised_;
};

// None on this desktop: no host publishes activities to other devices.
extern const platform::Provider<std::shared_ptr<HandoffChannel>> handoffChannelProvider;
extern const platform::Provider<std::shared_ptr<HandoffCoordinator>> handoffCoordinatorProvider;

}  // namespace tarn::desktop
