/*
 * Turns one entry of the session map into properties for a page and passes the user's choices on
 * as commands. No session data is cached: the getters look it up again through sessionOf and fall
 * back to empty, false or ended values when the entry is missing. One changed signal serves the
 * properties, and start() ties it to the store. The commands all end in the send coroutine, which
 * keeps busy_ set while one is out.
 */
#include "app/ai/screening/live_screening_view_model.h"

#include "app/ai/public/screening_sessions.h"
#include "app/ai/screening/screening_fold.h"
#include "app/platform/async/detach.h"

namespace tarn::ai {
namespace {

// Returns a copy of the session, or none when the id is not a UUID or the map has no entry. The
// store keys its map by lower-case id, so an id in capitals must be lowered before the lookup.
std::optional<LiveScreeningSession> sessionOf(const LiveScreeningViewModel* vm) {
  if (!vm->validId()) return std::nullopt;
  auto* self = const_cast<LiveScreeningViewModel*>(vm);
  const ScreeningMap& map = self->container().readNotifier(screeningSessionsProvider).state();
  const QString id = vm->sessionId().toLower();
  if (!map.contains(id)) return std::nullopt;
  return map.value(id);
}

}  // namespace

// A send still waiting for its reply shares this flag and reads false once the page is gone,
// before it touches any member.
LiveScreeningViewModel::~LiveScreeningViewModel() { *shown_ = false; }

void LiveScreeningViewModel::setSessionId(const QString& id) {
  if (id == id_) return;
  id_ = id;
  emit changed();
}

// Later calls do nothing, so there is one subscription. It fires for a change to any session, and
// the closing signal makes QML read what the map already holds.
void LiveScreeningViewModel::start() {
  if (started_) return;
  started_ = true;
  sub_ = container().listen(screeningSessionsProvider, [this](const ScreeningMap&) { emit changed(); });
  emit changed();
}

bool LiveScreeningViewModel::validId() const { return isScreeningSessionId(id_); }
bool LiveScreeningViewModel::known() const { return sessionOf(this).has_value(); }
QString LiveScreeningViewModel::who() const {
  const auto s = sessionOf(this);
  return s ? screeningWho(*s).value_or(QString()) : QString();
}
QString LiveScreeningViewModel::statusKey() const {
  const auto s = sessionOf(this);
  return s ? screeningStatusText(*s).first : QStringLiteral("status_ended");
}
bool LiveScreeningViewModel::progress() const {
  const auto s = sessionOf(this);
  return s && screeningStatusText(*s).second;
}
QString LiveScreeningViewModel::summary() const {
  const auto s = sessionOf(this);
  return s ? s->summary.value_or(QString()) : QString();
}
bool LiveScreeningViewModel::gap() const {
  const auto s = sessionOf(this);
  return s && s->gap;
}
QVariantList LiveScreeningViewModel::turns() const {
  QVariantList out;
  if (const auto s = sessionOf(this))
    for (const ScreeningTurn& t : s->turns)
      out.append(QVariantMap{{QStringLiteral("speaker"), types::memberName(t.speaker)},
                             {QStringLiteral("text"), t.text},
                             {QStringLiteral("partial"), t.partial}});
  return out;
}
bool LiveScreeningViewModel::asking() const {
  const auto s = sessionOf(this);
  return s && s->question.has_value();
}
QString LiveScreeningViewModel::question() const {
  const auto s = sessionOf(this);
  return s && s->question ? s->question->text : QString();
}
QStringList LiveScreeningViewModel::options() const {
  const auto s = sessionOf(this);
  return s && s->question ? s->question->options : QStringList();
}
bool LiveScreeningViewModel::canDecide() const {
  const auto s = sessionOf(this);
  return s && ai::canDecide(*s);
}
bool LiveScreeningViewModel::canSay() const {
  const auto s = sessionOf(this);
  return s && ai::canSay(*s);
}

// The strings are taken by value because the coroutine still needs them after it suspends, when
// the caller's references may be gone.
QCoro::Task<void> LiveScreeningViewModel::send(QString label, QString cmd, QString how, QString questionId,
                                               QString answerId, QString text) {
  if (!busy_.isEmpty() || !validId()) co_return;
  busy_ = label;
  emit changed();
  std::shared_ptr<bool> shown = shown_;
  ScreeningCommandFields fields;
  if (!how.isEmpty()) fields.how = how;
  if (!questionId.isEmpty()) fields.questionId = questionId;
  if (!answerId.isEmpty()) fields.answerId = answerId;
  if (cmd == u"say") {
    fields.mode = QStringLiteral("natural");
    fields.text = text;
  }
  QCoro::Task<ScreeningCommandOutcome> sending =
      container().readNotifier(screeningSessionsProvider).sendCommand(id_.toLower(), cmd, fields);
  const ScreeningCommandOutcome outcome = co_await std::move(sending);
  // The object may have been destroyed during the wait, so only locals may be used until this test
  // has passed.
  if (!*shown) co_return;
  busy_.clear();
  emit changed();
  if (const std::optional<QString> key = screeningToastKey(cmd, outcome))
    emit notice(QStringLiteral("app.screening.") + *key);
}

void LiveScreeningViewModel::take() {
  platform::detach(send(QStringLiteral("take"), QStringLiteral("take"), {}, {}, {}, {}),
                   QStringLiteral("[assistant] take"));
}
void LiveScreeningViewModel::reject(const QString& how) {
  platform::detach(send(how, QStringLiteral("reject"), how, {}, {}, {}), QStringLiteral("[assistant] reject"));
}
void LiveScreeningViewModel::answer(const QString& option) {
  // The question id comes from the session as it stands now, so a choice made after the question
  // was withdrawn sends nothing.
  const auto s = sessionOf(this);
  if (!s || !s->question) return;
  platform::detach(send(option, QStringLiteral("answer"), {}, s->question->questionId, option, {}),
                   QStringLiteral("[assistant] answer"));
}
void LiveScreeningViewModel::say(const QString& text) {
  const QString trimmed = text.trimmed();
  // Counts code points, so an emoji stored as a surrogate pair is one: 300 of them pass, 301 are
  // dropped without a notice.
  if (trimmed.isEmpty() || trimmed.toUcs4().size() > 300) return;
  platform::detach(send(QStringLiteral("say"), QStringLiteral("say"), {}, {}, {}, trimmed),
                   QStringLiteral("[assistant] say"));
}

}  // namespace tarn::ai
