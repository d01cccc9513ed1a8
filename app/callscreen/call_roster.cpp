/*
 * Builds the roster rows from the shown call's room, with colleagues' names as a fallback.
 * rebuild() fills the model and the count but does not emit changed; shown and label reach QML
 * with redraw().
 */
#include "app/callscreen/call_roster.h"

#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"

#include "app/core/directory/colleague_directory.h"

namespace tarn::call::ui {

CallRoster::CallRoster(CallScreenState& screen) : QObject(&screen), screen_(screen), rows_(rowModel()) {}

CallRoster::~CallRoster() = default;

void CallRoster::rebuild() {
  const std::optional<ConferenceRoom> room = screen_.shownCall() ? screen_.shownCall()->room : std::nullopt;
  // Members without a name of their own are named after their colleague.
  if (room && room->others().size() > 1) screen_.colleagues()->follow();
  QList<RosterColleague> colleagues;
  for (const contacts::DirectoryEntry& e : screen_.colleagues()->entries())
    colleagues << RosterColleague{e.userId, e.extension, e.name};
  QList<CallUiRow> rows;
  for (const RosterRow& r : conferenceRoster(room, roomFallbackNames(room, colleagues))) {
    CallUiRow row;
    row.key = r.id;
    // A member with neither its own nor a colleague's name is called by its place, so place 3
    // fills in n as 3.
    row.label = r.name.isEmpty()
                    ? screen_.t(QStringLiteral("app.call.video.participant_n"), {{QStringLiteral("n"), r.place}})
                    : r.name;
    row.selected = r.muted;
    // Held wins over muted here, while selected still tells muted: a member who is both gets the
    // kind "held" and the muted badge.
    row.kind = r.held ? QStringLiteral("held") : r.muted ? QStringLiteral("muted") : QString();
    row.detail =
        r.held    ? screen_.text(QStringLiteral("app.call_remote.member_held"), {{QStringLiteral("name"), row.label}})
        : r.muted ? screen_.text(QStringLiteral("app.call_remote.member_muted"), {{QStringLiteral("name"), row.label}})
                  : row.label;
    row.value = r.number;
    // The row type is shared, so its reason field carries the user id here.
    row.reason = r.user;
    rows << row;
  }
  count_ = static_cast<int>(rows.size());
  rows_->setItems(rows);
}

QString CallRoster::label() const {
  return screen_.text(QStringLiteral("app.call_remote.roster_label"), {{QStringLiteral("count"), count_}});
}

QString CallRoster::heldText() const { return screen_.text(QStringLiteral("app.call_remote.on_hold")); }

}  // namespace tarn::call::ui
