/*
 * Starts the calls made from the hub's rows and keeps the error of the latest failure. callBack
 * tells voice messages from calls by the "vm:" prefix, checks the number by the rule for its kind,
 * and dials in the background; the error arrives later through a callback that emits changed.
 */
#include "calls_hub_dialing.h"
#include "app/recents/calls_hub.h"
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_state.h"
#include "app/recents/calls_hub_voicemail.h"

#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>

namespace tarn::recents {

using voicemail::VoicemailMessage;

CallsHubDialing::CallsHubDialing(CallsHubState& hub) : QObject(&hub), hub_(hub) {}

// True means that a dial was started, not that the call went through; a later failure shows in
// dialError.
bool CallsHubDialing::callBack(const QString& rowKey, bool video) {
  CallsHub* calls = hub_.hub();
  if (!calls) return false;
  if (rowKey.startsWith(u"vm:")) {
    // A message's caller from the server: only a number that passes the check is dialled.
    const VoicemailMessage* m = hub_.voicemail()->messageOf(rowKey);
    const std::optional<QString> target = m ? dialableTarget(m->callerNumber) : std::nullopt;
    if (target) dial(*target);
    return target.has_value();
  }
  const std::optional<CallRecord> record = calls->recordOf(rowKey);
  const std::optional<QString> number = record ? callBackNumber(*record, calls->myExtension()) : std::nullopt;
  if (!number) return false;  // a recorded number that fails the check is never dialled
  // Cleared before the dial starts, so an earlier failure does not stand beside the new attempt.
  dialError_.clear();
  QPointer<CallsHubDialing> self(this);
  platform::detach(dialRow(
                       hub_.container().read(callPlacerProvider), *number, &hub_,
                       [self](QString error) {
                         // The dial may report back after this object is gone.
                         if (!self) return;
                         self->dialError_ = error;
                         emit self->changed();
                       },
                       video),
                   QStringLiteral("[recents] call back"));
  emit changed();
  return true;
}

// Does not check the number itself, so callers must pass one that dialableTarget or a like check
// has accepted.
void CallsHubDialing::dial(const QString& number) {
  dialError_.clear();
  QPointer<CallsHubDialing> self(this);
  platform::detach(dialRow(hub_.container().read(callPlacerProvider), number, &hub_,
                           [self](QString error) {
                             if (!self) return;
                             self->dialError_ = error;
                             emit self->changed();
                           }),
                   QStringLiteral("[recents] voicemail call back"));
}

}  // namespace tarn::recents
