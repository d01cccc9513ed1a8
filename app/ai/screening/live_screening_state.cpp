/*
 * Shows one screening from the shared session store and sends the user's decisions on it. Getters
 * look the session up by id at each call, and changed, raised by the store, the timer or a local
 * edit, makes the view read them again and rebuilds the turn rows. Actions check their
 * preconditions, then pass through send(), which holds busy_ until the store's answer arrives. The
 * second class filters a colleague list, loaded once, for forwarding. In both, a shared flag tells
 * a resumed coroutine whether its object still exists.
 */
#include "app/ai/screening/live_screening_state.h"

#include "app/ai/public/screening_fold.h"
#include "app/ai/public/screening_sessions.h"
#include "app/core/history/recents_providers.h"
#include "app/core/history/screened_calls.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::ai {
namespace {

// Empty for an invalid id as well as for one the store lacks. The caller gets its own copy, so a
// later store update can't change it midway. The id is lowered to match the store's keys, so an id
// given in capitals still finds its session.
std::optional<LiveScreeningSession> sessionOf(const LiveScreeningState* vm) {
  if (!vm->validId()) return std::nullopt;
  auto* self = const_cast<LiveScreeningState*>(vm);
  const ScreeningMap& map = self->container().readNotifier(screeningSessionsProvider).state();
  const QString id = vm->sessionId().toLower();
  if (!map.contains(id)) return std::nullopt;
  return map.value(id);
}

QString whoKey(ScreeningSpeaker s) {
  switch (s) {
    case ScreeningSpeaker::caller:
      return QStringLiteral("who_caller");
    case ScreeningSpeaker::assistant:
      return QStringLiteral("who_assistant");
    // Any speaker other than the caller and the assistant is shown as the user.
    default:
      return QStringLiteral("who_you");
  }
}

}  // namespace

// A send() still waiting holds the same flag and stops on it before touching the destroyed page.
LiveScreeningState::~LiveScreeningState() { *shown_ = false; }

void LiveScreeningState::setSessionId(const QString& id) {
  if (id == id_) return;
  id_ = id;
  emit changed();
}

void LiveScreeningState::start() {
  if (started_) return;
  started_ = true;
  // Fires for changes to any session in the store, not just this one; the getters then pick out
  // their own.
  sub_ = container().listen(screeningSessionsProvider, [this](const ScreeningMap&) { emit changed(); });
  // Runs once per page: connecting_ never turns true again, so a later setSessionId() gets no new
  // waiting time.
  connectingTimer_ = container().read(core::timersProvider)->singleShot(kConnecting, [this] {
    connecting_ = false;
    emit changed();
  });
  // Fills the rows from a screening already in the store, without waiting for its next update.
  emit changed();
}

