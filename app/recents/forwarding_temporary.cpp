/*
 * Shows the temporary status from the page's editor and starts or ends one through the page's
 * runStatusAction. Only the user's choice of status and duration is kept here; the active status,
 * its name and its end time are read from the editor's state each time.
 */
#include "app/recents/forwarding_temporary.h"

#include "app/recents/forwarding_screen_state.h"

#include <QtCore/QLocale>
#include <QtCore/QVariantMap>

namespace tarn::recents {

ForwardingTemporary::ForwardingTemporary(ForwardingEditorScreenState& page) : QObject(&page), page_(page) {}

bool ForwardingTemporary::active() const { return page_.editor() && page_.editor()->state().temporary.has_value(); }

QString ForwardingTemporary::statusName() const {
  if (!active()) return {};
  // A temporary status whose id is not in the list has the name "".
  for (const contacts::StatusDefinition& s : page_.editor()->state().statuses)
    if (s.id == page_.editor()->state().temporary->statusId) return s.name;
  return {};
}

QString ForwardingTemporary::until() const {
  if (!active()) return {};
  // The server writes UTC; the user reads their own clock.
  return QLocale().toString(page_.editor()->state().temporary->until.toLocalTime().time(), QLocale::ShortFormat);
}

QString ForwardingTemporary::statusId() const {
  const ForwardingProfileEditor* editor = page_.editor();
  if (!editor || editor->state().statuses.isEmpty()) return {};
  // The stored choice counts only while the list still has it; otherwise, as before any choice,
  // the first status is used.
  for (const contacts::StatusDefinition& s : editor->state().statuses)
    if (s.id == statusId_) return statusId_;
  return editor->state().statuses.first().id;
}

QVariantList ForwardingTemporary::durations() const {
  QVariantList out;
  // hours is set only for whole hours: 120 minutes give 2, while 90 give 0 and have to be shown as
  // minutes.
  for (int minutes : kTemporaryMinutes)
    out.append(QVariantMap{{QStringLiteral("minutes"), minutes},
                           {QStringLiteral("hours"), minutes % 60 == 0 ? minutes / 60 : 0}});
  return out;
}

void ForwardingTemporary::setStatus(const QString& id) {
  if (page_.saving()) return;
  // The id is not checked here; statusId() does that at each read.
  statusId_ = id;
  emit page_.changed();
}

void ForwardingTemporary::setMinutes(int minutes) {
  if (page_.saving() || !kTemporaryMinutes.contains(minutes)) return;
  minutes_ = minutes;
  emit page_.changed();
}

void ForwardingTemporary::start() {
  const QString id = statusId();
  if (id.isEmpty()) return;
  // The call takes seconds: the initial 60 minutes become 3600.
  const qint64 secs = qint64(minutes_) * 60;
  page_.runStatusAction(
      [id, secs](std::shared_ptr<core::ApiClient> a) { return contacts::setTemporaryStatus(a, id, secs); });
}

void ForwardingTemporary::end() {
  page_.runStatusAction([](std::shared_ptr<core::ApiClient> a) {
    // Ending is a patch that sets "temporary" to an explicit null.
    return contacts::patchMyStatus(a, QJsonObject{{QStringLiteral("temporary"), QJsonValue::Null}});
  });
}

}  // namespace tarn::recents
