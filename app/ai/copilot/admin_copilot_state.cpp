/*
 * Runs a chat whose answers can propose change sets, and carries out the user's decision on them.
 * A question goes from ask to the detached coroutine asking, which appends the answer or sets the
 * error key. A decision goes through act to acting, which hands the controller a gate made of
 * confirm and stepUp for apply and undo, while discard skips the gate. The coroutines share busy_
 * and confirming_ with the entry points, which refuse new work while either is set. Each coroutine
 * holds its own copy of alive_ and checks it after waiting, before it touches a member.
 */
#include "app/ai/copilot/admin_copilot_state.h"

#include "app/ai/copilot/copilot_chat.h"
#include "app/ai/public/copilot_controller.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/http/api_failure.h"
#include "app/core/http/console_errors.h"
#include "app/platform/async/detach.h"

#include <QCoro/QCoroSignal>

namespace tarn::ai {

namespace {

QString key(const char* name) { return QStringLiteral("app.admin_copilot.") + QLatin1String(name); }

QVariantMap stepCard(const ChangeSetStepView& step) {
  QVariantList changes;
  // An absent value and an empty text both show as "", so beforeEmpty and afterEmpty tell them
  // apart: they are true only for an absent value. Field "name" of step 2 gets the key
  // "copilot-change-2-name".
  for (const FieldChangeView& c : step.changes)
    changes.append(QVariantMap{{"key", QStringLiteral("copilot-change-%1-%2").arg(step.index).arg(c.field)},
                               {"field", c.field},
                               {"before", c.before.value_or(QString())},
                               {"after", c.after.value_or(QString())},
                               {"beforeEmpty", !c.before.has_value()},
                               {"afterEmpty", !c.after.has_value()}});
  // A step without a result keeps all three empty. The undo detail is read only for a step that
  // succeeded.
  QString resultKey;
  QVariantMap resultArgs;
  QString undoFailure;
  if (const std::optional<StepResultView>& r = step.result) {
    if (r->ok) {
      resultKey = r->undone ? key("result_undone") : key("result_ok");
      undoFailure = r->undoDetail.value_or(QString());
    } else {
      resultKey = key("result_failed");
      // Without a detail the status stands in, so 403 reads "HTTP 403".
      resultArgs.insert(QStringLiteral("detail"), r->detail.value_or(QStringLiteral("HTTP %1").arg(r->status)));
    }
  }
  return {{"index", step.index},
          {"summary", step.summary},
          {"methodPath", step.method + u' ' + step.path},
          {"undoKey", key("undo_") + step.undo},
          {"changes", changes},
          {"resultKey", resultKey},
          {"resultArgs", resultArgs},
          {"undoFailure", undoFailure}};
}

}  // namespace

QVariantMap changeSetCard(const ChangeSetView& changeSet) {
  QVariantList steps;
  for (const ChangeSetStepView& s : changeSet.steps) steps.append(stepCard(s));
  return {{"id", changeSet.id},
          {"status", changeSet.status},
          {"statusKey", key("status_") + changeSet.status},
          {"undoable", changeSet.undoable},
          {"canApply", changeSet.status == QStringLiteral("proposed")},
          {"steps", steps}};
}

AdminCopilotScreenState::AdminCopilotScreenState(QObject* parent) : ViewModel(parent) {}

// The flag must fall before the signal: a confirm resumed by the answer then sees it and leaves
// without touching members.
AdminCopilotScreenState::~AdminCopilotScreenState() {
  *alive_ = false;
  emit confirmAnswered(false);  // a question still open ends as no
}

int AdminCopilotScreenState::inputLimit() const { return kCopilotInputLimit; }

void AdminCopilotScreenState::setScreen(QObject* stepUp, QObject* page) {
  // An object of another type casts to null, and stepUp then answers false.
  stepUp_ = qobject_cast<auth::StepUpPrompter*>(stepUp);
  page_ = page;
}

// With no page set, the tab counts as shown. The property is read anew on each call, so a tab
// hidden during a wait is noticed by the next check.
bool AdminCopilotScreenState::shown() const { return *alive_ && (!page_ || page_->property("visible").toBool()); }

bool AdminCopilotScreenState::ask(const QString& text) {
  // Trimming first keeps surrounding blanks from using up the limit.
  const QString question = text.trimmed().left(kCopilotInputLimit);
  if (question.isEmpty() || busy_ || confirming_) return false;
  // Copied before the append, so the history holds only the earlier turns and the new question
  // travels separately.
  const QList<CopilotTurn> history = turns_.turns();
  turns_.append(CopilotTurn{true, question, std::nullopt});
  busy_ = true;
  errorKey_.clear();
  emit changed();
  emit scrollToEnd();
  platform::detach(asking(question, history), QStringLiteral("[copilot] admin ask"));
  return true;
}

// Both parameters are taken by value because the coroutine outlives the references ask was given.
QCoro::Task<void> AdminCopilotScreenState::asking(QString question, QList<CopilotTurn> history) {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<CopilotReply> sending =
      askCopilotOnce(container(), question, history,
                     {key("ai_off"), key("error"), [](const core::ApiError& e) { return core::consoleErrorKey(e); }});
  const CopilotReply reply = co_await std::move(sending);
  if (!*alive) co_return;  // the tab closed meanwhile
  // After a failure the question stays in the list without an answer, and errorKey_ tells why.
  if (reply.answer) turns_.append(CopilotTurn{false, reply.answer->answer, reply.answer});
  errorKey_ = reply.failureKey;
  busy_ = false;
  emit changed();
  emit scrollToEnd();
}

std::optional<ChangeSetView> AdminCopilotScreenState::findChangeSet(const QString& id) const {
  const QList<CopilotTurn>& turns = turns_.turns();
  // Searches from the newest turn back.
  for (auto it = turns.rbegin(); it != turns.rend(); ++it)
    if (it->answer && it->answer->changeSet && it->answer->changeSet->id == id) return it->answer->changeSet;
  return std::nullopt;
}

void AdminCopilotScreenState::apply(const QString& changeSetId) { act(changeSetId, Action::apply); }
void AdminCopilotScreenState::discard(const QString& changeSetId) { act(changeSetId, Action::discard); }
void AdminCopilotScreenState::undo(const QString& changeSetId) { act(changeSetId, Action::undo); }

void AdminCopilotScreenState::act(const QString& id, Action action) {
  if (busy_ || confirming_) return;
  const std::optional<ChangeSetView> changeSet = findChangeSet(id);
  // An id that no turn carries is ignored silently.
  if (!changeSet) return;
  platform::detach(acting(*changeSet, action), QStringLiteral("[copilot] change set"));
}

QCoro::Task<bool> AdminCopilotScreenState::confirm(ChangeSetView changeSet, bool applying) {
  const std::shared_ptr<bool> alive = alive_;
  if (!shown()) co_return false;
  confirmTitle_ = applying ? key("apply_title") : key("undo_title");
  confirmMessage_ = applying ? key("apply_body") : key("undo_body");
  confirmLabel_ = applying ? key("apply") : key("undo");
  confirmArgs_ = {{"count", int(changeSet.steps.size())}};
  confirmSteps_ = changeSetStepLines(changeSet);
  // Set before the signal, so a view that reacts to it finds the texts ready. While it is true,
  // ask and act refuse and answerConfirm passes answers on.
  confirming_ = true;
  emit changed();
  QCoro::Task<bool> answered = qCoro(this, &AdminCopilotScreenState::confirmAnswered);
  const bool yes = co_await std::move(answered);
  if (!*alive) co_return false;
  confirming_ = false;
  emit changed();
  // A yes counts only if the tab is still shown when it arrives.
  co_return yes&& shown();
}

QCoro::Task<bool> AdminCopilotScreenState::stepUp() {
  const std::shared_ptr<bool> alive = alive_;
  // The prompter is held weakly, since this class doesn't own it.
  QPointer<auth::StepUpPrompter> prompter = stepUp_;
  if (!prompter || !shown()) co_return false;
  QPointer<AdminCopilotScreenState> self(this);
  // Forced: these change the server's configuration, so a step-up still valid is the least.
  QCoro::Task<bool> stepping = prompter->ensure([self] { return self && self->shown(); }, true);
  const bool passed = co_await std::move(stepping);
  if (!*alive || !passed || !shown()) co_return false;
  // Set only after the step-up has passed, so a refusal leaves busy_ untouched. acting clears it
  // once the reply is in.
  busy_ = true;  // the call goes out now
  emit changed();
  co_return true;
}

void AdminCopilotScreenState::answerConfirm(bool confirmed) {
  // An answer with no question open is dropped.
  if (confirming_) emit confirmAnswered(confirmed);
}

QCoro::Task<void> AdminCopilotScreenState::acting(ChangeSetView changeSet, Action action) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<CopilotController> controller = container().read(copilotControllerProvider);
  if (!controller) {
    emit toast(key("error"), {});
    co_return;
  }
  QPointer<AdminCopilotScreenState> self(this);
  // A coroutine lambda reads its captures from the closure, not from its own frame, so the gate
  // has to outlive the tasks it starts. The weak self makes a step answer false once the screen is
  // gone.
  ChangeSetGate gate{[self](ChangeSetView cs, ChangeSetAction a) -> QCoro::Task<bool> {
                       if (!self) co_return false;
                       QCoro::Task<bool> asking = self->confirm(std::move(cs), a == ChangeSetAction::apply);
                       co_return co_await std::move(asking);
                     },
                     [self]() -> QCoro::Task<bool> {
                       if (!self) co_return false;
                       QCoro::Task<bool> stepping = self->stepUp();
                       co_return co_await std::move(stepping);
                     }};
  std::optional<ChangeSetView> result;
  QString failure;
  const char* success = action == Action::apply ? "applied" : action == Action::undo ? "undone" : "discarded";
  try {
    if (action == Action::discard) {
      // Discard doesn't pass through stepUp, so it raises the flag itself.
      busy_ = true;
      emit changed();
      QCoro::Task<ChangeSetView> discarding = controller->discardChangeSet(changeSet.id);
      result = co_await std::move(discarding);
    } else {
      QCoro::Task<std::optional<ChangeSetView>> gated = action == Action::apply
                                                            ? controller->applyChangeSet(changeSet, gate)
                                                            : controller->undoChangeSet(changeSet, gate);
      result = co_await std::move(gated);
      if (!result) co_return;  // not confirmed or no step-up: nothing was sent, nothing to say
    }
  } catch (...) {
    // The exception becomes a text key here and is reported below, after the alive check. No
    // member may be touched before that check.
    failure = core::consoleErrorKey(core::toApiError(std::current_exception()));
  }
  if (!*alive) co_return;
  busy_ = false;
  emit changed();
  if (!failure.isEmpty()) {
    emit toast(failure, {});
    co_return;
  }
  // The list is updated before the success toast, so the card already shows the new status when
  // the message appears.
  turns_.replaceChangeSet(*result);
  emit toast(key(success), {});
}

}  // namespace tarn::ai
