#pragma once
// The state of the new-conversation sheet: a direct conversation with one colleague, or a
// group room with a name, an optional photo, members, a description and its posting and
// joining rules. Its parts: the colleagues and who is picked (state.people, the directory's
// list without the signed-in user) and the group's details (state.details). The server is
// asked only whether the user may create groups and to create the room.
// The sheet closes with the new room's id (finished); the opener refreshes and navigates.
// Threading: event loop only.

#include "app/chat/hub/new_conversation_people.h"
#include "app/chat/hub/new_group_details.h"
#include "app/chat/hub/room_admin_api.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/room_admin_records.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

// The body of the group's creation for these choices.
CreateRoomRequest groupRequest(const QString& name, const QString& description, const QStringList& memberIds,
                               PostChoice post, JoinChoice join);
// The text key of a failed creation (the detail, when there is one, goes after it).
QString createErrorKey(const ChatError& error);

class NewConversationState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(tarn::chat::hub::NewConversationPeople* people READ people CONSTANT)
  Q_PROPERTY(tarn::chat::hub::NewGroupDetails* details READ details CONSTANT)
  Q_PROPERTY(bool isGroup READ isGroup WRITE setGroup NOTIFY changed)
  Q_PROPERTY(int step READ step NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool attempted READ attempted NOTIFY changed)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
  Q_PROPERTY(bool groupOffered READ groupOffered NOTIFY changed)

 public:
  explicit NewConversationState(QObject* parent = nullptr);
  ~NewConversationState() override;

  NewConversationPeople* people() const { return people_; }
  NewGroupDetails* details() const { return details_; }
  bool isGroup() const { return group_; }
  void setGroup(bool group);
  int step() const { return step_; }
  bool busy() const { return busy_; }
  bool attempted() const { return attempted_; }
  bool valid() const;
  QString errorKey() const { return errorKey_; }
  QString errorDetail() const { return errorDetail_; }
  bool groupOffered() const { return canCreate_ != std::optional<bool>(false); }

  Q_INVOKABLE void start();
  // Direct mode: picks only this person and starts.
  Q_INVOKABLE void pickAndStart(const QString& userId);
  Q_INVOKABLE void next();
  Q_INVOKABLE void back();
  Q_INVOKABLE void create();

 signals:
  void changed();
  void finished(const QString& roomId);
  // A text key to show as a toast (the photo that did not go up; the room still opens).
  void toast(const QString& key);

 private:
  QCoro::Task<void> run(CreateRoomRequest request);

  NewConversationPeople* people_ = nullptr;
  NewGroupDetails* details_ = nullptr;
  bool started_ = false;
  bool group_ = false;
  int step_ = 0;
  bool busy_ = false;
  bool attempted_ = false;
  QString errorKey_;
  QString errorDetail_;
  std::optional<bool> canCreate_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
