/*
 * Turns wire status data into the view the page draws, a view's rules into readable lines, and a
 * decision about a status into a change body. These are functions without shared state:
 * toUserStatusView narrows wire words through pickAllowed to known ones or a fallback, and
 * describeForwardRule later gives the ones left empty a text that has a catalogue key. The three
 * change builders fill different members of the same core::StatusChange.
 */
#include "app/admin/routing/forwarding/routing_forwarding.h"

#include <QtCore/QJsonObject>

namespace tarn::admin {

// An id that is not in the list gives a null QString; UserStatusPageState::choose relies on
// isNull() to turn such ids away.
QString UserStatusView::nameOf(const QString& statusId) const {
  for (const StatusSummary& s : statuses)
    if (s.id == statusId) return s.name;
  return {};
}

UserStatusView toUserStatusView(const core::StatusState& state) {
  UserStatusView view;
  view.currentStatusId = state.currentStatusId;
  view.inForceStatusId = state.inForce.statusId;
  view.source = pickAllowed(state.inForce.source,
                            {QStringLiteral("chosen"), QStringLiteral("schedule"), QStringLiteral("temporary")},
                            QStringLiteral("chosen"));
  for (const core::StatusDefinition& d : state.statuses) {
    StatusSummary s{d.id, d.name, d.alsoRingMobile, {}};
    // An entry that is not a JSON object reads as an empty object and is still appended, with
    // empty fields and no number.
    for (const QJsonValue& r : d.rules) {
      const QJsonObject o = r.toObject();
      const QJsonObject target = o.value(QStringLiteral("target")).toObject();
      const QJsonValue number = target.value(QStringLiteral("number"));
      // A value this build does not know is kept as none of the known ones: empty.
      s.rules.append({pickAllowed(o.value(QStringLiteral("caller")).toString(),
                                  {QStringLiteral("internal"), QStringLiteral("external")}, QString()),
                      pickAllowed(o.value(QStringLiteral("when")).toString(),
                                  {QStringLiteral("always"), QStringLiteral("busy"), QStringLiteral("no_answer"),
                                   QStringLiteral("not_registered")},
                                  QString()),
                      pickAllowed(target.value(QStringLiteral("kind")).toString(),
                                  {QStringLiteral("voicemail"), QStringLiteral("extension"), QStringLiteral("external"),
                                   QStringLiteral("mobile"), QStringLiteral("busy")},
                                  QString()),
                      number.isString() ? std::optional(number.toString()) : std::nullopt});
    }
    view.statuses.append(s);
  }
  // Without a temporary status both fields stay empty; showEnd() reads the first, sourceKey() and
  // sourceArgs() the second.
  if (state.temporary) {
    view.temporaryStatusId = state.temporary->statusId;
    view.temporaryUntil = state.temporary->until;
  }
  return view;
}

// The match is exact and case-sensitive: "Busy" against a list holding "busy" gives the fallback.
QString pickAllowed(const QString& value, const QStringList& allowed, const QString& fallback) {
  return allowed.contains(value) ? value : fallback;
}

// Example: when "no_answer", target "extension" with number "204" and caller "external" give the
// no_answer text, " → 204", then the external caller text in brackets.
QString describeForwardRule(const RuleSummary& rule, const RoutingText& text) {
  const QString when = text(QStringLiteral("app.admin.fwd_when_") +
                                pickAllowed(rule.when,
                                            {QStringLiteral("always"), QStringLiteral("busy"),
                                             QStringLiteral("no_answer"), QStringLiteral("not_registered")},
                                            QStringLiteral("always")),
                            {});
  // These two kinds show the number itself, or nothing after the arrow when the rule has none; the
  // others show a catalogue text.
  const QString target =
      rule.targetKind == u"extension" || rule.targetKind == u"external"
          ? rule.number.value_or(QString())
          : text(QStringLiteral("app.admin.fwd_target_") +
                     pickAllowed(rule.targetKind,
                                 {QStringLiteral("voicemail"), QStringLiteral("mobile"), QStringLiteral("busy")},
                                 QStringLiteral("busy")),
                 {});
  const QString caller =
      rule.caller == u"internal" || rule.caller == u"external"
          ? QStringLiteral(" (") + text(QStringLiteral("app.admin.fwd_caller_") + rule.caller, {}) + QStringLiteral(")")
          : QString();
  return when + QStringLiteral(" → ") + target + caller;
}

QList<int> temporaryStatusHours() { return {4, 24, 48, 72, 168, 336}; }

core::StatusChange makeCurrentChange(const QString& statusId) { return {std::nullopt, statusId, std::nullopt}; }

// The length is passed as a count of seconds: 4 hours become 14400.
core::StatusChange temporaryChange(const QString& statusId, std::chrono::seconds duration) {
  return {std::nullopt, std::nullopt, core::TemporaryStatusChange{qint64(duration.count()), statusId, std::nullopt}};
}

// With every member empty the change names neither a current nor a temporary status.
core::StatusChange endTemporaryChange() { return {}; }

}  // namespace tarn::admin
