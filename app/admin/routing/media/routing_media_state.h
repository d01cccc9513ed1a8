#pragma once
// The states of the media tab and its pages.
//   MediaTabState          which side shows (voicemail or recordings) by the caller's rights
//   MailboxListState       every mailbox, filtered by the search (inside the number); a failed
//                          refresh keeps the rows shown
//   VoicemailAdminListState / AdminRecordingsListState  a mailbox's messages by folder, the
//                          recordings by period: pages of 50 and load-more; a reload makes every
//                          earlier load irrelevant (a generation), so switching folder or period
//                          during a load-more drops its result; one row plays at a time; save
//                          writes the audio into the chosen folder
// Threading: event loop only.

#include "app/admin/media/routing_media.h"
#include "app/core/state/permission_state.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

namespace tarn::voicemail {
class VoicemailPlayback;
}

namespace tarn::admin {

class AdminMediaRepository;

class MediaTabState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool showSwitch READ showSwitch NOTIFY changed)
  Q_PROPERTY(QString side READ side NOTIFY changed)  // "recordings", "voicemail" or ""
 public:
  explicit MediaTabState(QObject* parent = nullptr);
  ~MediaTabState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void choose(const QString& side);
  bool showSwitch() const;
  QString side() const;

 signals:
  void changed();

 private:
  types::PermissionState permissions_;
  bool recordingsChosen_ = false;
  bool started_ = false;
};

struct MailboxRowView {
  QString id;
  QString number;
  int newCount = -1;  // -1: not known
  int oldCount = 0;
  bool shared = false;
  bool locked = false;
  bool operator==(const MailboxRowView&) const = default;
};

class MailboxListState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
 public:
  explicit MailboxListState(QObject* parent = nullptr);
  ~MailboxListState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  QCoro::Task<void> loadTask();
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  QString search() const { return search_; }
  void setSearch(const QString& text);
  bool loaded() const { return all_.has_value(); }
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<MailboxRowView>& rows() { return *rows_; }

 signals:
  void changed();
  void reloaded();

 private:
  void show();
  std::unique_ptr<platform::KeyedListModel<MailboxRowView>> rows_;
  std::optional<QList<AdminMailboxRow>> all_;
  QString errorKey_;
  QString search_;
  bool loading_ = false;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct MediaRowView {
  QString id;
  QString title;
  QString subtitle;
  QString subtitleKey;  // a text key that follows the subtitle after " · ", or ""
  QString extra;        // the transcript, or ""
  QString pill;         // a text key, or ""
  QString pillTone;     // "neutral", "busy", "missed"
  bool accent = false;  // a new message
  bool legalHold = false;
  bool playable = true;
  bool operator==(const MediaRowView&) const = default;
};

// What the two paged media lists share: generations, pages, load-more, play and save.
class MediaListState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  Q_PROPERTY(QString playingId READ playingId NOTIFY changed)
  Q_PROPERTY(QString busyId READ busyId NOTIFY changed)
  Q_PROPERTY(QString saveFolder READ saveFolder WRITE setSaveFolder NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
 public:
  explicit MediaListState(QObject* parent = nullptr);
  ~MediaListState() override;
  Q_INVOKABLE void reload();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void togglePlay(const QString& id);
  // Writes the row's audio into `folder` (a file URL; empty: the save folder).
  Q_INVOKABLE void save(const QString& id, const QUrl& folder);
  QCoro::Task<void> reloadTask();
  QCoro::Task<void> loadMoreTask();
  QCoro::Task<void> playTask(QString id);
  QCoro::Task<void> saveTask(QString id, QString folder);

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  bool hasMore() const { return nextCursor_.has_value(); }
  bool loadingMore() const { return loadingMore_; }
  QString playingId() const { return playingId_; }
  QString busyId() const { return busyId_; }
  QString saveFolder() const;
  void setSaveFolder(const QString& folder);
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<MediaRowView>& rows() { return *rows_; }
  QString lastSavedPath() const { return lastSaved_; }

 signals:
  void changed();
  void reloaded();
  void toast(const QString& key, const QVariantMap& args);

 protected:
  struct Page {
    QList<MediaRowView> rows;
    QStringList fileNames;
    std::optional<QString> nextCursor;
  };
  virtual QCoro::Task<Page> fetch(std::optional<QString> cursor) = 0;
  virtual QCoro::Task<QByteArray> audio(QString id) = 0;
  void startPlayerWatch();
  std::shared_ptr<AdminMediaRepository> repository();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  std::unique_ptr<platform::KeyedListModel<MediaRowView>> rows_;
  std::unique_ptr<voicemail::VoicemailPlayback> player_;
  QList<MediaRowView> shown_;
  QHash<QString, QString> fileNames_;
  bool loaded_ = false;
  QString errorKey_;
  std::optional<QString> nextCursor_;
  quint64 generation_ = 0;
  bool loadingMore_ = false;
  QString playingId_;
  QString busyId_;
  QString saveFolder_;
  QString lastSaved_;
};

class VoicemailAdminListState : public MediaListState {
  Q_OBJECT
  Q_PROPERTY(QString mailboxId READ mailboxId NOTIFY changed)
  Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY changed)  // "" all, "new", "old", "saved"
 public:
  explicit VoicemailAdminListState(QObject* parent = nullptr);
  Q_INVOKABLE void open(const QString& mailboxId);
  QString mailboxId() const { return mailboxId_; }
  QString folder() const { return folder_; }
  void setFolder(const QString& folder);

 protected:
  QCoro::Task<Page> fetch(std::optional<QString> cursor) override;
  QCoro::Task<QByteArray> audio(QString id) override;

 private:
  QString mailboxId_;
  QString folder_;
};

class AdminRecordingsListState : public MediaListState {
  Q_OBJECT
  Q_PROPERTY(QString period READ period WRITE setPeriod NOTIFY changed)  // "today", "week", "month"
 public:
  explicit AdminRecordingsListState(QObject* parent = nullptr);
  Q_INVOKABLE void start();
  QString period() const { return types::memberName(period_); }
  void setPeriod(const QString& period);

 protected:
  QCoro::Task<Page> fetch(std::optional<QString> cursor) override;
  QCoro::Task<QByteArray> audio(QString id) override;

 private:
  types::AdminPeriod period_ = types::AdminPeriod::week;
  bool started_ = false;
};

// The rows' date: the day and time as the console writes them.
QString mediaDayAndTime(const QDateTime& t);
MediaRowView voicemailRowView(const AdminVoicemailRow& row);
MediaRowView recordingRowView(const AdminRecordingRow& row);

}  // namespace tarn::admin
