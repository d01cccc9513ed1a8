#include "app/status/status_strip.h"

#include "app/notify/public/readiness_line.h"

#include <algorithm>

namespace tarn::status {

using call::PhoneState;
using types::LineProblem;
using types::PhoneSetup;
using types::RegistrationState;

bool lineNeedsAttention(const PhoneState& phone) {
  const bool registered = phone.registration.state == RegistrationState::registered;
  if (phone.lineProblem && !registered) return true;
  if (phone.phase == PhoneSetup::error) return true;
  return phone.phase == PhoneSetup::ready && phone.registration.state == RegistrationState::failed;
}

bool callInProgress(const PhoneState& phone) { return call::anyCallLive(phone.calls); }

QList<StatusStripItem> statusStripItems(const StatusStripInputs& in) {
  QList<StatusStripItem> items;
  const QString readinessRoute = QStringLiteral("/readiness");
  if (in.net == types::NetState::offline || in.net == types::NetState::reconnecting) {
    const QString id = in.net == types::NetState::offline ? QStringLiteral("offline") : QStringLiteral("reconnecting");
    items << StatusStripItem{id,
                             0,
                             StripSeverity::warning,
                             {QStringLiteral("app.netstate.") + id},
                             {},
                             {},
                             QStringLiteral("app.netstate.strip_hint"),
                             readinessRoute,
                             std::nullopt};
  }
  if (lineNeedsAttention(in.phone)) {
    const bool deviceLimit = in.phone.setupFailure == types::SipSetupFailureKind::deviceLimit &&
                             !(in.phone.lineProblem && in.phone.registration.state != RegistrationState::registered);
    items << StatusStripItem{
        QStringLiteral("line"),
        10,
        StripSeverity::danger,
        {deviceLimit ? QStringLiteral("app.devices.limit_title") : QStringLiteral("app.me.line_problem")},
        {},
        QStringLiteral("app.me.line_fix"),
        notify::lineStatusText(in.phone).key,
        readinessRoute,
        std::nullopt};
  }
  if (in.readiness.blockingOther) {
    items << StatusStripItem{QStringLiteral("readiness"),
                             11,
                             StripSeverity::danger,
                             {QStringLiteral("app.me.line_problem")},
                             {},
                             QStringLiteral("app.me.line_fix"),
                             {},
                             readinessRoute,
                             std::nullopt};
  } else if (in.readiness.blockingPush) {
    items << StatusStripItem{
        QStringLiteral("readiness-push"),
        50,
        StripSeverity::warning,
        {QStringLiteral("app.me.push_only")},
        {},
        in.readiness.pushRecheck ? QStringLiteral("app.me.line_fix") : QStringLiteral("app.me.push_why"),
        {},
        readinessRoute,
        QSet<QString>{QStringLiteral("calls")}};
  }
  if (in.office) {
    items << StatusStripItem{
        QStringLiteral("office"),
        50,
        StripSeverity::warning,
        {QStringLiteral("app.office.offline_title"), in.office->ringMobile ? QStringLiteral("app.office.offline_mobile")
                                                                           : QStringLiteral("app.office.offline_app")},
        {},
        {},
        {},
        {},
        std::nullopt};
  }
  // A required update blocks the app elsewhere; an optional one waits while a call is on.
  if (in.update && !in.update->mandatory && !callInProgress(in.phone)) {
    const bool known = in.update->version && !in.update->version->isEmpty();
    items << StatusStripItem{
        QStringLiteral("update"),
        90,
        StripSeverity::info,
        {known ? QStringLiteral("app.appupdate.available") : QStringLiteral("app.appupdate.available_generic")},
        known ? *in.update->version : QString(),
        QStringLiteral("app.appupdate.update"),
        {},
        QStringLiteral("sheet:update"),
        std::nullopt};
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const StatusStripItem& a, const StatusStripItem& b) { return a.order < b.order; });
  return items;
}

std::optional<StatusStripItem> stripItemFor(const QList<StatusStripItem>& items, const QString& place) {
  for (const StatusStripItem& item : items)
    if (!item.places || item.places->contains(place)) return item;
  return std::nullopt;
}

}  // namespace tarn::status
