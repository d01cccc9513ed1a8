/*
 * Builds the rows for the calls beside the shown one and carries out their buttons. rebuild()
 * reads the calls from the screen and replaces the whole row list; act() sorts the same calls into
 * those to hold and those to end, moves the focus, and then runs the phone steps one after another
 * in a detached coroutine. A row's value is the bare call id that act() expects, while its key has
 * a prefix.
 */
#include "app/callscreen/other_calls.h"

#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/detach.h"
#include "app/types/enums/enum_traits.h"

namespace tarn::call::ui {

OtherCalls::OtherCalls(CallScreenState& screen) : QObject(&screen), screen_(screen), rows_(rowModel()) {}

OtherCalls::~OtherCalls() = default;

void OtherCalls::setHeldSince(const HeldSince& heldSince) {
  heldSince_ = heldSince;
  rebuild();
}

void OtherCalls::rebuild() {
  // Stays empty when no call is shown, so that setItems() below clears the list.
  QList<CallUiRow> rows;
  if (const std::optional<CallInfo>& shown = screen_.shownCall()) {
    for (const CallInfo& c : screen_.calls()) {
      if (c.id == shown->id || c.state != CallState::incoming) continue;
      // The key depends on the call's state: call 7 is "waiting-7" while it rings and
      // "other-call-7" once it is answered, so it then counts as a different row.
      CallUiRow r = makeRow(QStringLiteral("waiting-") + c.id, callPartyName(c));
      QStringList detail;
      if (nameDiffersFromNumber(c)) detail << recents::formatPhoneNumber(c.remoteNumber);
      detail << screen_.text(QStringLiteral("app.call_screen.calling_you"));
      r.detail = detail.join(QStringLiteral(" \u00b7 "));
      r.kind = QStringLiteral("waiting");
      r.value = c.id;
      r.reason = screen_.t(QStringLiteral("app.call.waiting"), {{QStringLiteral("caller"), callPartyTooltip(c)}});
      rows << r;
    }
    for (const CallInfo& c : screen_.calls()) {
      if (c.id == shown->id || c.state == CallState::incoming) continue;
      const QString caller = c.remoteName.value_or(recents::formatPhoneNumber(c.remoteNumber));
      CallUiRow r = makeRow(QStringLiteral("other-call-") + c.id, caller);
      r.icon = c.state == CallState::held ? 0xE12E : 0xE133;
      // Three cases: a call not on hold shows its state; a held call with a known start shows the
      // time since then, 75 seconds if it was held at 10:00:00 and the clock says 10:01:15; a held
      // call without a known start gets the text without a time.
      if (c.state != CallState::held)
        r.detail = caller + QStringLiteral(" \u00b7 ") +
                   screen_.text(QStringLiteral("app.phone.call_state.") + types::memberName(c.state));
      else if (heldSince_.contains(c.id))
        r.detail = screen_.text(
            QStringLiteral("app.call_screen.on_hold_for"),
            {{QStringLiteral("caller"), caller},
             {QStringLiteral("time"), formatCallDuration(heldSince_.value(c.id).secsTo(screen_.clock().now()))}});
      else
        r.detail = screen_.t(QStringLiteral("app.call.on_hold_with"), {{QStringLiteral("caller"), caller}});
      r.kind = QStringLiteral("other");
      r.value = c.id;
      r.reason = screen_.t(QStringLiteral("app.call.switch_to"), {{QStringLiteral("caller"), caller}});
      rows << r;
    }
  }
  rows_->setItems(rows);
}

void OtherCalls::act(const QString& id, const QString& action) {
  PhoneController& phone = screen_.container().readNotifier(phoneControllerProvider);
  // Leaves before the focus and the other calls are touched.
  if (action == u"decline") {
    platform::detach(phone.actions().decline(id), QStringLiteral("[call ui] decline waiting"));
    return;
  }
  QList<QString> toHold, toEnd;
  for (const CallInfo& c : screen_.calls()) {
    if (c.id == id) continue;
    // With A active, B held and C waiting, "end-answer" on C ends both A and B, whereas
    // "hold-answer" holds only A, since B is on hold already. Further waiting calls are left
    // ringing in both cases.
    if (action == u"end-answer" && c.state != CallState::incoming) toEnd << c.id;
    if ((action == u"hold-answer" || action == u"switch") && c.state == CallState::active) toHold << c.id;
  }
  screen_.container().readNotifier(callFocusProvider).setState(id);
  const bool answering = action == u"hold-answer" || action == u"end-answer";
  bool resume = false;
  for (const CallInfo& c : screen_.calls())
    if (c.id == id && c.state == CallState::held) resume = true;
  // Takes everything as parameters because they are copied into the coroutine, which can outlive
  // act(); captures would be gone with the lambda object.
  auto steps = [](PhoneController* p, QList<QString> hold, QList<QString> end, QString target, bool answer,
                  bool resumeIt) -> QCoro::Task<void> {
    for (const QString& h : hold) {
      auto holding = p->actions().setHold(h, true);
      co_await std::move(holding);
    }
    for (const QString& e : end) {
      auto ending = p->actions().hangUp(e);
      co_await std::move(ending);
    }
    // Reached only after the holds and hang-ups have been awaited, so the other calls are dealt
    // with before the target is answered or resumed. An exception from one of them skips this
    // step.
    if (answer) {
      auto answering = p->actions().answer(target);
      co_await std::move(answering);
    } else if (resumeIt) {
      auto resuming = p->actions().setHold(target, false);
      co_await std::move(resuming);
    }
  };
  platform::detach(steps(&phone, toHold, toEnd, id, answering, resume), QStringLiteral("[call ui] switch"));
}

}  // namespace tarn::call::ui
