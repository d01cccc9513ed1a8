#pragma once
// The chat finder: a search of chat messages on the server in all rooms or in one, with paging.
// A search runs 350 ms after the text last changed, at once on Return or the search button;
// the same text is asked again only after a failure; a reply for a text that is no longer the
// last one searched is dropped. Hit rows carry the snippet with its matches marked and the
// room's label. Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/chat/public/collab_replies.h"
#include "app/platform/async/clock.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat::hub {

inline constexpr platform::Millis kFinderPause{350};
inline constexpr int kFinderTextLimit = 200;

struct SnippetRun {
  QString text;
  bool highlighted = false;
  bool operator==(const SnippetRun&) const = default;
};

// The snippet of a hit: white space runs folded to one blank, a window of 120 code points from
// 30 before the first match, marked ranges (in code points of the body) where the folded text
// still counts as many code points as the body.
QList<SnippetRun> hubSnippetRuns(const QString& body, const QList<SearchHighlight>& highlights);
// The runs as rich text with every piece escaped; matches in weight 600 on `highlightBackground`
// (a translucent one laid over `surface`: rich text draws no translucent colours).
QString snippetRichText(const QList<SnippetRun>& runs, const QColor& highlightColor, const QColor& highlightBackground,
                        const QColor& surface);

// The label of a hit's room: its name; else a group's generic text key; else the direct room
// as the room list shows it; else the direct text key. `key` is set when the label is a text key.
struct HitRoomLabel {
  QString text;
  QString key;
  bool operator==(const HitRoomLabel&) const = default;
};
HitRoomLabel hubHitRoomLabel(const ChatSearchHit& hit, const QList<ChatRoom>& rooms,
                             const std::function<QString(const QString&)>& colleagueName);

struct FinderRow {
  QString key;  // "chat-hit-" + message id
  QString messageId;
  QString roomId;
  qint64 seq = 0;
  QString roomLabel;
  QString roomLabelKey;
  QString snippet;  // rich text, escaped
  QString time;
  bool operator==(const FinderRow&) const = default;
};

// A shown hit as a jump to it needs it (an empty messageId when unknown).
struct FinderHit {
  Q_GADGET
  Q_PROPERTY(QString messageId MEMBER messageId)
  Q_PROPERTY(QString roomId MEMBER roomId)
  Q_PROPERTY(qint64 seq MEMBER seq)

 public:
  QString messageId;
  QString roomId;
  qint64 seq = 0;
  bool operator==(const FinderHit&) const = default;
};

class ChatFinderState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool searched READ searched NOTIFY changed)
  Q_PROPERTY(int hitCount READ hitCount NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  // The theme's colours of the marks; a change (light to dark) draws the snippets anew.
  Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY changed)
  Q_PROPERTY(QColor highlightBackground READ highlightBackground WRITE setHighlightBackground NOTIFY changed)
  Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY changed)

 public:
  explicit ChatFinderState(QObject* parent = nullptr);
  ~ChatFinderState() override;

  QString roomId() const { return roomId_; }
  void setRoomId(const QString& id);
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<FinderRow>& rowList() { return *rows_; }
  QString query() const { return query_; }
  bool busy() const { return busy_; }
  bool loadingMore() const { return loadingMore_; }
  bool failed() const { return failed_; }
  bool searched() const { return hits_.has_value(); }
  int hitCount() const { return hits_ ? int(hits_->size()) : 0; }
  bool hasMore() const { return cursor_.has_value(); }

  QColor highlightColor() const { return highlightColor_; }
  QColor highlightBackground() const { return highlightBackground_; }
  QColor surfaceColor() const { return surfaceColor_; }
  void setHighlightColor(const QColor& c) { setColour(highlightColor_, c); }
  void setHighlightBackground(const QColor& c) { setColour(highlightBackground_, c); }
  void setSurfaceColor(const QColor& c) { setColour(surfaceColor_, c); }

  void setTimers(platform::TimerService* timers) { timers_ = timers; }
  // The field changed: searches after a pause.
  Q_INVOKABLE void setText(const QString& text);
  // Return or the search button: searches now.
  Q_INVOKABLE void searchNow(const QString& text);
  Q_INVOKABLE void loadMore();
  // The sheet closed: the pending search is dropped and late replies are ignored.
  Q_INVOKABLE void close();
  Q_INVOKABLE tarn::chat::hub::FinderHit hit(const QString& messageId) const;

 signals:
  void changed();

 private:
  QCoro::Task<void> runSearch(QString text);
  QCoro::Task<void> runMore(QString text, QString cursor);
  void rebuild();
  void setColour(QColor& field, const QColor& value);

  QString roomId_;
  std::unique_ptr<platform::KeyedListModel<FinderRow>> rows_;
  platform::TimerService* timers_ = nullptr;
  platform::Timer pause_;
  QString query_;
  std::optional<QList<ChatSearchHit>> hits_;
  std::optional<QString> cursor_;
  bool busy_ = false;
  bool loadingMore_ = false;
  bool failed_ = false;
  bool closed_ = false;
  QColor highlightColor_;
  QColor highlightBackground_;
  QColor surfaceColor_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
