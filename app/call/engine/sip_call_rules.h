#pragma once
// What a call's SIP events read as: the end reason of a refused INVITE or an ended dialog, and
// whether a new offer restarts ICE. Pure functions.

#include "app/call/engine/call_records.h"
#include "app/call/media/call_info.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::call {

// A new fingerprint or ICE user fragment against the previous description.
bool iceRestarted(const std::optional<QString>& previous, const QString& offer);
CallEndReason inviteFailureReason(bool cancelRequested, bool provisionalSeen, int status, const QString& reason);
// answering: the user's answer was under way, or its media not yet connected, when the dialog
// ended.
CallEndReason sessionEndReason(const QString& reason, bool remote, CallDirection direction, bool answering = false);

}  // namespace tarn::call
