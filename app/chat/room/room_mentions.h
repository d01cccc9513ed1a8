#pragma once
// RoomMentions: who the room's composer may mention (room.mentions in QML): the "@" suggestions
// for the text before the caret, the members picked from them (named in what is sent and kept
// with the draft), and the room's rule of who may call on everyone.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomScreen;
struct ChatRoom;

// One suggestion of the "@" list: a whole-room scope ("all", "here") or a member.
struct MentionRow {
  QString key;  // "scope:all", "user:<id>"
  QString userId;
  QString scope;
  QString name;
  bool operator==(const MentionRow&) const = default;
};

class RoomMentions : public QObject {
  Q_OBJECT
  // The suggestions for the query setQuery was last given (roles mentionKey, memberId, scope,
  // memberName); a narrower query removes rows and keeps the others.
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  // Who may mention the whole room: "company", "everyone" or "admins"; changed by the room's
  // owner, its admins and those who manage it.
  Q_PROPERTY(QString rule READ rule NOTIFY changed)
  Q_PROPERTY(bool mayChangeRule READ mayChangeRule NOTIFY changed)

 public:
  explicit RoomMentions(ChatRoomScreen& screen);
  ~RoomMentions() override;

  QObject* rowsObject() { return rows_.get(); }
  const platform::KeyedListModel<MentionRow>& rows() const { return *rows_; }
  QString rule() const { return rule_; }
  bool mayChangeRule() const { return mayChangeRule_; }

  // The suggestions become the scopes and members matching the "@query" before the caret of
  // `text` (none: no query there, or a caret of -1), the current user left out.
  Q_INVOKABLE void setQuery(const QString& text, int caret);
  // The text with the query before the caret replaced by "@Name "; the member is remembered
  // for the send. Returns {text, caret}.
  Q_INVOKABLE QVariantMap pick(const QString& text, int caret, const QString& userId);
  // "all" or "here" in place of the query; nothing is added to the picked mentions.
  Q_INVOKABLE QVariantMap pickScope(const QString& text, int caret, const QString& scope);
  // Sets the room's rule (the current one sends nothing).
  Q_INVOKABLE void setRule(const QString& rule);

  // The members picked that `text` still names (sorted ids; by id with their names), and the
  // whole-room scope it calls on when the user may.
  QList<QString> idsIn(const QString& text) const;
  QMap<QString, QString> pickedIn(const QString& text) const;
  std::optional<QString> scopeIn(const QString& text) const;
  // A member named by a kept draft; a send took the mentions picked.
  void remember(const QString& userId, const QString& name) { picked_.insert(userId, name); }
  void forget() { picked_.clear(); }
  // The room as last read: its rule, and whether the user may call on everyone (asked once).
  void followRoom(const ChatRoom& latest);

 signals:
  void changed();

 private:
  QCoro::Task<void> runRule(QString rule);
  QCoro::Task<void> loadMayMentionAll();

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  std::unique_ptr<platform::KeyedListModel<MentionRow>> rows_;
  QHash<QString, QString> picked_;  // user id -> display name
  QString text_;
  int caret_ = -1;
  QString rule_ = QStringLiteral("company");
  bool mayChangeRule_ = false;
  // Whether the room's policy lets the user call on everyone; none until asked.
  std::optional<bool> mayMentionAll_;
};

}  // namespace tarn::chat
