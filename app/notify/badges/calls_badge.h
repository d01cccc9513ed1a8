#pragma once
// The count on the calls tab: the missed calls not seen yet plus the new messages of the
// user's own mailboxes. It never fails: without the server's history the device's own missed
// calls since they were last looked at count, without the mailboxes their part is 0.
// Threading: event loop only.

#include "app/core/history/call_record.h"
#include "app/core/history/device_call_log.h"
#include "app/platform/state/provider.h"
#include "app/voicemail/public/voicemail.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::notify {

// The server's page of missed calls and the account's device records that ended after the
// device's mark (all without one), one entry per call; of those the inbound calls neither
// answered nor blocked that started after the server's mark (all without one).
int unseenMissedCalls(const QList<recents::CallRecord>& serverMissed, const std::optional<QDateTime>& serverMark,
                      const QList<recents::LocalCallRecord>& device, const std::optional<QDateTime>& deviceMark,
                      const QString& accountId);

// New messages over the user's own personal mailboxes (a shared box or another's does not count).
int ownNewVoicemails(const QList<voicemail::VoicemailBox>& boxes, const QString& userId);

// Read again on each account change, each time the calls come into view, each change of the
// device's call log and after a voice message moved; gone while nothing shows it.
extern const platform::FutureProvider<int> callsTabBadgeProvider;

}  // namespace tarn::notify
