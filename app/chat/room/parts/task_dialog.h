#pragma once
// A task made from a message. `begin` reads the providers from the server (none: the toast
// "app.chat_collab.err_task_unavailable" and no dialog) and opens the dialog with the first
// provider picked and the title proposed from the message; a contact is asked for only while
// "crm" is picked and is sent only then. Create closes the dialog at once, posts the task and
// appends it to the message; the outcome is a `toast`. Cancel sends nothing.
// Threading: event loop only.

#include "app/chat/public/room_screen_part.h"
#include "app/platform/async/alive.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

// "app.chat_collab.task_" + provider for the known ones, else the outside provider's key.
QString taskProviderLabelKey(const QString& provider);

// What the dialog returns: the title trimmed (empty is allowed), the contact trimmed and only
// for "crm".
struct NewTaskInput {
  QString provider;
  QString title;
  std::optional<QString> contact;
  bool operator==(const NewTaskInput&) const = default;
};
NewTaskInput newTaskInput(const QString& provider, const QString& title, const QString& contact);

class TaskDialogState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(QStringList providers READ providers NOTIFY changed)
  Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY changed)
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
  Q_PROPERTY(QString contact READ contact WRITE setContact NOTIFY changed)
  Q_PROPERTY(bool asksContact READ asksContact NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)

 public:
  explicit TaskDialogState(QObject* parent = nullptr);

  QStringList providers() const { return providers_; }
  QString provider() const { return provider_; }
  void setProvider(const QString& provider);
  QString title() const { return title_; }
  void setTitle(const QString& text);
  QString contact() const { return contact_; }
  void setContact(const QString& text);
  bool asksContact() const { return provider_ == u"crm"; }
  bool loading() const { return loading_; }

  Q_INVOKABLE void begin(const QString& messageId);
  Q_INVOKABLE void create();
  Q_INVOKABLE QString labelKey(const QString& provider) const { return taskProviderLabelKey(provider); }

 signals:
  void opened();
  void done();
  void toast(const QString& key);

 private:
  QCoro::Task<void> open(QString messageId);
  QCoro::Task<void> post(QString messageId, QStringList providers, NewTaskInput input);

  QString messageId_;
  QStringList providers_;
  QString provider_;
  QString title_;
  QString contact_;
  bool loading_ = false;
};

}  // namespace tarn::chat
