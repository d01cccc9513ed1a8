/*
 * Makes a task from a message in two asynchronous halves with the user's input between them. The
 * first reads the providers, looks the message up, fills the fields and emits opened; the second
 * takes a copy of the fields, closes the dialog and posts. messageId_ links the two: it is set
 * when the dialog is filled, cleared on create, and empty means there is nothing to post. Both
 * coroutines take a guard before their first wait and check it before they touch the object again.
 */
#include "app/chat/room/parts/task_dialog.h"

#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::chat {

// The match is exact, case included: "jira" gives "app.chat_collab.task_jira", while "Jira" gives
// the key for other providers.
QString taskProviderLabelKey(const QString& provider) {
  if (provider == u"jira" || provider == u"helpdesk" || provider == u"crm")
    return QStringLiteral("app.chat_collab.task_") + provider;
  return QStringLiteral("app.chat_collab.task_other");
}

NewTaskInput newTaskInput(const QString& provider, const QString& title, const QString& contact) {
  NewTaskInput input{provider, title.trimmed(), std::nullopt};
  // For "crm" a blank contact is sent as an empty string, not as an absent one; for "helpdesk" the
  // contact stays absent even if text was typed before the provider was switched.
  if (provider == u"crm") input.contact = contact.trimmed();
  return input;
}

TaskDialogState::TaskDialogState(QObject* parent) : RoomScreenPart(Follow::whenSet, parent) {}

void TaskDialogState::setProvider(const QString& provider) {
  // Only a provider from the list last read is accepted, so until a dialog has been filled each
  // choice is refused.
  if (provider == provider_ || !providers_.contains(provider)) return;
  provider_ = provider;
  emit changed();
}

void TaskDialogState::setTitle(const QString& text) {
  // Returning on an equal text keeps a text field bound both ways from setting off another round
  // of changes.
  if (text == title_) return;
  title_ = text;
  emit changed();
}

void TaskDialogState::setContact(const QString& text) {
  if (text == contact_) return;
  contact_ = text;
  emit changed();
}

void TaskDialogState::begin(const QString& messageId) {
  // The coroutine runs at once up to its first wait, so loading_ is already true when this method
  // returns and a second tap does nothing.
  if (loading_ || !screen_ || !screen_->room()) return;
  platform::detach(open(messageId), QStringLiteral("chat task dialog"));
}

QCoro::Task<void> TaskDialogState::open(QString messageId) {
  platform::AliveGuard alive = lifetime_.guard();
  // The shared pointer keeps the room alive over the wait and ties the lookup below to the room in
  // which the dialog was asked for.
  const std::shared_ptr<ChatRoomState> room = screen_->room();
  const std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  loading_ = true;
  emit changed();
  QStringList providers;
  std::optional<QString> failure;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QList<QString>> reading = collab->taskProviders();
    providers = co_await std::move(reading);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  // A ChatError has a text key of its own; any other failure is logged and shown under the general
  // key.
  if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    failure = chatActionErrorKey(*e);
  } else if (!ran) {
    qWarning().noquote() << "[chat room] task providers not read:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    failure = QStringLiteral("app.chat_collab.err_task_unavailable");
  }
  // This check must come before the first use of a member after the wait, since the object may be
  // gone by now.
  if (!alive) co_return;
  loading_ = false;
  emit changed();
  if (failure || providers.isEmpty()) {
    emit toast(failure.value_or(QStringLiteral("app.chat_collab.err_task_unavailable")));
    co_return;
  }
  // The message is looked up only after the wait, because it may have been removed or deleted
  // meanwhile. In that case no dialog opens and no toast is shown.
  const ChatMessage* message = nullptr;
  if (!room->disposed())
    for (const ChatMessage& m : room->messages())
      if (m.id == messageId) message = &m;
  if (!message || message->isDeleted()) co_return;
  messageId_ = messageId;
  providers_ = providers;
  provider_ = providers.first();
  title_ = taskDefaultTitle(*message);
  contact_.clear();
  // The fields are announced before opened, so that the dialog appears already filled.
  emit changed();
  emit opened();
}

void TaskDialogState::create() {
  if (messageId_.isEmpty()) return;
  const NewTaskInput input = newTaskInput(provider_, title_, contact_);
  const QString id = messageId_;
  // Clearing the id makes a second tap on Create return at the top, so one dialog posts one task.
  // The values were copied first, as a later dialog may overwrite the members while the post is
  // still running.
  messageId_.clear();
  emit done();
  platform::detach(post(id, providers_, input), QStringLiteral("chat task"));
}

QCoro::Task<void> TaskDialogState::post(QString messageId, QStringList providers, NewTaskInput input) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!room || room->disposed()) co_return;
  // A copy is kept rather than a pointer, since the room's list may change while the task is being
  // created.
  std::optional<ChatMessage> message;
  for (const ChatMessage& m : room->messages())
    if (m.id == messageId) message = m;
  if (!message) co_return;
  MessageActions actions = MessageActions::forRoom(container(), room);
  MessageActions::TaskForm form;
  form.provider = input.provider;
  form.title = input.title;
  form.contactNumber = input.contact;
  // The dialog has already answered.
  auto answered = [form](QList<QString>, QString) -> QCoro::Task<std::optional<MessageActions::TaskForm>> {
    co_return form;
  };
  // The lambda is a coroutine that reads `form` from the lambda object, so it is held in a named
  // local that lasts until the task has been created.
  QCoro::Task<ActionNotice> creating = actions.createTask(*message, providers, answered);
  const ActionNotice notice = co_await std::move(creating);
  if (!alive) co_return;
  // An error goes before a toast key, and a notice with neither shows nothing.
  if (notice.error)
    emit toast(chatActionErrorKey(*notice.error));
  else if (notice.toastKey)
    emit toast(*notice.toastKey);
}

}  // namespace tarn::chat
