#pragma once
// ShareTargets: the chats and colleagues a share goes to (state.targets in QML): the rooms read
// once and the directory, filtered by the query, and up to 10 picked in pick order. A room the
// share suggests is picked once, when the list first holds it. Picks are closed once a send
// begins.
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/chat/service/share_delivery.h"
#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat::hub {

class ShareSheetState;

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

// Lower case, the accented letters of the western alphabets folded to their base letter.
QString foldForSearch(const QString& text);

// The rows for these inputs: chats (not archived, may post; newest activity first), then
// colleagues without a chat offered here, sorted by name. `roomTitle` names a room.
QList<ShareTargetRow> shareTargetRows(const QList<ChatRoom>& rooms, const QList<contacts::DirectoryEntry>& people,
                                      const QString& myId, const QString& query, const QStringList& picked,
                                      const std::function<QString(const ChatRoom&)>& roomTitle,
                                      const std::function<QString(const QString&, const QVariantMap&)>& text);

class ShareTargets : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(int pickedCount READ pickedCount NOTIFY changed)
  Q_PROPERTY(QString toLine READ toLine NOTIFY changed)
  Q_PROPERTY(bool limitHit READ limitHit NOTIFY changed)

 public:
  explicit ShareTargets(ShareSheetState& sheet);
  ~ShareTargets() override;

  QObject* rowsObject() { return &rows_; }
  const platform::KeyedListModel<ShareTargetRow>& rowList() const { return rows_; }
  bool loading() const { return !roomsLoaded_; }
  QString emptyText() const;
  QString query() const { return query_; }
  void setQuery(const QString& q);
  int pickedCount() const { return int(picked_.size()); }
  QString toLine() const;
  bool limitHit() const { return limitHit_; }
  // The picked targets in pick order, and the name a picked key was shown with.
  QList<ShareTarget> picked() const;
  QString nameOf(const QString& key) const { return names_.value(key); }

  Q_INVOKABLE void toggle(const QString& key);

  // Follows the user and the directory through the sheet and reads the rooms once.
  void start();
  // Nobody is picked; `room`, when there is one, is picked once the list holds it.
  void reset(const std::optional<QString>& room);
  // The rows once the sheet has started (nothing before).
  void rebuild();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  ShareSheetState& sheet_;
  platform::KeyedListModel<ShareTargetRow> rows_;
  QList<ChatRoom> rooms_;
  bool roomsLoaded_ = false;
  bool roomsFailed_ = false;
  QList<contacts::DirectoryEntry> people_;
  QString myId_;
  QString query_;
  QStringList preselect_;
  QStringList picked_;             // keys in pick order
  QHash<QString, QString> names_;  // key -> name when picked
  QHash<QString, ShareTarget> targets_;
  bool limitHit_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
