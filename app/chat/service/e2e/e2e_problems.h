#pragma once
// E2eProblems: what went wrong in this device's end-to-end session that the user is to see, a
// part of its E2eSession: the welcomes that were not joined (refusals, kept for the run; a room's
// can be dismissed and stay listed), and the last failure to save the session's state (gone once
// a save succeeds).
// Threading: event loop only.

#include "app/platform/async/subscription.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarn::chat {

// A welcome that was not joined, and why.
struct E2eRefusal {
  QString itemId;
  QString roomId;
  QString senderDeviceId;
  QString reason;
  bool operator==(const E2eRefusal&) const = default;
};

class E2eProblems {
 public:
  const QList<E2eRefusal>& refusals() const { return refusals_; }
  const std::optional<QString>& saveError() const { return saveError_; }
  // The refusals of a room the user has not dismissed yet; dismissing keeps them listed.
  int unseenRefusals(const QString& roomId) const;
  void dismissRefusals(const QString& roomId);
  // Called whenever the save error comes or goes, or a refusal is added or dismissed.
  platform::Subscription onChange(std::function<void()> listener);

  void addRefusal(E2eRefusal refusal);
  void setSaveError(std::optional<QString> error);

 private:
  void changed();

  QList<E2eRefusal> refusals_;
  QHash<QString, int> seenRefusals_;  // room: how many of its refusals the user dismissed
  std::optional<QString> saveError_;
  using Listeners = std::map<int, std::function<void()>>;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  int nextListener_ = 0;
};

}  // namespace tarn::chat
