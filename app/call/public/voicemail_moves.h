#pragma once
// Marking a played voice message as heard: the body of the move to another folder, what
// counts as new, and the device's missed calls the calls badge falls back to.

#include "app/core/history/device_call_log.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::call {

struct MoveToFolderRequest {
  QString folder;  // "new" or "old"
  QJsonObject toJson() const { return {{QStringLiteral("folder"), folder}}; }
};

// Exactly "new" (other cases do not count).
inline bool isNewVoicemailFolder(const QString& folder) { return folder == QLatin1String("new"); }

// The account's missed records (those without an account count for every account) that ended
// after the seen mark; all of them without a mark.
int countLocalMissedSinceSeen(const QList<recents::LocalCallRecord>& records,
                              const std::optional<QDateTime>& missedSeenAt, const QString& accountId);

}  // namespace tarn::call
