/*
 * Follows a screened call on the desktop by folding realtime events into one DeskAssistCall, and
 * sends the user's commands back for it. build() opens the event stream, onEvent() passes each
 * event through foldDeskAssistEvent() and stores the result if it differs. take(), reject(),
 * answer(), say() and forward() go through send(), which lets one command out at a time. Events
 * and command results write the same state, so send() reads it afresh after its await. The
 * remaining functions check input and map server values to text keys, pages and command ids.
 */
#include "app/ai/public/desk_assist.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/ai/public/screening_fold.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/screened_calls.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/registry/host_providers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QtEndian>

namespace tarn::ai {
namespace {

QString cleaned(const QJsonValue& v, int maximum = 500) {
  return sanitizeScreeningText(v, maximum).value_or(QString());
}

}  // namespace

// Works without side effects: it returns the next call, or current itself when the event is to be
// dropped. Dropping leaves the stored sequence number untouched as well.
std::optional<DeskAssistCall> foldDeskAssistEvent(const std::optional<DeskAssistCall>& current, const QString& type,
                                                  const QJsonObject& data) {
  const std::optional<QString> id = screeningSessionKey(data.value(QStringLiteral("session_id")).toString());
  if (!data.value(QStringLiteral("session_id")).isString() || !id) return current;
  // A whole number within qint64, else none (0).
  const qint64 seq = data.value(QStringLiteral("seq")).toInteger();
  // Starts from a blank call and replaces whatever was held, without comparing sequence numbers.
  if (type == u"screening.answered") {
    DeskAssistCall c;
    c.id = *id;
    c.peer = cleaned(data.value(QStringLiteral("peer")), 80);
    c.seq = seq;
    return c;
  }
  static const QStringList kTypes = {
      QStringLiteral("screening.state"),     QStringLiteral("screening.partial"),
      QStringLiteral("screening.turn"),      QStringLiteral("screening.insight"),
      QStringLiteral("screening.ask_owner"), QStringLiteral("screening.ask_owner_resolved"),
      QStringLiteral("screening.ack"),       QStringLiteral("screening.ended")};
  if (!kTypes.contains(type)) return current;
  DeskAssistCall c;
  // An event for a session other than the held one starts a blank call under its id, so a call
  // whose screening.answered was not received still appears, with an empty peer.
  if (current && current->id == *id) {
    c = *current;
  } else {
    c.id = *id;
  }
  // Drops repeats and late arrivals. With 7 held, an event numbered 7 or 5 is dropped and 8 is
  // taken; an event without a number has 0, is applied anyway and leaves the 7.
  if (seq >= 1 && c.seq >= seq) return current;
  if (seq >= 1) c.seq = seq;
  if (type == u"screening.state") {
    const QJsonValue state = data.value(QStringLiteral("state"));
    // A missing or empty state keeps the last one.
    if (state.isString() && !state.toString().isEmpty()) c.state = cleaned(state, 40);
  } else if (type == u"screening.partial") {
    c.partial = cleaned(data.value(QStringLiteral("text")));
  } else if (type == u"screening.turn") {
    const QString text = cleaned(data.value(QStringLiteral("text")));
    if (!text.isEmpty()) {
      QString who = data.value(QStringLiteral("who")).toString();
      // Any speaker other than the two known ones is shown as the caller.
      if (who != u"assistant" && who != u"owner") who = QStringLiteral("caller");
      c.turns.append({who, text});
      // Keeps the newest kDeskAssistTurns turns. turnsDropped counts those cut from the front, so
      // turnsDropped plus the list's size is still the total received.
      if (c.turns.size() > kDeskAssistTurns) {
        c.turnsDropped += c.turns.size() - kDeskAssistTurns;
        c.turns.erase(c.turns.begin(), c.turns.end() - kDeskAssistTurns);
      }
      // The caller's finished turn takes the place of the partial text; a turn by the assistant or
      // owner leaves it standing.
      if (who == u"caller") c.partial.clear();
    }
  } else if (type == u"screening.insight") {
    // Insights add up over several events: an empty or missing field keeps the earlier value, and
    // urgent, once true, is not taken back by a later false.
    if (const QString v = cleaned(data.value(QStringLiteral("intent")), 80); !v.isEmpty()) c.intent = v;
    if (const QString v = cleaned(data.value(QStringLiteral("summary")), 600); !v.isEmpty()) c.summary = v;
    if (const QString v = cleaned(data.value(QStringLiteral("caller_name")), 160); !v.isEmpty()) c.callerName = v;
    if (data.value(QStringLiteral("urgent")).toBool(false)) c.urgent = true;
  } else if (type == u"screening.ask_owner") {
    const QString questionId = cleaned(data.value(QStringLiteral("question_id")), 128);
    // Without an id the question could not be answered, so it is not stored, though the event's
    // number has been taken over.
    if (!questionId.isEmpty()) {
      DeskAssistQuestion q{questionId, cleaned(data.value(QStringLiteral("text"))), {}};
      for (const QJsonValue& o : data.value(QStringLiteral("options")).toArray()) {
        if (!o.isString()) return current;  // one wrong option drops the event
        // An option that is empty after cleaning is skipped, unlike one that is not a string.
        if (const QString option = cleaned(o, 64); !option.isEmpty()) q.options.append(option);
      }
      c.question = q;
    }
  } else if (type == u"screening.ask_owner_resolved") {
    c.question.reset();
  } else if (type == u"screening.ack") {
    // Only a JSON true counts as accepted; a 1 or the string "true" takes the other branch, where
    // a missing reason becomes "ignored".
    if (data.value(QStringLiteral("accepted")) == QJsonValue(true)) {
      c.ackReason = QStringLiteral("accepted");
    } else {
      const QString reason = cleaned(data.value(QStringLiteral("reason")), 80);
      c.ackReason = reason.isEmpty() ? QStringLiteral("ignored") : reason;
    }
  } else if (type == u"screening.ended") {
    // The question and partial text go, as nothing more can be answered. ended makes send()
    // refuse, and later events of this session copy it along unless a new screening.answered
    // starts over.
    c.state = QStringLiteral("ended");
    c.action = cleaned(data.value(QStringLiteral("action")), 80);
    c.partial.clear();
    c.question.reset();
    c.ended = true;
  }
  return c;
}

bool isSayableText(const QString& text) {
  static const QRegularExpression link(QStringLiteral("(https?://|www\\.)"), QRegularExpression::CaseInsensitiveOption);
  const QString t = text.trimmed();
  // Counts code points, not UTF-16 units: 160 emoji of one code point each fill 320 QChars and
  // still pass. The length is taken after trimming, and say() sends the trimmed text too.
  return !t.isEmpty() && t.toUcs4().size() <= 160 && !link.match(t).hasMatch();
}

// Accepts one optional leading +, * or # and then 1 to 16 digits. "*21" passes; "12 34" and "+" do
// not.
bool isForwardTarget(const QString& text) {
  static const QRegularExpression target(QStringLiteral("^[+*#]?[0-9]{1,16}$"));
  return target.match(text.trimmed()).hasMatch();
}

QString deskAssistStateKey(const QString& state) {
  static const QStringList kStates = {QStringLiteral("listening"),       QStringLiteral("thinking"),
                                      QStringLiteral("speaking"),        QStringLiteral("ringing_owner"),
                                      QStringLiteral("connected_owner"), QStringLiteral("waiting_owner"),
                                      QStringLiteral("voicemail"),       QStringLiteral("ended")};
  // An unknown state falls back to listening, so the key is always one of the eight.
  return QStringLiteral("state_") + (kStates.contains(state) ? state : QStringLiteral("listening"));
}

// No reason and "accepted" both give no key, as there is nothing to report. An unlisted reason
// gives ack_ignored.
std::optional<QString> deskAssistAckKey(const std::optional<QString>& reason) {
  if (!reason || *reason == u"accepted") return std::nullopt;
  static const QStringList kKnown = {QStringLiteral("decided"), QStringLiteral("ended"), QStringLiteral("filtered"),
                                     QStringLiteral("not_waiting")};
  return QStringLiteral("ack_") + (kKnown.contains(*reason) ? *reason : QStringLiteral("ignored"));
}

QString incomingCallActionId(const QString& action) {
  static const QStringList kActions = {QStringLiteral("ring_me"),
                                       QStringLiteral("ring_mobile"),
                                       QStringLiteral("ring_colleague"),
                                       QStringLiteral("take_message"),
                                       QStringLiteral("send_to_voicemail"),
                                       QStringLiteral("say_and_hangup"),
                                       QStringLiteral("decline_and_block"),
                                       QStringLiteral("send_sms"),
                                       QStringLiteral("offer_callback"),
                                       QStringLiteral("escalate_push"),
                                       QStringLiteral("run_flow"),
                                       QStringLiteral("blocked"),
                                       QStringLiteral("budget"),
                                       QStringLiteral("taken"),
                                       QStringLiteral("voicemail")};
  return QStringLiteral("action_") + (kActions.contains(action) ? action : QStringLiteral("other"));
}

QString deskAssistCallPage(const DeskAssistCallState& now, const QString& id) {
  const std::optional<QString> key = screeningSessionKey(id);
  if (!key) return {};
  // Both ids are compared in the form screeningSessionKey() gives. A call that has ended, or is
  // not the held one, leads to the history page; an unusable id gives an empty route.
  const bool live = now.call && now.call->id == *key && !now.call->ended;
  return live ? liveScreeningRoute(*key) : recents::screenedCallRoute(*key);
}

QString deskCommandId(qint64 epochMicros) {
  const QByteArray bytes = platform::RandomSource::secure().bytes(4);
  const quint32 random = qFromBigEndian<quint32>(bytes.constData());
  // Both parts are in base 36, so 1296 microseconds would give "100" before the dash. send()
  // passes milliseconds times 1000, so commands within one millisecond share the first part and
  // differ only by the random one.
  return QString::number(epochMicros, 36) + u'-' + QString::number(random, 36);
}

const platform::NotifierProvider<DeskAssistController> deskAssistProvider(QStringLiteral("deskAssistProvider"));

const platform::Provider<DeskAssistCallState> deskAssistCallProvider(
    QStringLiteral("deskAssistCallProvider"), [](platform::Ref& ref) {
      const DeskAssistState& desk = ref.watch(deskAssistProvider);
      DeskAssistCallState out;
      out.busy = desk.busy;
      if (desk.call)
        out.call = DeskAssistCallInfo{desk.call->id, desk.call->peer, desk.call->callerName, desk.call->action,
                                      desk.call->ended};
      return out;
    });

DeskAssistState DeskAssistController::build(platform::Ref& ref) {
  // Cleared first, so that off the desktop or without a user session send() finds no repository
  // and returns false. A change in a watched value runs build() again, and the empty state it
  // returns drops the held call.
  repo_ = nullptr;
  if (!ref.watch(shell::isDesktopProvider)) return {};
  if (!ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession))) return {};
  repo_ = ref.watch(assistantRepositoryProvider);
  if (std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider)) {
    const platform::AliveGuard alive = this->alive();
    ref.keep(core::openTopicEventStream(*hub, QStringLiteral("screening"), QStringLiteral("screening."),
                                        [this, alive](const core::StreamItem<core::TopicEvent>& item) {
                                          if (!alive) return;
                                          // Stream items that hold something other than an event
                                          // are passed over.
                                          if (const auto* e = std::get_if<core::TopicEvent>(&item))
                                            onEvent(e->type, e->data);
                                        }));
  }
  return {};
}

