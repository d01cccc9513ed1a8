/*
 * Runs the actions on a team conversation and tells the view which of them to offer. Take, archive
 * and route wrap their repository call in a lambda for runAction, which hands the returned
 * conversation to the screen. They and the delivery call refuse to start while the screen is busy,
 * and put beginWork and endWork around their wait. The Jira issue runs beside them: it ignores the
 * busy state and reports by toast alone.
 */
#include "app/inbox/team/inbox_actions_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"
#include "app/recents/public/jira_issues.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

namespace tarn::inbox {

// No QObject parent is passed; the screen is held by reference and must outlive this object.
InboxActionsState::InboxActionsState(InboxConversationScreenState& screen) : screen_(screen) {
  connect(&screen, &InboxConversationScreenState::changed, this, &InboxActionsState::changed);
}

// Nothing is emitted here; the result tells the caller whether there is a change to announce.
bool InboxActionsState::setJiraAvailable(bool available) {
  if (available == jiraAvailable_) return false;
  jiraAvailable_ = available;
  return true;
}

QString InboxActionsState::deliveryKey() const {
  // Empty until a delivery call has been answered, and again while the next one runs.
  if (!deliveryCall_) return {};
  return deliveryCall_->masked ? QStringLiteral("app.inbox_delivery.calling_masked")
                               : QStringLiteral("app.inbox_delivery.calling");
}

bool InboxActionsState::showTake() const {
  const QString s = screen_.header()->status();
  return screen_.hasConversation() && s != u"archived" && s != u"assigned";
}

QVariantList InboxActionsState::menuEntries() const {
  QVariantList out;
  if (!screen_.hasConversation()) return out;
  // Entries appear in the order they are added, each a map of an action id and a text key. An idle
  // delivery conversation with Jira gives archive, assign, transfer, delivery-call, jira; a busy
  // one gives only jira.
  auto entry = [&](const char* id, const char* key) {
    out.append(QVariantMap{{QStringLiteral("id"), QLatin1String(id)}, {QStringLiteral("key"), QLatin1String(key)}});
  };
  if (!screen_.header()->archived() && !screen_.busy()) {
    entry("archive", "app.inbox.archive");
    entry("assign", "app.inbox.assign");
    entry("transfer", "app.inbox.transfer");
    if (screen_.header()->channelKind() == u"delivery") entry("delivery-call", "app.inbox_delivery.call");
  }
  // An archived conversation, or one busy with an action, still gets its Jira issue.
  if (jiraAvailable_) entry("jira", "app.jira_issue.create");
  return out;
}

// The function is taken by value, so it and its captured repository and id live in the coroutine's
// frame until the call has ended.
QCoro::Task<void> InboxActionsState::runAction(std::function<QCoro::Task<InboxConversation>()> call, QString toastKey) {
  const platform::AliveGuard alive = screen_.shown().guard();
  screen_.beginWork();
  try {
    // The call is made inside the try, so that an exception thrown before the first wait reaches
    // endWork as well.
    QCoro::Task<InboxConversation> calling = call();
    const InboxConversation c = co_await std::move(calling);
    if (!alive) co_return;
    screen_.conversationChanged(c);
    screen_.endWork(std::nullopt);
    if (!toastKey.isEmpty()) emit screen_.toast(toastKey);
  } catch (...) {
    // With the screen gone there is nobody to show the problem to, and endWork must not be called
    // on it.
    if (!alive) co_return;
    screen_.endWork(problemOf(std::current_exception()));
  }
}

void InboxActionsState::take() {
  if (screen_.busy() || !screen_.shown().started()) return;
  auto repo = screen_.repository();
  // The id is captured by value, which ties the action to the conversation shown at the tap. The
  // empty toast key means that success shows no toast.
  platform::detach(runAction([repo, id = screen_.conversationId()] { return repo->take(id); }, {}),
                   QStringLiteral("[inbox] take"));
}

void InboxActionsState::archive() {
  if (screen_.busy() || !screen_.shown().started()) return;
  auto repo = screen_.repository();
  platform::detach(runAction([repo, id = screen_.conversationId()] { return repo->archive(id); }, {}),
                   QStringLiteral("[inbox] archive"));
}

void InboxActionsState::route(bool assign, const QString& kind, const QString& targetId) {
  // An empty target, as from a sheet closed without a choice, starts nothing.
  if (screen_.busy() || !screen_.shown().started() || targetId.isEmpty()) return;
  auto repo = screen_.repository();
  // Only a transfer uses the kind; an assignment passes the target id alone.
  if (assign)
    platform::detach(runAction([repo, id = screen_.conversationId(), targetId] { return repo->assign(id, targetId); },
                               QStringLiteral("app.inbox.assigned")),
                     QStringLiteral("[inbox] assign"));
  else
    platform::detach(runAction([repo, id = screen_.conversationId(),
                                r = InboxRoute{kind, targetId}] { return repo->transfer(id, r); },
                               QStringLiteral("app.inbox.transferred")),
                     QStringLiteral("[inbox] transfer"));
}

void InboxActionsState::callDelivery() {
  if (screen_.busy() || !screen_.shown().started()) return;
  platform::detach(runDelivery(), QStringLiteral("[inbox] delivery call"));
}

QCoro::Task<void> InboxActionsState::runDelivery() {
  const platform::AliveGuard alive = screen_.shown().guard();
  // The previous result goes before the new call starts, so an old pin is not shown during the
  // call or after a failure.
  deliveryCall_.reset();
  screen_.beginWork();
  std::optional<InboxProblem> problem;
  try {
    QCoro::Task<DeliveryCallResult> calling = screen_.repository()->deliveryCall(screen_.conversationId());
    const DeliveryCallResult r = co_await std::move(calling);
    if (!alive) co_return;
    // The result is stored before endWork, so the pin is in place when the work is reported as
    // ended.
    deliveryCall_ = r;
  } catch (...) {
    if (!alive) co_return;
    problem = problemOf(std::current_exception());
  }
  screen_.endWork(problem);
}

void InboxActionsState::createJiraIssue() {
  if (!screen_.shown().started() || !jiraAvailable_ || screen_.conversationId().isEmpty()) return;
  QPointer<InboxConversationScreenState> self(&screen_);
  // The lambda captures nothing and takes its data as parameters, since parameters are copied into
  // the coroutine's frame. Captures would live in the temporary lambda object, which is destroyed
  // at the end of this statement while the coroutine may still be waiting.
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, QPointer<InboxConversationScreenState> self,
         platform::AliveGuard alive) -> QCoro::Task<void> {
        QCoro::Task<recents::JiraIssueResult> creating =
            api->group<recents::JiraIssuesApi>().create(QStringLiteral("chat"), id);
        const recents::JiraIssueResult result = co_await std::move(creating);
        // The pointer turns null when the screen is deleted; the guard is checked as well before
        // the toast.
        if (self && alive)
          emit self->toastWith(recents::jiraIssueTextKey(result),
                               QVariantMap{{QStringLiteral("key"), result.issueKey}});
      }(screen_.container().read(core::apiClientProvider), screen_.conversationId(), self, screen_.shown().guard()),
      QStringLiteral("[inbox] jira issue"));
}

}  // namespace tarn::inbox
