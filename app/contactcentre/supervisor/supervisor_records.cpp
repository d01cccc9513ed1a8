/*
 * Turns wire records and user scopes into what the supervisor panels show. One table describes
 * each panel, and the scope check walks it to find the panels a user may open. Tab parsing,
 * navigation order and the company-wide test are separate rules over the same panels and scopes,
 * so a new panel or scope usually touches several of them. Apart from tables built once and then
 * only read, nothing here keeps state.
 */
#include "app/contactcentre/supervisor/supervisor_records.h"

#include "app/core/history/call_age.h"
#include "app/core/state/permission_state.h"

#include <QtCore/QJsonValue>

#include <cmath>
#include <limits>

#include "app/contactcentre/agent/whole_number_io.h"

namespace tarn::contactcentre {

// Each struct the header builds with TARN_RECORD has its line here. CallbackGroup,
// SupervisorPanelInfo and MonitorHearing are plain structs and have none.
TARN_RECORD_DEFINE(Supervision)
TARN_RECORD_DEFINE(QueueWaitingCall)
TARN_RECORD_DEFINE(QueueCall)
TARN_RECORD_DEFINE(QueueAgent)
TARN_RECORD_DEFINE(LiveQueue)
TARN_RECORD_DEFINE(SupervisorPanelData)
TARN_RECORD_DEFINE(LiveParticipant)
TARN_RECORD_DEFINE(LiveCall)
TARN_RECORD_DEFINE(QueueCallback)
TARN_RECORD_DEFINE(SupervisorCampaignCounts)
TARN_RECORD_DEFINE(SupervisorQueueFigures)
TARN_RECORD_DEFINE(SupervisorSummary)

QString LiveParticipant::label() const {
  // A name of blanks only trims to nothing and counts as missing, so the number is used.
  const QString n = name ? name->trimmed() : QString();
  return n.isEmpty() ? number : n;
}

QString LiveCall::title() const {
  QStringList labels;
  for (const LiveParticipant& p : participants) {
    const QString l = p.label();
    // Skipping empty labels avoids stray separators: "Anna", "" and "200" give "Anna · 200".
    if (!l.isEmpty()) labels.append(l);
  }
  const QString t = labels.join(QStringLiteral(" · "));
  return t.isEmpty() ? callId : t;
}

qint64 LiveCall::ageMs(const QDateTime& now) const {
  // The start time stands in only when there is no answer time. An answer time that is present but
  // unreadable gives 0, not the age since the start.
  const QDateTime from = QDateTime::fromString(answeredAt.value_or(startedAt), Qt::ISODateWithMs);
  if (!from.isValid()) return 0;
  // The local clock may run behind the one that stamped the call: from 10:00:05 to 10:00:02 is
  // -3000 ms and becomes 0.
  return std::max<qint64>(0, from.msecsTo(now));
}

namespace {

using D = SupervisorDestination;
using G = SupervisorGroup;
using C = SupervisorCount;

QStringList scopes(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* s : list) out.append(QLatin1String(s));
  return out;
}

}  // namespace

// The panel's numeric value is its row number, so the rows must follow the order of the enum and
// cannot be sorted by section. The table is built on the first call and lives on, so callers may
// keep the reference.
const SupervisorPanelInfo& supervisorPanelInfo(SupervisorDestination panel) {
  static const SupervisorPanelInfo table[] = {
      {G::live, "tab_queues", "supervisor-tab-queues", scopes({"queues:monitor"}), "supervisor-view-queues", C::waiting,
       "people"},
      {G::live, "tab_wallboard", "supervisor-tab-wallboard", scopes({"queues:monitor"}), "supervisor-view-wallboard",
       C::waiting, "star"},
      {G::live, "tab_live_calls", "supervisor-tab-live", scopes({"calls:control"}), "supervisor-view-live",
       std::nullopt, "phoneCall"},
      {G::team, "tab_inboxes", "supervisor-tab-inboxes", scopes({"messaging:write"}), "supervisor-view-inboxes",
       std::nullopt, "inbox"},
      {G::team, "tab_voicemail", "supervisor-tab-voicemail", scopes({"voicemail:read"}), "supervisor-view-voicemail",
       std::nullopt, "voicemail"},
      {G::team, "tab_recordings", "supervisor-tab-recordings", scopes({"recordings:read"}),
       "supervisor-view-recordings", std::nullopt, "history"},
      {G::team, "tab_team", "supervisor-tab-team", scopes({"team:status", "users:write", "calls:control"}),
       "supervisor-view-team", std::nullopt, "person"},
      {G::insights, "tab_kpis", "supervisor-tab-kpis", scopes({"reports:read"}), "supervisor-view-kpis", C::missed,
       "clock"},
      {G::team, "tab_callbacks", "supervisor-tab-callbacks", scopes({"callbacks:approve", "queues:write"}),
       "supervisor-view-callbacks", C::callbacks, "phoneOutgoing"},
      {G::insights, "tab_campaigns", "supervisor-tab-campaigns", scopes({"queues:read", "messaging:read"}),
       "supervisor-view-campaigns", std::nullopt, "megaphone"},
      {G::live, "tab_alerts", "supervisor-tab-alerts", scopes({"trunks:read", "queues:read"}), "supervisor-view-alerts",
       C::alerts, "bell"},
      {G::team, "tab_ring_groups", "supervisor-tab-ring-groups", scopes({"queues:monitor", "reports:read"}), "",
       std::nullopt, "phone"},
  };
  return table[static_cast<int>(panel)];
}

