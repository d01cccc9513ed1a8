#pragma once
// The share screen: what the desktop shared into the app (waiting in pendingShareProvider) goes
// to up to 10 chats and colleagues with an optional message. With files, the first target gets
// the upload and the server forwards it to the others; what failed can be sent again to the
// failed targets only. A file that cannot be read is named and left out; the rest still send.
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/chat/service/share_delivery.h"
#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/registry/incoming_share.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat::hub {

constexpr int kShareLimit = 10;

struct ShareTargetRow {
  QString key;      // "room:<id>" or "person:<id>"
  QString kind;     // "room" or "person"
  QString id;       // room id or user id
  QString section;  // "chats" or "people"
  QString title;
  QString subtitle;
  bool picked = false;
  bool sectionStart = false;  // the first row of its section carries the heading
  bool operator==(const ShareTargetRow&) const = default;
};

struct SharePreviewTile {
  QString key;  // the file's index
  QString path;
  QString name;
  QString kind;   // attachmentKindOf
  QString glyph;  // "image", "video", "audio" or "file"
  QString sizeText;
  bool readable = true;
  bool problem = false;  // failed or refused as too large in the last send
  bool operator==(const SharePreviewTile&) const = default;
};

// Lower case, the accented letters of the western alphabets folded to their base letter.
QString foldForSearch(const QString& text);

// The rows for these inputs: chats (not archived, may post; newest activity first), then
// colleagues without a chat offered here, sorted by name. `roomTitle` names a room.
QList<ShareTargetRow> shareTargetRows(const QList<ChatRoom>& rooms, const QList<contacts::DirectoryEntry>& people,
                                      const QString& myId, const QString& query, const QStringList& picked,
                                      const std::function<QString(const ChatRoom&)>& roomTitle,
                                      const std::function<QString(const QString&, const QVariantMap&)>& text);

// The tiles of a share: kind, glyph, size read from the file (none when it cannot be read).
QList<SharePreviewTile> sharePreviewTiles(const shell::IncomingShare& share, const QSet<int>& problems,
                                          const QLocale& locale);

// Where the screen goes after a share: the room when exactly one outcome has one, else home.
QString routeAfterShare(const QList<ShareOutcome>& outcomes);

class ShareSheetState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool hasShare READ hasShare NOTIFY changed)
  Q_PROPERTY(QObject* tiles READ tilesObject CONSTANT)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int tileCount READ tileCount NOTIFY changed)
  Q_PROPERTY(int dropped READ dropped NOTIFY changed)
  Q_PROPERTY(QString unreadableNames READ unreadableNames NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
  Q_PROPERTY(int pickedCount READ pickedCount NOTIFY changed)
  Q_PROPERTY(QString toLine READ toLine NOTIFY changed)
  Q_PROPERTY(bool limitHit READ limitHit NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool attempted READ attempted NOTIFY changed)
  Q_PROPERTY(int progressDone READ progressDone NOTIFY changed)
  Q_PROPERTY(int progressTotal READ progressTotal NOTIFY changed)
  Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)

 public:
  explicit ShareSheetState(QObject* parent = nullptr);
  ~ShareSheetState() override;

  bool hasShare() const { return incoming_.has_value(); }
  QObject* tilesObject() { return tiles_.get(); }
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<ShareTargetRow>& rowList() { return *rows_; }
  platform::KeyedListModel<SharePreviewTile>& tileList() { return *tiles_; }
  int tileCount() const { return int(tiles_->items().size()); }
  int dropped() const { return incoming_ ? incoming_->dropped : 0; }
  QStringList unreadable() const;
  QString unreadableNames() const { return unreadable().join(QStringLiteral(", ")); }
  bool loading() const { return !roomsLoaded_; }
  QString emptyText() const;
  QString query() const { return query_; }
  void setQuery(const QString& q);
  QString message() const { return message_; }
  void setMessage(const QString& m);
  int pickedCount() const { return int(picked_.size()); }
  QString toLine() const;
  bool limitHit() const { return limitHit_; }
  bool sending() const { return sending_; }
  bool attempted() const { return attempted_; }
  int progressDone() const { return progressDone_; }
  int progressTotal() const { return progressTotal_; }
  QString failureText() const;
  bool canRetry() const;
  bool canSend() const;
  const QList<ShareOutcome>& outcomes() const { return outcomes_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void toggle(const QString& key);
  Q_INVOKABLE void send() { runSend(false); }
  Q_INVOKABLE void retry() { runSend(true); }
  // Close: the share is done with, home. Done: the share is done with, where it went.
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void done();

 signals:
  void changed();
  // The screen leaves for this location (the route after the share, or home).
  void leave(const QString& location);

 private:
  void takeShare(const std::optional<shell::IncomingShare>& share);
  void rebuildRows();
  void rebuildTiles();
  void runSend(bool retryFailedOnly);
  QCoro::Task<void> sendAll(bool retryFailedOnly);
  void finishIntake();
  // A share that came while this one was being sent is shown next (true), instead of leaving.
  bool takeWaitingShare();
  QString text(const QString& key, const QVariantMap& args = {}) const;
  bool anyFailed() const;

  std::unique_ptr<platform::KeyedListModel<ShareTargetRow>> rows_;
  std::unique_ptr<platform::KeyedListModel<SharePreviewTile>> tiles_;
  bool started_ = false;
  std::optional<shell::IncomingShare> incoming_;
  QList<ChatRoom> rooms_;
  bool roomsLoaded_ = false;
  bool roomsFailed_ = false;
  QList<contacts::DirectoryEntry> people_;
  QString myId_;
  QString query_;
  QString message_;
  QStringList preselect_;
  QStringList picked_;             // keys in pick order
  QHash<QString, QString> names_;  // key -> name when picked
  QHash<QString, ShareTarget> targets_;
  bool limitHit_ = false;
  bool sending_ = false;
  bool attempted_ = false;
  int progressDone_ = 0;
  int progressTotal_ = 0;
  QList<ShareOutcome> outcomes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
