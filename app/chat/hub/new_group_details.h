#pragma once
// NewGroupDetails: the details of the group the new-conversation sheet creates (state.details in
// QML): its name, an optional photo and description, and its posting and joining rules (behind
// "advanced"). Its changes are the sheet's changes.
// Threading: event loop only.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat::hub {

class NewConversationState;

enum class PostChoice { everyone, admins };
enum class JoinChoice { invited, ask, company };

class NewGroupDetails : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
  Q_PROPERTY(QString postChoice READ postChoice WRITE setPostChoice NOTIFY changed)
  Q_PROPERTY(QString joinChoice READ joinChoice WRITE setJoinChoice NOTIFY changed)
  Q_PROPERTY(bool advancedOpen READ advancedOpen NOTIFY changed)
  // The group's picked photo as an address an image shows ("" while none is picked).
  Q_PROPERTY(QString photo READ photo NOTIFY changed)

 public:
  explicit NewGroupDetails(NewConversationState& sheet);

  QString name() const { return name_; }
  void setName(const QString& n);
  QString description() const { return description_; }
  void setDescription(const QString& d);
  PostChoice post() const { return post_; }
  QString postChoice() const {
    return post_ == PostChoice::admins ? QStringLiteral("admins") : QStringLiteral("everyone");
  }
  void setPostChoice(const QString& c);
  JoinChoice join() const { return join_; }
  QString joinChoice() const;
  void setJoinChoice(const QString& c);
  bool advancedOpen() const { return advancedOpen_; }
  QString photo() const;
  const QByteArray& photoBytes() const { return photo_; }

  Q_INVOKABLE void toggleAdvanced();
  // The cropped photo of the group to be (the crop screen's JPEG); it goes up once the room
  // exists. Empty bytes change nothing.
  Q_INVOKABLE void setPhoto(const QByteArray& jpeg);

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  NewConversationState& sheet_;
  QString name_;
  QString description_;
  PostChoice post_ = PostChoice::everyone;
  JoinChoice join_ = JoinChoice::invited;
  bool advancedOpen_ = false;
  QByteArray photo_;
};

}  // namespace tarn::chat::hub