// Repeats by hand every scope named in the panel table. A scope added there must be added here
// too, or a company-wide grant of it does not count in supervisorRoleIsCompany.
const QStringList& supervisorScopes() {
  static const QStringList s = scopes({"callbacks:approve", "team:status", "queues:monitor", "calls:control",
                                       "messaging:write", "voicemail:read", "recordings:read", "reports:read",
                                       "queues:read", "queues:write", "messaging:read", "users:write", "trunks:read"});
  return s;
}

// The result follows the order of the enum, not that of supervisorNavOrder.
QList<SupervisorDestination> supervisorPanelsFor(const types::PermissionState& permissions) {
  QList<SupervisorDestination> out;
  for (SupervisorDestination d : types::allMembers<SupervisorDestination>()) {
    for (const QString& scope : supervisorPanelInfo(d).scopes) {
      if (permissions.has(scope)) {
        out.append(d);
        // One match is enough; going on would list the team panel twice for a user with both
        // team:status and calls:control.
        break;
      }
    }
  }
  return out;
}

std::optional<SupervisorDestination> parseSupervisorTab(const QString& tab) {
  if (tab.isEmpty()) return std::nullopt;
  if (tab == u"live") return D::liveCalls;
  return types::fromName<SupervisorDestination>(tab);
}

std::optional<SupervisorDestination> initialSupervisorPanel(const QString& tab) {
  const auto d = parseSupervisorTab(tab);
  // An empty optional never equals ringGroups, so an unknown tab passes through as none.
  return d == D::ringGroups ? std::nullopt : d;
}

const QList<SupervisorDestination>& supervisorNavOrder() {
  static const QList<SupervisorDestination> order = {D::queues,    D::wallboard,  D::liveCalls,  D::alerts,
                                                     D::team,      D::recordings, D::ringGroups, D::inboxes,
                                                     D::voicemail, D::callbacks,  D::kpis,       D::campaigns};
  return order;
}

bool supervisorRoleIsCompany(const types::PermissionState& permissions) {
  for (const QString& s : supervisorScopes())
    if (permissions.hasCompanyWide(s)) return true;
  return false;
}

QString formatDurationMs(qint64 ms) { return core::formatCallAge(ms); }

QString formatElapsedSince(qint64 instantMs, qint64 nowMs) {
  qint64 elapsed = 0;
  // Only a difference too large for 64 bits gets here: 0 for an instant far ahead, the largest
  // value for one far back. An ordinary future instant gives a negative difference, which the
  // formatter shows as 0.
  if (__builtin_sub_overflow(nowMs, instantMs, &elapsed))
    elapsed = instantMs > nowMs ? 0 : std::numeric_limits<qint64>::max();
  return formatDurationMs(elapsed);
}

MonitorHearing monitorHearing(const MonitorModeValue& mode, bool connected) {
  // Before the connection the chosen mode has no effect yet, so it is not looked at.
  if (!connected) return {false, false, QStringLiteral("hears_pending")};
  switch (mode.value()) {
    case types::MonitorMode::listen:
      return {false, false, QStringLiteral("hears_listen")};
    case types::MonitorMode::whisper:
      return {true, false, QStringLiteral("hears_whisper")};
    default:  // barge, and a mode this client does not know
      return {true, true, QStringLiteral("hears_barge")};
  }
}

}  // namespace tarn::contactcentre
