/*
 * Holds the poll form's state, checks it and posts it to the screen's room. Setters emit changed
 * only when a value really changes. Create runs the checks at once and stores a refusal on the
 * form; otherwise it starts a detached coroutine that marks the form busy, waits for the server
 * and ends with done or toast. The message actions are kept between tries, so a retry in the same
 * room goes through the same object.
 */
#include "app/chat/message/poll_composer.h"

#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/platform/async/detach.h"

#include <QtCore/QSet>

namespace tarn::chat {

// Collects all findings in one pass and picks the error afterwards, so the count rules win over
// length, and length over equality: eleven options with two equal ones report poll_err_ten.
// Lengths and comparisons use the trimmed text, so "Yes" and " yes " are equal.
PollOptionsCheck validatePollOptions(const QStringList& options) {
  PollOptionsCheck check;
  for (const QString& o : options)
    if (!o.trimmed().isEmpty()) check.options.append(o.trimmed());
  QSet<QString> seen;
  bool same = false;
  bool tooLong = false;
  for (const QString& o : check.options) {
    tooLong = tooLong || o.size() > 100;
    const QString folded = o.toLower();
    same = same || seen.contains(folded);
    seen.insert(folded);
  }
  if (check.options.size() < 2)
    check.errorKey = QStringLiteral("app.chat_collab.poll_err_two");
  else if (check.options.size() > 10)
    check.errorKey = QStringLiteral("app.chat_collab.poll_err_ten");
  else if (tooLong)
    check.errorKey = QStringLiteral("app.chat_collab.poll_err_long");
  else if (same)
    check.errorKey = QStringLiteral("app.chat_collab.poll_err_same");
  return check;
}

QString pollFormError(const QString& question, const QStringList& options) {
  if (question.trimmed().isEmpty()) return QStringLiteral("app.chat_collab.poll_err_question");
  return validatePollOptions(options).errorKey;
}

PollComposerState::PollComposerState(QObject* parent) : ViewModel(parent) {}

// Ends the lifetime so that a post still waiting for its answer finds its guard false and leaves
// the members alone.
PollComposerState::~PollComposerState() { lifetime_.end(); }

QObject* PollComposerState::screen() const { return screen_.data(); }

void PollComposerState::setScreen(QObject* screen) {
  auto* s = qobject_cast<ChatRoomScreen*>(screen);
  if (s == screen_) return;
  screen_ = s;
  actions_.reset();
  emit changed();
}

void PollComposerState::setQuestion(const QString& text) {
  if (text == question_) return;
  question_ = text;
  emit changed();
}

void PollComposerState::setMultiple(bool on) {
  if (on == multiple_) return;
  multiple_ = on;
  emit changed();
}

void PollComposerState::setAnonymous(bool on) {
  if (on == anonymous_) return;
  anonymous_ = on;
  emit changed();
}

// Clears only what the user entered and the last refusal. The screen, the kept actions and the
// busy flag stay as they are.
void PollComposerState::reset() {
  question_.clear();
  options_ = {QString(), QString()};
  multiple_ = false;
  anonymous_ = false;
  errorKey_.clear();
  emit changed();
}

void PollComposerState::setOption(int index, const QString& text) {
  if (index < 0 || index >= options_.size() || options_.at(index) == text) return;
  options_[index] = text;
  emit changed();
}

void PollComposerState::addOption() {
  if (!canAdd()) return;
  options_.append(QString());
  emit changed();
}

// Refuses at two options, so the form keeps the minimum number of fields that a valid poll needs.
void PollComposerState::removeOption(int index) {
  if (!canRemove() || index < 0 || index >= options_.size()) return;
  options_.removeAt(index);
  emit changed();
}

void PollComposerState::create() {
  if (busy_) return;
  // Assigned on every try, so an earlier refusal disappears once the form passes.
  errorKey_ = pollFormError(question_, options_);
  if (!errorKey_.isEmpty()) {
    emit changed();
    return;
  }
  platform::detach(post(question_.trimmed(), validatePollOptions(options_).options), QStringLiteral("chat poll"));
}

// Takes its texts by value because the coroutine outlives the call that started it, and the form
// may be edited while it waits.
QCoro::Task<void> PollComposerState::post(QString question, QStringList options) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screen_ ? screen_->room() : nullptr;
  if (!room) co_return;
  // Actions are bound to one room, so they are rebuilt when the screen now shows another one.
  if (!actions_ || roomId_ != room->roomId()) {
    actions_ = std::make_unique<MessageActions>(MessageActions::forRoom(container(), room));
    roomId_ = room->roomId();
  }
  // Set before the first co_await, so a second create returns early while this one is waiting.
  busy_ = true;
  emit changed();
  MessageActions::PollForm form;
  form.question = question;
  form.options = options;
  form.multiple = multiple_;
  form.anonymous = anonymous_;
  QCoro::Task<ActionNotice> creating = actions_->createPoll(form);
  const ActionNotice notice = co_await std::move(creating);
  // The form may have been destroyed during the wait, so no member may be touched before this
  // check.
  if (!alive) co_return;
  busy_ = false;
  emit changed();
  // The question and options are left in place on failure, and busy is already cleared, so the
  // user can try again.
  if (notice.error) {
    emit toast(notice.error->kind == ChatErrorKind::forbidden ? QStringLiteral("app.chat.err.forbidden")
                                                              : QStringLiteral("app.chat.err.generic"));
    co_return;
  }
  emit done();
}

}  // namespace tarn::chat
