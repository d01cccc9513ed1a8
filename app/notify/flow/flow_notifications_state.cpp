/*
 * Turns the watched list of flow notifications into card rows and sends the user's two actions
 * back to the server. A sign-in change goes through follow(), which begins watching the list once
 * an account allows it; each list value lands in state_, and rebuild() derives the rows from
 * state_, busy_ and deviceOnly_. Since the rows are derived, code that changes one of these three
 * has to run rebuild() before the page shows it. markRead() and answer() check the card, run a
 * detached request and then invalidate the list provider, so the reloaded list has the last word.
 */
#include "app/notify/flow/flow_notifications_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/notify/public/flow_badge.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::notify {

namespace {

// Without shell services the key itself is returned, so a card still gets a visible text instead
// of an empty one.
QString shellText(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

// These names are the contract with the QML delegate: renaming one here breaks its binding there.
// The title goes out as "cardTitle", not "title".
std::vector<platform::ListRole<FlowCardRow>> cardRoles() {
  using R = FlowCardRow;
  return {
      {"notificationId", [](const R& r) { return QVariant(r.id); }},
      {"cardTitle", [](const R& r) { return QVariant(r.title); }},
      {"meta", [](const R& r) { return QVariant(r.meta); }},
      {"message", [](const R& r) { return QVariant(r.message); }},
      {"unread", [](const R& r) { return QVariant(r.unread); }},
      {"open", [](const R& r) { return QVariant(r.open); }},
      {"allowComment", [](const R& r) { return QVariant(r.allowComment); }},
      {"closes", [](const R& r) { return QVariant(r.closes); }},
      {"buttons", [](const R& r) { return QVariant(r.buttons); }},
      {"stateLine", [](const R& r) { return QVariant(r.stateLine); }},
      {"tappable", [](const R& r) { return QVariant(r.tappable); }},
      {"busy", [](const R& r) { return QVariant(r.busy); }},
  };
}

FlowCardRow cardOf(const FlowNotification& n, bool busy) {
  FlowCardRow row;
  row.id = n.id;
  row.title = n.title;
  row.meta = flowMetaLine(n, shellText);
  row.message = n.message;
  row.unread = n.unread();
  row.open = n.approval && n.approval->open();
  // Comment permission, closing line and buttons are filled only for an open approval; otherwise
  // they keep the empty defaults of FlowCardRow.
  if (row.open) {
    row.allowComment = n.approval->allowComment;
    row.closes =
        shellText(QStringLiteral("app.flownotify.closes"), {{QStringLiteral("when"), flowTime(n.approval->expiresAt)}});
    // The first button in the server's order is the primary one: for buttons A, B and C the flags
    // are true, false, false.
    bool first = true;
    for (const ApprovalButton& b : n.approval->buttons) {
      row.buttons.append(QVariantMap{
          {QStringLiteral("id"), b.id}, {QStringLiteral("label"), b.label}, {QStringLiteral("primary"), first}});
      first = false;
    }
  }
  row.stateLine = flowStateLine(n, shellText);
  // Matches the guard in markRead(): an unread card that carries an approval, even a closed one,
  // is not tappable.
  row.tappable = row.unread && !n.approval;
  row.busy = busy;
  return row;
}

}  // namespace

FlowNotificationsState::FlowNotificationsState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<FlowCardRow, QString>>([](const FlowCardRow& r) { return r.id; },
                                                                             cardRoles())) {}

FlowNotificationsState::~FlowNotificationsState() = default;

QAbstractItemModel* FlowNotificationsState::rows() const { return rows_.get(); }
int FlowNotificationsState::count() const { return rows_->size(); }

// The flag makes repeated calls harmless; a second run would add a second watch on the sign-in
// state.
void FlowNotificationsState::start() {
  if (started_) return;
  started_ = true;
  watch(auth::authStateProvider, [this](const auth::AuthState& a) { follow(auth::isProvisionedOnly(a)); });
}

void FlowNotificationsState::follow(bool deviceOnly) {
  deviceOnly_ = deviceOnly;
  // The list is watched at most once, and not before a sign-in that is more than device-only. If
  // the sign-in later becomes device-only, the watch stays, but failed() turns true and rebuild()
  // empties the rows.
  if (!deviceOnly_ && !listWatched_) {
    listWatched_ = true;
    watch(flowNotificationsListProvider, [this](const platform::AsyncValue<QList<FlowNotification>>& v) {
      state_ = v;
      rebuild();
    });
    // Opening the page brings the badge up to date as well.
    platform::detach(badgeCountFromServer(container()), QStringLiteral("[notify] flow notifications count"));
    return;
  }
  rebuild();
}

