#pragma once
// RoomTimeline: the room's message list (room.timeline in QML): its rows, newest first (row 0 at
// the list's bottom), rebuilt by key so that a page of history or a new message touches only the
// rows it brings; the first page's loading and its failure, paging back, and which rows enter
// with their arrival. The screen gathers what the rows are built from (show); the timeline
// decides which rows change.
//
// Row identity: a pending send keeps its row when the server's copy replaces it (the row's key
// stays "local:<client id>").
// Threading: event loop only; a page still loading when the screen ends changes nothing.

#include "app/chat/room/room_rows.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

class RoomTimeline : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)
  Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY changed)
  Q_PROPERTY(QString loadErrorKey READ loadErrorKey NOTIFY changed)

 public:
  explicit RoomTimeline(ChatRoomScreen& screen);
  ~RoomTimeline() override;

  platform::KeyedListModel<RoomRow>& rows() { return *rows_; }
  QObject* rowsObject() { return rows_.get(); }
  int count() const { return rows_->size(); }
  bool loading() const;
  bool loaded() const;
  bool hasOlder() const;
  bool loadingOlder() const { return loadingOlder_; }
  QString loadErrorKey() const;
  // The user's read mark when the room was opened: the room list's, else the first detail's.
  std::optional<qint64> readSeqAtOpen() const;

  Q_INVOKABLE void loadOlder();
  Q_INVOKABLE int rowOf(const QString& id) const;
  Q_INVOKABLE QString textOf(const QString& id) const;
  // Whether the row of this message, made now, enters with its arrival: true once for a message
  // that came after the room's first rows were shown (a send of this device, or one that
  // arrived), never for those the room opened with or paged in.
  Q_INVOKABLE bool takeArrival(const QString& id) { return appear_.remove(id); }

  // The screen could not open the room: the list says why instead of loading.
  void failStart(const QString& key);
  // A pending send settled as `serverId`: the server's copy keeps the pending row.
  void keepRow(const QString& clientId, const QString& serverId);
  // Builds the rows from `in` (its keys, memo and stamps filled here) where what they are built
  // from changed; `previewsBefore` are the pictures the shown rows were built with, `echoes` the
  // pending sends whose server copies arrived (client id -> server id).
  void show(RoomRowInputs& in, const QHash<QString, QString>& previewsBefore, const QHash<QString, QString>& echoes);
  // Another room state counts its revisions afresh: every row is built again.
  void forgetBuilt();
  // The room was cleared: no rows until the first page loads again.
  void clear();

 signals:
  void changed();

 private:
  void noteArrivals(const QList<ChatMessage>& shown, const QHash<QString, QString>& echoes);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  std::unique_ptr<platform::KeyedListModel<RoomRow>> rows_;
  QString startError_;
  bool loadingOlder_ = false;
  std::optional<qint64> readAtOpen_;
  // The ids whose rows enter animated (takeArrival); the newest seq the shown rows had (-1 before
  // the first rows), and the pending sends already seen, whose server copies keep their rows.
  QSet<QString> appear_;
  qint64 arrivedUpTo_ = -1;
  QSet<QString> seenPending_;
  RowStamps stamps_;
  RowMemo rowMemo_;
  // What the shown rows were built from: the same again (a flag, the header, typing) builds none.
  struct RowsBasis {
    quint64 content = 0;
    QList<ChatMessage> beyondLoaded;  // pending and failed sends after the loaded messages
    QSet<QString> failedIds;
    std::optional<ChatRoomDetail> detail;
    QString myUserId;
    std::optional<qint64> lastReadSeqAtOpen;
    QHash<QString, QString> keys;
    QString highlightId;
    QSet<QString> heard;
    QHash<QString, QString> previews;
    QSet<QString> gifHosts;
    QDate today;
    bool e2e = false;
    QList<E2eChange> keyChanges;
    bool hasOlder = false;
    QString locale;
    bool operator==(const RowsBasis&) const = default;
  };
  std::optional<RowsBasis> rowsBasis_;
  QHash<QString, QString> rowKeys_;  // server id -> the pending row's key it took over
};

}  // namespace tarn::chat
