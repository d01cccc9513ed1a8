#pragma once
// The console's per-user status and forwarding: a colleague's statuses, the one in force and
// why, one line per routing rule, and the bodies of the changes (make current, for a while, end
// now; all three keys always written). The requests are CallConsoleRepository's
// (app/admin/routing/call_console_repository.h).
// Wire values this build does not know never fail the page: a source reads as "chosen"; a
// caller, "when" or target kind as the empty text (shown as "always", "busy" and no caller part).

#include "app/core/directory/user_status_api.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::admin {

struct RuleSummary {
  QString caller;
  QString when;
  QString targetKind;
  std::optional<QString> number;
  bool operator==(const RuleSummary&) const = default;
};

struct StatusSummary {
  QString id;
  QString name;
  bool alsoRingMobile = false;
  QList<RuleSummary> rules;
  bool operator==(const StatusSummary&) const = default;
};

struct UserStatusView {
  QString currentStatusId;
  QString inForceStatusId;
  QString source;  // "chosen", "schedule" or "temporary"
  QList<StatusSummary> statuses;
  std::optional<QString> temporaryStatusId;
  std::optional<QDateTime> temporaryUntil;
  bool operator==(const UserStatusView&) const = default;
  QString nameOf(const QString& statusId) const;
};

UserStatusView toUserStatusView(const core::StatusState& state);

QString pickAllowed(const QString& value, const QStringList& allowed, const QString& fallback);

// The text lookup of the catalogue: key and named values.
using RoutingText = std::function<QString(const QString& key, const QVariantMap& args)>;
// "<when> → <target>[ (<caller>)]".
QString describeForwardRule(const RuleSummary& rule, const RoutingText& text);

// The "for a while" choices in hours (4 h .. 14 days).
QList<int> temporaryStatusHours();

core::StatusChange makeCurrentChange(const QString& statusId);
core::StatusChange temporaryChange(const QString& statusId, std::chrono::seconds duration);
core::StatusChange endTemporaryChange();

}  // namespace tarn::admin
