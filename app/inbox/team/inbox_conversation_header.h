#pragma once
// The header of a team-inbox conversation (its screen's `header`): its title, channel,
// department and status as the conversation shows them now (the list's copy first, else the
// screen's own), and whether the visitor of a live chat is typing. The department's name and
// the typing come from the screen's side loads. Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::inbox {

class InboxConversationScreenState;

class InboxConversationHeader : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of InboxConversationScreenState")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString channelKind READ channelKind NOTIFY changed)
  Q_PROPERTY(QString channelId READ channelId NOTIFY changed)
  Q_PROPERTY(QString department READ department NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(bool archived READ archived NOTIFY changed)
  Q_PROPERTY(bool visitorTyping READ visitorTyping NOTIFY changed)

 public:
  explicit InboxConversationHeader(InboxConversationScreenState& screen);

  QString title() const;
  QString channelKind() const;
  QString channelId() const;
  QString department() const { return department_; }
  QString status() const;
  bool archived() const { return status() == u"archived"; }
  bool visitorTyping() const { return visitorTyping_; }

  // The side loads' answers; the screen says them.
  void setDepartment(QString name) { department_ = std::move(name); }
  void setVisitorTyping(bool typing) { visitorTyping_ = typing; }

 signals:
  void changed();

 private:
  InboxConversationScreenState& screen_;
  QString department_;
  bool visitorTyping_ = false;
};

}  // namespace tarn::inbox
