#pragma once
// The state of the new-conversation sheet: a direct conversation with one colleague, or a
// group room with a name, an optional photo, members, a description and its posting and
// joining rules. The
// colleague list is the directory's (loaded once, filtered in memory, without the signed-in
// user); the server is asked only whether the user may create groups and to create the room.
// The sheet closes with the new room's id (finished); the opener refreshes and navigates.
// Threading: event loop only.

#include "app/chat/hub/room_admin_api.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/room_admin_records.h"
#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

enum class PostChoice { everyone, admins };
enum class JoinChoice { invited, ask, company };

struct PersonPick {
  QString userId;
  QString name;
  QString extension;
  bool picked = false;
  bool operator==(const PersonPick&) const = default;
};

// A person picked for the group, in the order picked.
struct PickedPerson {
  QString userId;
  QString name;  // the user id while the directory does not name them
  bool operator==(const PickedPerson&) const = default;
};

// The body of the group's creation for these choices.
CreateRoomRequest groupRequest(const QString& name, const QString& description, const QStringList& memberIds,
                               PostChoice post, JoinChoice join);
// The people that match the query (trimmed, lower-cased; in the name or the extension).
QList<contacts::DirectoryEntry> filterPeople(const QList<contacts::DirectoryEntry>& people, const QString& query);
// The text key of a failed creation (the detail, when there is one, goes after it).
QString createErrorKey(const ChatError& error);

class NewConversationState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* people READ peopleObject CONSTANT)
  Q_PROPERTY(bool isGroup READ isGroup WRITE setGroup NOTIFY changed)
  Q_PROPERTY(int step READ step NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
  Q_PROPERTY(QString postChoice READ postChoice WRITE setPostChoice NOTIFY changed)
  Q_PROPERTY(QString joinChoice READ joinChoice WRITE setJoinChoice NOTIFY changed)
  // Roles userId, pickedName.
  Q_PROPERTY(QObject* picked READ pickedObject CONSTANT)
  Q_PROPERTY(int pickedCount READ pickedCount NOTIFY changed)
  Q_PROPERTY(bool peopleLoaded READ peopleLoaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(int peopleCount READ peopleCount NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool attempted READ attempted NOTIFY changed)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
  Q_PROPERTY(bool groupOffered READ groupOffered NOTIFY changed)
  Q_PROPERTY(bool advancedOpen READ advancedOpen NOTIFY changed)
  // The group's picked photo as an address an image shows ("" while none is picked).
  Q_PROPERTY(QString photo READ photo NOTIFY changed)

 public:
  explicit NewConversationState(QObject* parent = nullptr);
  ~NewConversationState() override;

  QObject* peopleObject() { return rows_.get(); }
  platform::KeyedListModel<PersonPick>& peopleRows() { return *rows_; }
  bool isGroup() const { return group_; }
  void setGroup(bool group);
  int step() const { return step_; }
  QString query() const { return query_; }
  void setQuery(const QString& q);
  QString name() const { return name_; }
  void setName(const QString& n);
  QString description() const { return description_; }
  void setDescription(const QString& d);
  QString postChoice() const {
    return post_ == PostChoice::admins ? QStringLiteral("admins") : QStringLiteral("everyone");
  }
  void setPostChoice(const QString& c);
  QString joinChoice() const;
  void setJoinChoice(const QString& c);
  QObject* pickedObject() { return pickedRows_.get(); }
  const platform::KeyedListModel<PickedPerson>& picked() const { return *pickedRows_; }
  int pickedCount() const { return pickedRows_->size(); }
  bool peopleLoaded() const { return loaded_; }
  bool loadFailed() const { return loadFailed_; }
  int peopleCount() const { return int(people_.size()); }
  bool busy() const { return busy_; }
  bool attempted() const { return attempted_; }
  bool valid() const;
  QString errorKey() const { return errorKey_; }
  QString errorDetail() const { return errorDetail_; }
  bool groupOffered() const { return canCreate_ != std::optional<bool>(false); }
  bool advancedOpen() const { return advancedOpen_; }
  QString photo() const;
  const QByteArray& photoBytes() const { return photo_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void togglePerson(const QString& userId);
  // Direct mode: picks only this person and starts.
  Q_INVOKABLE void pickAndStart(const QString& userId);
  Q_INVOKABLE void next();
  Q_INVOKABLE void back();
  Q_INVOKABLE void toggleAdvanced();
  Q_INVOKABLE void create();
  // The cropped photo of the group to be (the crop screen's JPEG); it goes up once the room
  // exists. Empty bytes change nothing.
  Q_INVOKABLE void setPhoto(const QByteArray& jpeg);

 signals:
  void changed();
  void finished(const QString& roomId);
  // A text key to show as a toast (the photo that did not go up; the room still opens).
  void toast(const QString& key);

 private:
  void rebuild();
  // The picked people from the ids and the directory, before the views hear of a change.
  void showPicked();
  QCoro::Task<void> run(CreateRoomRequest request);

  std::unique_ptr<platform::KeyedListModel<PersonPick>> rows_;
  bool started_ = false;
  bool group_ = false;
  int step_ = 0;
  QString query_;
  QString name_;
  QString description_;
  PostChoice post_ = PostChoice::everyone;
  JoinChoice join_ = JoinChoice::invited;
  QStringList picked_;
  std::unique_ptr<platform::KeyedListModel<PickedPerson>> pickedRows_;
  QList<contacts::DirectoryEntry> people_;
  bool loaded_ = false;
  bool loadFailed_ = false;
  bool busy_ = false;
  bool attempted_ = false;
  bool advancedOpen_ = false;
  QByteArray photo_;
  QString errorKey_;
  QString errorDetail_;
  std::optional<bool> canCreate_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
