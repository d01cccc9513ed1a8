/*
 * Turns the async value of the agent messages provider into list rows and keeps them in step with
 * the sign-in. start() watches the auth state, follow() begins to watch the list at the first full
 * sign-in, and rebuild() refills the model and emits changed() after either of them moves. retry()
 * and markRead() do not edit rows themselves: they invalidate the provider, and the new value
 * comes back through the watch.
 */
#include "app/ai/assistant/agent_messages_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>

namespace tarn::ai {

using recents::agentMessageRowView;
using recents::agentMessagesProvider;
using recents::AiApi;
using recents::refreshAgentMessagesUnread;

namespace {

// Falls back to the key itself while there are no shell services, so a row still gets some text.
QString shellText(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

std::vector<platform::ListRole<AgentMessageRow>> messageRoles() {
  using R = AgentMessageRow;
  return {
      {"messageId", [](const R& r) { return QVariant(r.id); }},
      {"messageTitle", [](const R& r) { return QVariant(r.view.title); }},
      {"messageDetail", [](const R& r) { return QVariant(r.view.subtitle); }},
      {"unread", [](const R& r) { return QVariant(r.view.unread); }},
  };
}

}  // namespace

AgentMessagesState::AgentMessagesState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<AgentMessageRow, QString>>(
          [](const AgentMessageRow& r) { return r.id; }, messageRoles())) {}

AgentMessagesState::~AgentMessagesState() = default;

QAbstractItemModel* AgentMessagesState::rows() const { return rows_.get(); }
int AgentMessagesState::count() const { return rows_->size(); }

void AgentMessagesState::start() {
  if (started_) return;
  started_ = true;
  watch(auth::authStateProvider, [this](const auth::AuthState& a) { follow(auth::isProvisionedOnly(a)); });
}

// Dropping back to a device-only sign-in keeps the list watch: failed() turns true and rebuild()
// empties the rows. A later full sign-in refills them from state_ without a second watch.
void AgentMessagesState::follow(bool deviceOnly) {
  deviceOnly_ = deviceOnly;
  // The list is asked for once the sign-in is a full one.
  if (!deviceOnly_ && !listWatched_) {
    listWatched_ = true;
    watch(agentMessagesProvider, [this](const platform::AsyncValue<QList<AgentMessage>>& v) {
      state_ = v;
      rebuild();
    });
    return;
  }
  rebuild();
}

void AgentMessagesState::rebuild() {
  QList<AgentMessageRow> rows;
  QSet<QString> seen;
  // Messages that state_ may still hold after an error are hidden; during a reload failed() is
  // false for a full sign-in, so held messages stay visible.
  if (!failed())
    for (const AgentMessage& m : state_.valueOr({})) {
      if (seen.contains(m.id)) continue;  // a repeated id shows once, where it first came
      seen.insert(m.id);
      rows.append(AgentMessageRow{m.id, agentMessageRowView(m, shellText)});
    }
  rows_->setItems(rows);
  emit changed();
}

void AgentMessagesState::retry() {
  if (canRetry()) container().invalidate(agentMessagesProvider);
}

void AgentMessagesState::markRead(const QString& id) {
  bool unread = false;
  for (int i = 0; i < rows_->size(); ++i)
    if (rows_->at(i).id == id) unread = rows_->at(i).view.unread;
  if (!unread) return;
  // The page may be gone when the reply arrives; the QPointer is then null and no notice is
  // emitted.
  QPointer<AgentMessagesState> self(this);
  // The lambda captures nothing and takes what it needs as parameters, because parameters live in
  // the coroutine frame across suspensions, while captures live only as long as the lambda object.
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, platform::ProviderContainer* c,
         QPointer<AgentMessagesState> self) -> QCoro::Task<void> {
        auto attempt = platform::valueOr(
            [&]() -> QCoro::Task<bool> {
              QCoro::Task<void> marking = api->group<AiApi>().markRead(id);
              co_await std::move(marking);
              co_return true;
            },
            false, "ai.assistant", "the message stays unread on the server");
        const bool marked = co_await std::move(attempt);
        if (!marked) {
          if (self) emit self->notice(QStringLiteral("app.agentmsg.mark_failed"));
          co_return;
        }
        c->invalidate(agentMessagesProvider);
        QCoro::Task<void> counting = refreshAgentMessagesUnread(*c);
        co_await std::move(counting);
      }(container().read(core::apiClientProvider), id, &container(), self),
      QStringLiteral("[assistant] mark an agent message read"));
}

}  // namespace tarn::ai