void DeskAssistController::onEvent(const QString& type, const QJsonObject& data) {
  const std::optional<DeskAssistCall> next = foldDeskAssistEvent(state().call, type, data);
  // A dropped event comes back equal to the held call, so no state is set for it.
  if (next == state().call) return;
  DeskAssistState s = state();
  s.call = next;
  setState(std::move(s));
}

// Also resets busy and failed. A command still on its way is not cancelled; send() copes with the
// missing call when the result arrives.
void DeskAssistController::dismiss() { setState(DeskAssistState{}); }

QCoro::Task<bool> DeskAssistController::send(QString cmd, std::optional<QString> extension, std::optional<QString> how,
                                             std::optional<QString> questionId, std::optional<QString> answerId,
                                             std::optional<QString> mode, std::optional<QString> text) {
  const DeskAssistState before = state();
  if (!before.call || before.call->ended || before.busy || !repo_) co_return false;
  DeskAssistState busy = before;
  busy.busy = true;
  busy.failed = false;
  setState(busy);
  const qint64 micros = ref().read(core::clockProvider)->now().toMSecsSinceEpoch() * 1000;
  // The values are positional and must follow the struct's field order. Several are optional
  // strings, so two swapped ones would still compile.
  ScreeningCommand command{answerId,   cmd, deskCommandId(micros), QStringLiteral("Mac"), extension, how, mode,
                           questionId, text};
  const platform::AliveGuard alive = this->alive();
  // A local copy keeps the repository alive through the request, even if build() resets repo_
  // meanwhile.
  std::shared_ptr<AssistantRepository> repo = repo_;
  std::optional<ScreeningCommandResult> result;
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<ScreeningCommandResult>> {
        QCoro::Task<ScreeningCommandResult> posting = repo->postCommand(before.call->id, command);
        co_return co_await std::move(posting);
      },
      result, "ai.screening", "the desk command got no result");
  result = co_await std::move(attempt);
  if (!alive) co_return false;
  // Events may have changed the call during the await; writing `before` back would lose them.
  DeskAssistState after = state();
  after.busy = false;
  if (!result) {
    after.failed = true;
    setState(after);
    co_return false;
  }
  // A refusal in the response is stored just as a screening.ack event would be, so
  // deskAssistAckKey() serves both. The call may be gone by now, hence the test.
  if (result->ignored() && after.call) after.call->ackReason = result->reason.value_or(QStringLiteral("ignored"));
  setState(after);
  co_return !result->ignored();
}