void FlowNotificationsState::rebuild() {
  QList<FlowCardRow> rows;
  QSet<QString> seen;
  // While failed() holds, the model is emptied even if state_ still has an older value. A reload
  // in progress does not count as failed, so a value kept during it stays on screen.
  if (!failed())
    for (const FlowNotification& n : state_.valueOr({})) {
      if (seen.contains(n.id)) continue;  // a repeated id shows once, where it first came
      seen.insert(n.id);
      rows.append(cardOf(n, busy_.contains(n.id)));
    }
  // The model is filled before changed() goes out, because count() reads the model and would
  // otherwise report the old number.
  rows_->setItems(rows);
  emit changed();
}

// The pointer is good only until state_ is next assigned, so callers use it at once and carry the
// id, not the pointer, into their requests.
const FlowNotification* FlowNotificationsState::find(const QString& id) const {
  if (!state_.hasValue()) return nullptr;
  for (const FlowNotification& n : state_.value())
    if (n.id == id) return &n;
  return nullptr;
}

// Works on a copy and assigns a whole new value; an id that is not in the list adds nothing. The
// rows are untouched until the caller runs rebuild().
void FlowNotificationsState::replaceCard(const FlowNotification& n) {
  if (!state_.hasValue()) return;
  QList<FlowNotification> list = state_.value();
  for (FlowNotification& kept : list)
    if (kept.id == n.id) kept = n;
  state_ = platform::AsyncValue<QList<FlowNotification>>::data(std::move(list));
}

void FlowNotificationsState::reload() {
  if (!deviceOnly_ && listWatched_) container().invalidate(flowNotificationsListProvider);
}

void FlowNotificationsState::afterChange() {
  container().invalidate(flowNotificationsListProvider);
  platform::detach(badgeCountFromServer(container()), QStringLiteral("[notify] flow notifications count"));
}

void FlowNotificationsState::markRead(const QString& id) {
  const FlowNotification* n = find(id);
  if (deviceOnly_ || !n || !n->unread() || n->approval) return;
  QPointer<FlowNotificationsState> self(this);
  // The lambda captures nothing and takes all it needs as parameters. Those are stored in the
  // coroutine's frame, while captures would vanish with the temporary lambda at the first
  // suspension. The QPointer turns null if the page is destroyed meanwhile.
  platform::detach(
      [](FlowNotificationsService service, QString id, QPointer<FlowNotificationsState> self) -> QCoro::Task<void> {
        QCoro::Task<bool> marking = platform::stepOrNote([&] { return service.markRead(id); }, "notify.flow",
                                                         "the card stays unread, without a message");
        if (!co_await std::move(marking)) co_return;  // the card stays unread, without a message
        if (self) self->afterChange();
      }(FlowNotificationsService(container().read(core::apiClientProvider)), id, self),
      QStringLiteral("[notify] mark a flow notification read"));
}

void FlowNotificationsState::answer(const QString& id, const QString& buttonId, const QString& comment) {
  const FlowNotification* n = find(id);
  if (deviceOnly_ || !n || !n->approval || !n->approval->open() || busy_.contains(id)) return;
  // Marked before the request starts, so a second tap on the same card ends at the guard above.
  // Other cards stay answerable, as busy_ holds ids.
  busy_.insert(id);
  rebuild();
  QPointer<FlowNotificationsState> self(this);
  platform::detach(
      [](FlowNotificationsService service, QString id, QString buttonId, QString comment,
         platform::ProviderContainer* c, QPointer<FlowNotificationsState> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<FlowNotification>> answering = platform::valueOr(
            [&]() -> QCoro::Task<std::optional<FlowNotification>> {
              QCoro::Task<FlowNotification> reply = service.answer(id, buttonId, comment);
              co_return co_await std::move(reply);
            },
            std::optional<FlowNotification>(), "notify.flow", "the card's answer was not sent");
        const std::optional<FlowNotification> answered = co_await std::move(answering);
        const bool sent = answered.has_value();
        // Done for a failed answer too, since the request may have reached the server although no
        // reply came back. The container is passed in separately so that this also happens when
        // the page is gone.
        c->invalidate(flowNotificationsListProvider);
        platform::detach(badgeCountFromServer(*c), QStringLiteral("[notify] flow notifications count"));
        if (!self) co_return;  // the page is gone: no toast
        // Released on success and on failure alike; after a failure the card's buttons can be used
        // again.
        self->busy_.remove(id);
        // The card takes the answered state from the reply at once: shown from the old list
        // until the reload came, its buttons would take a second answer.
        if (answered) self->replaceCard(*answered);
        self->rebuild();
        emit self->notice(sent ? QStringLiteral("app.flownotify.answer_sent")
                               : QStringLiteral("app.flownotify.answer_failed"));
      }(FlowNotificationsService(container().read(core::apiClientProvider)), id, buttonId, comment, &container(), self),
      QStringLiteral("[notify] answer a flow approval"));
}

}  // namespace tarn::notify