bool LiveScreeningState::validId() const { return isScreeningSessionId(id_); }
bool LiveScreeningState::known() const { return sessionOf(this).has_value(); }
// The order matters: known() comes before the timer flag, so a session arriving after the 8 s
// still turns "gone" into "live".
QString LiveScreeningState::body() const {
  if (!validId()) return QStringLiteral("notfound");
  if (known()) return QStringLiteral("live");
  return connecting_ ? QStringLiteral("connecting") : QStringLiteral("gone");
}
QString LiveScreeningState::who() const {
  const auto s = sessionOf(this);
  return s ? screeningWho(*s).value_or(QString()) : QString();
}
QString LiveScreeningState::company() const {
  const auto s = sessionOf(this);
  return s ? s->company.value_or(QString()) : QString();
}
QVariantList LiveScreeningState::badges() const {
  QVariantList out;
  if (const auto s = sessionOf(this))
    for (const auto& [key, tone] : screeningBadges(*s))
      out.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("tone"), tone}});
  return out;
}
// Empty in three cases: no session, no intent with a label, or an intent the label lookup doesn't
// know.
QString LiveScreeningState::intentKey() const {
  const auto s = sessionOf(this);
  return s ? recents::intentLabelKey(s->intent.value_or(QString())).value_or(QString()) : QString();
}
// A session missing from the store reads as ended here, whereas ended() returns false for it.
QString LiveScreeningState::statusKey() const {
  const auto s = sessionOf(this);
  return s ? screeningStatusText(*s).first : QStringLiteral("status_ended");
}
bool LiveScreeningState::progress() const {
  const auto s = sessionOf(this);
  return s && screeningStatusText(*s).second;
}
QString LiveScreeningState::summary() const {
  const auto s = sessionOf(this);
  return s ? s->summary.value_or(QString()) : QString();
}
bool LiveScreeningState::gap() const {
  const auto s = sessionOf(this);
  return s && s->gap;
}
LiveScreeningState::LiveScreeningState(QObject* parent)
    : ViewModel(parent),
      turns_([](const ScreeningTurnRow& r) { return r.turn; },
             {platform::listRole("turn", &ScreeningTurnRow::turn),
              platform::listRole("speaker", &ScreeningTurnRow::speaker),
              platform::listRole("whoKey", &ScreeningTurnRow::whoKey),
              platform::listRole("words", &ScreeningTurnRow::words),
              platform::listRole("partial", &ScreeningTurnRow::partial)}) {
  connect(this, &LiveScreeningState::changed, this, [this] {
    QList<ScreeningTurnRow> rows;
    // The row number is the list's size before the append, so turns count 0, 1, 2. Without a
    // session the list stays empty and clears the model.
    if (const auto s = sessionOf(this))
      for (const ScreeningTurn& t : s->turns)
        rows.append(
            {static_cast<int>(rows.size()), types::memberName(t.speaker), whoKey(t.speaker), t.text, t.partial});
    turns_.setItems(std::move(rows));
  });
}
int LiveScreeningState::turnCount() const {
  const auto s = sessionOf(this);
  return s ? int(s->turns.size()) : 0;
}
bool LiveScreeningState::asking() const {
  const auto s = sessionOf(this);
  return s && s->question.has_value();
}
QString LiveScreeningState::question() const {
  const auto s = sessionOf(this);
  return s && s->question ? s->question->text : QString();
}
QStringList LiveScreeningState::options() const {
  const auto s = sessionOf(this);
  return s && s->question ? s->question->options : QStringList();
}
bool LiveScreeningState::ended() const {
  const auto s = sessionOf(this);
  return s && s->ended();
}
QString LiveScreeningState::outcomeKey() const {
  const auto s = sessionOf(this);
  return s && s->ended() ? recents::screeningOutcomeKey(s->action.value_or(QString())) : QString();
}
// Needs a valid id but no session, so the link also works once the body is "gone".
QString LiveScreeningState::detailsRoute() const {
  return validId() ? recents::screenedCallRoute(id_.toLower()) : QString();
}
bool LiveScreeningState::canDecide() const {
  const auto s = sessionOf(this);
  // The ai:: is needed: inside the class the plain name finds the member, which hides the free
  // function.
  return s && ai::canDecide(*s);
}
bool LiveScreeningState::canSay() const {
  const auto s = sessionOf(this);
  return s && ai::canSay(*s);
}

// The command is taken by value so that the coroutine owns it after the caller has returned. A
// QCoro task starts running at the call, so busy_ is set before take() or its siblings return, and
// a second tap is refused.
QCoro::Task<void> LiveScreeningState::send(Command c) {
  if (!busy_.isEmpty() || !validId()) co_return;
  busy_ = c.label;
  emit changed();
  // Copied into the coroutine so the flag outlives the page.
  std::shared_ptr<bool> shown = shown_;
  ScreeningCommandFields fields;
  // Empty parts stay unset in the request: a take carries none of them, a "block" rejection only
  // how.
  if (!c.how.isEmpty()) fields.how = c.how;
  if (!c.extension.isEmpty()) fields.extension = c.extension;
  if (!c.questionId.isEmpty()) fields.questionId = c.questionId;
  if (!c.answerId.isEmpty()) fields.answerId = c.answerId;
  if (!c.mode.isEmpty()) fields.mode = c.mode;
  if (!c.text.isEmpty()) fields.text = c.text;
  QCoro::Task<ScreeningCommandOutcome> sending =
      container().readNotifier(screeningSessionsProvider).sendCommand(id_.toLower(), c.cmd, fields);
  const ScreeningCommandOutcome outcome = co_await std::move(sending);
  // Must come straight after the await, before any member is used.
  if (!*shown) co_return;
  // Cleared before the notice, so a handler of it finds the page ready for the next command.
  busy_.clear();
  emit changed();
  if (const std::optional<QString> key = screeningToastKey(c.cmd, outcome))
    emit notice(QStringLiteral("app.screening.") + *key);
}

