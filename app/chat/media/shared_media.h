#pragma once
// SharedMediaState: the "shared" screen of a room, four tabs over the server's list of what was
// shared there (photos and videos grouped by month, files, voice messages, links), 50 a page
// with a search field (asked 300 ms after the last keystroke). An answer for a tab that is no
// longer shown is dropped. Names of the senders come from the room's members.
//   GET chat/rooms/{room}/shared?kind=&limit=50&q=&cursor=  -> {items: [{kind, message}], next_cursor}
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat::media {

struct SharedItem {
  QString kind;
  ChatMessage message;
};

struct SharedPage {
  QList<SharedItem> items;
  std::optional<QString> nextCursor;
};

class SharedMediaApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<SharedPage> page(QString roomId, QString kind, QString query, std::optional<QString> cursor) const;
  QCoro::Task<QHash<QString, QString>> memberNames(QString roomId) const;
};

// One row of a tab.
struct SharedRow {
  QString key;  // message id
  QString messageId;
  QString kind;       // "media", "files", "voice", "links", or "month" (a media tab's header)
  QString monthKey;   // a header's key: "chat-shared-month-<year>-<month>"
  QString monthText;  // its text
  QString title;
  QString titleKey;  // a text key for the title ("" when `title` is the text)
  QString typeKey;   // files: the kind's label, shown before the subtitle
  QString subtitle;
  QString fileKind;  // files: pdf, text, sheet, ...
  QString colour;    // files: the kind's colour
  bool video = false;
  QString duration;
  QString url;
  QString host;
  QString imageSource;
  bool operator==(const SharedRow&) const = default;
};

inline const QStringList kSharedTabs = {QStringLiteral("media"), QStringLiteral("files"), QStringLiteral("voice"),
                                        QStringLiteral("links")};

// The rows of one tab from the server's items, names by user id and picture sources by
// attachment id; rows for items that show nothing (no attachment, no link) are left out.
QList<SharedRow> sharedRows(const QString& tab, const QList<SharedItem>& items, const QHash<QString, QString>& names,
                            const QHash<QString, QString>& pictures, const QLocale& locale);

class SharedMediaState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
  Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool error READ error NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
 public:
  explicit SharedMediaState(QObject* parent = nullptr);
  ~SharedMediaState() override;

  QString roomId() const { return roomId_; }
  void setRoomId(const QString& id);
  int tab() const { return tab_; }
  void setTab(int tab);
  QString search() const { return search_; }
  void setSearch(const QString& text);
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<SharedRow>& rows() { return *rows_; }
  bool loading() const { return !items_.has_value() && !error_; }
  bool error() const { return error_; }
  bool empty() const { return items_ && rows_->size() == 0; }
  bool hasMore() const { return nextCursor_.has_value(); }
  QString noticeKey() const { return noticeKey_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void load(bool more = false);
  // A photo or video: the viewer (a MediaViewerState) opens over this tab's photos and videos.
  Q_INVOKABLE bool openInViewer(QObject* viewer, const QString& messageId);
  // A file or voice message: saved into the user's Downloads folder.
  Q_INVOKABLE void saveFile(const QString& messageId);
  void setSaveFolder(const QString& folder) { saveFolder_ = folder; }

 signals:
  void changed();

 private:
  QCoro::Task<void> runLoad(bool more, int tab, QString query, std::optional<QString> cursor);
  QCoro::Task<void> loadNames();
  QCoro::Task<void> loadPicture(ChatAttachment attachment);
  void rebuild();
  const ChatMessage* messageById(const QString& id) const;

  std::unique_ptr<platform::KeyedListModel<SharedRow>> rows_;
  QString roomId_;
  int tab_ = 0;
  QString search_;
  std::optional<QList<SharedItem>> items_;
  std::optional<QString> nextCursor_;
  bool error_ = false;
  bool started_ = false;
  QHash<QString, QString> names_;
  QHash<QString, QString> pictures_;
  QString noticeKey_;
  QString saveFolder_;
  platform::Timer debounce_;  // the search, once the typing stops
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
