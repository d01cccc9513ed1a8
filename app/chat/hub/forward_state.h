#pragma once
// The forward sheet's state: up to 10 targets among the user's chats (not archived, may post)
// and the colleagues without a direct chat, found by name; and the forward itself (forwarding.h):
// plain messages by id, encrypted ones as the text this device read, each after the user was
// told where it would arrive unencrypted (`question`). The room screen hands over the picked
// messages with its plaintexts (setPicked); skipped counts those that cannot go.
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/service/forwarding.h"
#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <memory>

namespace tarn::chat::hub {

constexpr int kForwardLimit = 10;

struct ForwardRow {
  QString key;   // "room:<id>" or "person:<id>"
  QString kind;  // "room" or "person"
  QString id;
  QString title;
  bool picked = false;
  bool enabled = true;
  bool operator==(const ForwardRow&) const = default;
};

// The rows for these inputs: chats first, then people (the whole rule, without the model).
QList<ForwardRow> forwardRows(const QList<ChatRoom>& rooms, const QList<contacts::DirectoryEntry>& people,
                              const QString& myId, const QString& query, const QStringList& pickedRooms,
                              const QStringList& pickedPeople, const QString& untitled);

class ForwardState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool limitReached READ limitReached NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString untitled READ untitled WRITE setUntitled NOTIFY changed)
  Q_PROPERTY(int skipped READ skipped NOTIFY changed)
  Q_PROPERTY(bool nothingToForward READ nothingToForward NOTIFY changed)
  // The open question before decrypted text goes into a plain chat: {titleKey, bodyKey,
  // confirmKey}; empty for none.
  Q_PROPERTY(QVariantMap question READ question NOTIFY changed)

 public:
  explicit ForwardState(QObject* parent = nullptr);
  ~ForwardState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<ForwardRow>& rowList() { return *rows_; }
  QString query() const { return query_; }
  void setQuery(const QString& q);
  int count() const { return int(pickedRooms_.size() + pickedPeople_.size()); }
  bool limitReached() const { return count() >= kForwardLimit; }
  bool busy() const { return busy_; }
  QString untitled() const { return untitled_; }
  void setUntitled(const QString& t);

  int skipped() const { return split_.skipped; }
  bool nothingToForward() const { return split_.empty(); }
  QVariantMap question() const { return question_; }

  // What goes: the picked messages of `fromRoomId` and the texts this device read of them.
  void setPicked(const QString& fromRoomId, const QList<ChatMessage>& picked,
                 const QHash<QString, QString>& plaintexts);

  Q_INVOKABLE void start();
  Q_INVOKABLE void toggle(const QString& key);
  // Forwards the picked messages to the picked targets; finished when it ended.
  Q_INVOKABLE void forward();
  // The question's answer: its confirm button (true) or any other way it closed.
  Q_INVOKABLE void answer(bool yes);

 signals:
  void changed();
  void answered(bool yes);
  // reached: how many targets got everything; the toast's text key and its values.
  void finished(int reached, const QString& textKey, const QVariantMap& values);

 private:
  void rebuild();
  QCoro::Task<void> run(QList<QString> toRooms, QList<QString> toPeople);
  QCoro::Task<bool> ask(ConfirmRequest request);

  std::unique_ptr<platform::KeyedListModel<ForwardRow>> rows_;
  bool started_ = false;
  bool busy_ = false;
  QString query_;
  QString untitled_;
  QString myId_;
  QStringList pickedRooms_;
  QStringList pickedPeople_;
  QList<ChatRoom> rooms_;
  QList<contacts::DirectoryEntry> people_;
  QString fromRoomId_;
  QList<ChatMessage> picked_;
  QHash<QString, QString> plaintexts_;
  ForwardSplit split_;
  QVariantMap question_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