QCoro::Task<bool> DeskAssistController::take() { return send(QStringLiteral("take")); }

QCoro::Task<bool> DeskAssistController::reject(QString how) { return send(QStringLiteral("reject"), {}, how); }

QCoro::Task<bool> DeskAssistController::answer(QString option) {
  const DeskAssistState s = state();
  // This method is not a coroutine itself, so the small lambda supplies a finished task holding
  // false.
  if (!s.call || !s.call->question) return []() -> QCoro::Task<bool> { co_return false; }();
  // The question is left in place here; a screening.ask_owner_resolved event removes it.
  return send(QStringLiteral("answer"), {}, {}, s.call->question->questionId, option);
}

QCoro::Task<bool> DeskAssistController::say(QString text, bool natural) {
  if (!isSayableText(text)) return []() -> QCoro::Task<bool> { co_return false; }();
  return send(QStringLiteral("say"), {}, {}, {}, {}, natural ? QStringLiteral("natural") : QStringLiteral("verbatim"),
              text.trimmed());
}

QCoro::Task<bool> DeskAssistController::forward(QString text) {
  if (!isForwardTarget(text)) return []() -> QCoro::Task<bool> { co_return false; }();
  // The target travels in the extension field, trimmed because the check above ignored outer
  // spaces.
  return send(QStringLiteral("forward"), text.trimmed());
}

}  // namespace tarn::ai