void LiveScreeningState::take() {
  if (!decide()) return;
  platform::detach(send({QStringLiteral("take"), QStringLiteral("take")}), QStringLiteral("[assistant] take"));
}
void LiveScreeningState::reject(const QString& how) {
  // An unknown word is dropped here, since how is sent on as it stands.
  if (how != u"voicemail" && how != u"block" && how != u"polite") return;
  // The polite decline sits in the menu that exists while a decision can be made.
  if (how == u"polite" ? !canDecide() || !busy_.isEmpty() : !decide()) return;
  // The same word serves as busy label and as how, so the view can tell which of the three
  // rejections is running; the command itself is "reject".
  platform::detach(send({how, QStringLiteral("reject"), how}), QStringLiteral("[assistant] reject"));
}
void LiveScreeningState::forward(const QString& extension) {
  // Blank input sends nothing; " 204 " goes out as "204".
  if (!decide() || extension.trimmed().isEmpty()) return;
  Command c{QStringLiteral("forward"), QStringLiteral("forward")};
  c.extension = extension.trimmed();
  platform::detach(send(std::move(c)), QStringLiteral("[assistant] forward"));
}
void LiveScreeningState::answer(const QString& option) {
  const auto s = sessionOf(this);
  // The option must belong to the question now open, so a tap on options already replaced is
  // ignored. The id below comes from the same copy, which keeps question and answer together.
  if (!s || !s->question || !s->question->options.contains(option) || !busy_.isEmpty()) return;
  Command c{QStringLiteral("answer"), QStringLiteral("answer")};
  c.questionId = s->question->questionId;
  c.answerId = option;
  platform::detach(send(std::move(c)), QStringLiteral("[assistant] answer"));
}
void LiveScreeningState::sayReply(bool ask, bool natural, const QString& text) {
  const std::optional<std::pair<QString, QString>> said = screeningSay(natural, text);
  if (!said || !sayEnabled()) return;
  // ask changes just the busy label. What is sent is "say" in both cases, with the mode and text
  // that screeningSay() made from natural and the typed words.
  Command c{ask ? QStringLiteral("ask") : QStringLiteral("reply"), QStringLiteral("say")};
  c.mode = said->first;
  c.text = said->second;
  platform::detach(send(std::move(c)), QStringLiteral("[assistant] say"));
}

ForwardColleagueState::ForwardColleagueState(QObject* parent)
    : ViewModel(parent),
      matches_([](const ForwardColleagueRow& r) { return r.extension; },
               {platform::listRole("colleagueName", &ForwardColleagueRow::name),
                platform::listRole("extension", &ForwardColleagueRow::extension)}) {
  // Filters the full list anew on each change, so widening the query brings rows back.
  connect(this, &ForwardColleagueState::changed, this, [this] {
    QList<ScreeningColleague> all;
    for (const Entry& e : all_) all.append({e.name, e.extension});
    QList<ForwardColleagueRow> rows;
    for (const ScreeningColleague& c : matchingColleagues(all, query_)) rows.append({c.name, c.extension});
    // Two colleagues on one extension are one row: the forward goes to the extension.
    matches_.setItems(platform::firstOfEachKey(std::move(rows), &ForwardColleagueRow::extension));
  });
}

// Stops a load() that resumes after the picker has closed.
ForwardColleagueState::~ForwardColleagueState() { *alive_ = false; }

void ForwardColleagueState::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  emit changed();
}

void ForwardColleagueState::start() {
  if (started_) return;
  started_ = true;
  platform::detach(load(), QStringLiteral("[assistant] colleagues"));
}

QCoro::Task<void> ForwardColleagueState::load() {
  // Taken before the await, because afterwards the member may be gone.
  std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QList<recents::DialColleague>> reading = container().future(recents::dialerColleaguesProvider);
  const QList<recents::DialColleague> list = co_await std::move(reading);
  if (!*alive) co_return;
  all_.clear();
  for (const recents::DialColleague& c : list) all_.append({c.name, c.number});
  // Rebuilds with the query as it is now, so words typed during the load count.
  emit changed();
}

}  // namespace tarn::ai
