/*
 * Turns the desk assistant provider's current call into values QML can bind to. The getters read
 * the provider afresh, so one changed signal refreshes them all, and the constructor's handler on
 * that same signal rebuilds the transcript rows. Provider updates arrive once start() has
 * subscribed. The open input, its text and its error flag live here and are reset when the call
 * changes, while actions on the call go back to the provider.
 */
#include "app/ai/screening/desk_assist_state.h"

#include "app/ai/public/desk_assist.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>

namespace tarn::ai {
namespace {

// The const getters need the cast to reach the container. The state comes back by reference, so
// read it at once and don't hold it over an update.
const DeskAssistState& stateOf(const DeskAssistToastState* vm) {
  auto* self = const_cast<DeskAssistToastState*>(vm);
  return self->container().readNotifier(deskAssistProvider).state();
}

// Null without a call, which callers must test. The pointer leads into the state's optional, so it
// must not be kept across an update or a co_await.
const DeskAssistCall* callOf(const DeskAssistToastState* vm) {
  const DeskAssistState& s = stateOf(vm);
  return s.call ? &*s.call : nullptr;
}

}  // namespace

DeskAssistToastState::DeskAssistToastState(QObject* parent)
    : ViewModel(parent),
      lines_([](const DeskAssistLineRow& r) { return r.key; },
             {platform::listRole("whoKey", &DeskAssistLineRow::whoKey),
              platform::listRole("lineText", &DeskAssistLineRow::words)}) {
  connect(this, &DeskAssistToastState::changed, this, [this] {
    QList<DeskAssistLineRow> rows;
    // With 8 turns the loop starts at 3 and takes 3 to 7; with 3 turns, 3 - 5 = -2 is raised to 0.
    // Adding turnsDropped keeps a key steady when the transcript loses its front: with 4 dropped,
    // index 3 gets the number 7.
    if (const DeskAssistCall* c = callOf(this))
      for (qsizetype i = std::max<qsizetype>(0, c->turns.size() - 5); i < c->turns.size(); ++i)
        rows.append({c->id + u':' + QString::number(c->turnsDropped + i), QStringLiteral("who_") + c->turns[i].who,
                     c->turns[i].text});
    lines_.setItems(std::move(rows));
  });
}

void DeskAssistToastState::start() {
  if (started_) return;
  started_ = true;
  sub_ = container().listen(deskAssistProvider, [this](const DeskAssistState* previous, const DeskAssistState& next) {
    // Another screening starts with a closed input.
    if (!next.call || (previous && previous->call && previous->call->id != next.call->id)) {
      // Also reached when the call goes away. An update of the same call leaves half-typed text
      // alone.
      input_ = QStringLiteral("none");
      text_.clear();
      error_ = false;
    }
    // Comes after the reset, so the view never reads the new call together with the old input.
    emit changed();
  });
}

bool DeskAssistToastState::shown() const { return callOf(this) != nullptr; }
bool DeskAssistToastState::ended() const { return callOf(this) && callOf(this)->ended; }

QString DeskAssistToastState::who() const {
  const DeskAssistCall* c = callOf(this);
  if (!c) return {};
  return !c->callerName.isEmpty() ? c->callerName : c->peer;
}

QString DeskAssistToastState::stateKey() const {
  const DeskAssistCall* c = callOf(this);
  return deskAssistStateKey(c ? c->state : QString());
}

bool DeskAssistToastState::urgent() const { return callOf(this) && callOf(this)->urgent; }
QString DeskAssistToastState::intent() const { return callOf(this) ? callOf(this)->intent : QString(); }
QString DeskAssistToastState::summary() const { return callOf(this) ? callOf(this)->summary : QString(); }

QString DeskAssistToastState::partial() const { return callOf(this) ? callOf(this)->partial : QString(); }
bool DeskAssistToastState::asking() const { return callOf(this) && callOf(this)->question.has_value(); }
// asking() has checked both the call and its question, so both dereferences hold.
QString DeskAssistToastState::question() const { return asking() ? callOf(this)->question->text : QString(); }
QStringList DeskAssistToastState::options() const { return asking() ? callOf(this)->question->options : QStringList(); }
QString DeskAssistToastState::outcomeKey() const {
  return callOf(this) && callOf(this)->ended ? incomingCallActionId(callOf(this)->action) : QString();
}
QString DeskAssistToastState::ackKey() const {
  return callOf(this) ? deskAssistAckKey(callOf(this)->ackReason).value_or(QString()) : QString();
}
// Like busy, this belongs to the provider's state and not to the call, so it doesn't depend on a
// call being shown.
bool DeskAssistToastState::failed() const { return stateOf(this).failed; }
bool DeskAssistToastState::busy() const { return stateOf(this).busy; }

void DeskAssistToastState::setText(const QString& text) {
  // Keeps a binding that writes the same text back from emitting again.
  if (text == text_) return;
  text_ = text;
  emit changed();
}

QStringList DeskAssistToastState::chips() const {
  if (input_ == u"ask")
    return {QStringLiteral("ask_about"), QStringLiteral("ask_number"), QStringLiteral("ask_urgent")};
  if (input_ == u"reply")
    return {QStringLiteral("reply_meeting"), QStringLiteral("reply_email"), QStringLiteral("reply_who")};
  return {};
}

// Tests the text as it is now: after a failed send the message goes as soon as the text becomes
// valid, although error_ stays set.
QString DeskAssistToastState::fieldError() const {
  if (!error_ || input_ == u"none") return {};
  if (input_ == u"forward") return isForwardTarget(text_) ? QString() : QStringLiteral("err_extension");
  return isSayableText(text_) ? QString() : QStringLiteral("err_say");
}

void DeskAssistToastState::take() {
  platform::detach(container().readNotifier(deskAssistProvider).take(), QStringLiteral("[assistant] desk take"));
}

void DeskAssistToastState::voicemail() {
  platform::detach(container().readNotifier(deskAssistProvider).reject(QStringLiteral("voicemail")),
                   QStringLiteral("[assistant] desk voicemail"));
}

void DeskAssistToastState::block() {
  platform::detach(container().readNotifier(deskAssistProvider).reject(QStringLiteral("block")),
                   QStringLiteral("[assistant] desk block"));
}

void DeskAssistToastState::answer(const QString& option) {
  platform::detach(container().readNotifier(deskAssistProvider).answer(option),
                   QStringLiteral("[assistant] desk answer"));
}

void DeskAssistToastState::toggleInput(const QString& mode) {
  error_ = false;
  text_.clear();
  // With "ask" open, "ask" closes it and "reply" switches straight over.
  input_ = input_ == mode ? QStringLiteral("none") : mode;
  emit changed();
}

void DeskAssistToastState::useChip(const QString& localisedText) { setText(localisedText); }

QCoro::Task<void> DeskAssistToastState::sendTypedTask() {
  // Set before sending so that fieldError() can report on this text at once; for valid text it
  // still returns an empty key.
  error_ = true;
  emit changed();
  DeskAssistController& c = container().readNotifier(deskAssistProvider);
  // The toast can be destroyed while the task is suspended; the QPointer then turns null.
  QPointer<DeskAssistToastState> self(this);
  const QString mode = input_;
  // Ask and reply share say(), and the flag tells them apart.
  QCoro::Task<bool> sending = mode == u"forward" ? c.forward(text_) : c.say(text_, mode == u"ask");
  const bool sent = co_await std::move(sending);
  // self is tested before any member is touched. A send that didn't go through leaves the input
  // open with its text, ready for another try.
  if (!self || !sent) co_return;
  input_ = QStringLiteral("none");
  text_.clear();
  emit changed();
}

void DeskAssistToastState::sendDeskAssistInput() {
  if (input_ == u"none") return;
  platform::detach(sendTypedTask(), QStringLiteral("[assistant] desk send"));
}

void DeskAssistToastState::dismiss() { container().readNotifier(deskAssistProvider).dismiss(); }

}  // namespace tarn::ai
