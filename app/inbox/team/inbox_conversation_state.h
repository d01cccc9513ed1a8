#pragma once
// The state of the team-inbox conversation screen (qml/InboxConversationScreen.qml, route
// "/inbox/:id", and the messages hub's detail pane): the conversation (the list's copy first,
// else its own), its messages oldest first (ties by id) shown newest first, the actions on the
// conversation and on failed messages, the message poll (every 5 s; every 30 s while the inbox
// stream is connected; at once on every inbox event), the visitor-typing poll of live chats, the
// composer's rules and sends (text, saved replies, WhatsApp templates, media by the channel's
// capabilities) and the voice clips. Every result that arrives after end() is dropped.
// Threading: event loop only.

#include "app/inbox/conversation_shown.h"
#include "app/inbox/conversation_ticks.h"
#include "app/inbox/team/inbox_composer.h"
#include "app/inbox/team/inbox_notifier.h"
#include "app/inbox/team/inbox_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QAbstractItemModel;
class QTemporaryDir;

namespace tarn::chat {
class VoicePlayer;
}

namespace tarn::inbox {

class InboxRepository;

// One message as the list shows it.
struct InboxRow {
  QString id;
  bool mine = false;
  QString body;          // the head of a long body (long runs broken)
  bool bodyCut = false;  // the body goes on past it
  QString time;          // the clock time of created_at
  QString tick;          // deliveryOf(status) for outgoing messages, else ""
  bool failed = false;   // outgoing with status "failed"
  bool danger = false;   // outgoing and failed (accent)
  QString errorCode;
  bool unconfirmed = false;
  QString retryAt;  // the retry time's text, "" without one
  QString media;    // "image", "video", "audio", "document", ""
  QString attachmentKind;
  QString fileName;
  QString sizeText;
  bool newDay = false;
  QString dayKey;
  QString dayText;
  QString run;  // "single", "first", "middle", "last"
  bool operator==(const InboxRow&) const = default;
};

// One saved reply or template the composer offers.
struct SavedReplyRow {
  QString replyId;
  QString shortcut;  // "" when none
  QString title;
  QString body;
  bool operator==(const SavedReplyRow&) const = default;
};

// The merge of loaded and new messages: by id (the new one wins), then by time and id.
QList<InboxMessage> mergeMessages(const QList<InboxMessage>& old, const QList<InboxMessage>& fresh);
// The rows, newest first, for messages held oldest first.
QList<InboxRow> inboxRows(const QList<InboxMessage>& messages, bool hasOlder, const QDate& today);
// A text document (by the chat's file kinds) of at most 1 MiB, as the in-app viewer shows it:
// UTF-8 with malformed bytes replaced; none for anything else.
std::optional<QString> inAppDocumentText(const QString& name, const QString& contentType, const QByteArray& bytes);
// What the user reads when a received file that can run was kept instead of opened: the key of
// the toast and its arguments (the file's name and where it went); none for a file that opens.
struct KeptFileNotice {
  QString key;
  QVariantMap args;
};
// Keeps a file that can run (never handed to the desktop's opener); none when it opens as usual.
// The one check before the inbox and MMS give a received file to the system.
std::optional<KeptFileNotice> keepIfRunnable(const QString& name, const QByteArray& bytes);
// The anchor of a poll: the 21st newest message when more than 20 are loaded.
std::optional<InboxMessage> pollAnchor(const QList<InboxMessage>& messages);

class InboxConversationScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString conversationId READ conversationId NOTIFY changed)
  Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString channelKind READ channelKind NOTIFY changed)
  Q_PROPERTY(QString channelId READ channelId NOTIFY changed)
  Q_PROPERTY(QString department READ department NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(bool archived READ archived NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  Q_PROPERTY(QString deliveryKey READ deliveryKey NOTIFY changed)
  Q_PROPERTY(QString deliveryPin READ deliveryPin NOTIFY changed)
  Q_PROPERTY(QString mediaNoteKey READ mediaNoteKey NOTIFY changed)
  Q_PROPERTY(QString mediaNoteKind READ mediaNoteKind NOTIFY changed)
  Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY changed)
  Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)
  Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY changed)
  Q_PROPERTY(QString messageActionId READ messageActionId NOTIFY changed)
  Q_PROPERTY(bool visitorTyping READ visitorTyping NOTIFY changed)
  Q_PROPERTY(bool showTake READ showTake NOTIFY changed)
  Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
  // The saved replies by kind (roles replyId, shortcut, title, body); kept while the
  // conversation's other state changes, so a chip or a picked template keeps its place.
  Q_PROPERTY(QAbstractItemModel* quickReplies READ quickRepliesModel CONSTANT)
  Q_PROPERTY(QAbstractItemModel* templates READ templatesModel CONSTANT)
  Q_PROPERTY(int quickReplyCount READ quickReplyCount NOTIFY changed)
  Q_PROPERTY(int templateCount READ templateCount NOTIFY changed)
  Q_PROPERTY(bool isWhatsApp READ isWhatsApp NOTIFY changed)
  Q_PROPERTY(bool canAttach READ canAttach NOTIFY changed)
  Q_PROPERTY(QString activeClipId READ activeClipId NOTIFY changed)
  Q_PROPERTY(bool clipLoading READ clipLoading NOTIFY changed)
  Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)
  // The text document open in the app's viewer ("" title: none).
  Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY documentChanged)
  Q_PROPERTY(QString documentText READ documentText NOTIFY documentChanged)
  // The document in pieces, for a list that lays out only those in view.
  Q_PROPERTY(QStringList documentPieces READ documentPieces NOTIFY documentChanged)
  Q_PROPERTY(QAbstractItemModel* messages READ messagesModel CONSTANT)

 public:
  explicit InboxConversationScreenState(QObject* parent = nullptr);
  ~InboxConversationScreenState() override;

  // Starts the screen for a conversation id (an empty id fails the first load).
  Q_INVOKABLE void start(const QString& conversationId);
  Q_INVOKABLE void end();
  Q_INVOKABLE void load();
  Q_INVOKABLE void take();
  Q_INVOKABLE void archive();
  // After the routing sheet: assign (kind "user") or transfer to (kind, target).
  Q_INVOKABLE void route(bool assign, const QString& kind, const QString& targetId);
  Q_INVOKABLE void callDelivery();
  // A Jira issue for the conversation; the outcome comes as a toast with the issue's key.
  Q_INVOKABLE void createJiraIssue();
  Q_INVOKABLE void loadOlder();
  Q_INVOKABLE void retryMessage(const QString& messageId);
  Q_INVOKABLE void markDelivered(const QString& messageId);
  Q_INVOKABLE void openAttachment(const QString& messageId);
  // Hands a file of fileShared to the desktop's opener.
  Q_INVOKABLE void openShared(const QUrl& file) const;
  Q_INVOKABLE void toggleClip(const QString& messageId);
  Q_INVOKABLE void closeDocument();
  // A message's whole body in the document reader.
  Q_INVOKABLE void showWholeBody(const QString& messageId);
  // An image message's picture: fetched once into the screen's private folder; its file URL
  // (empty while it loads or after it failed; `imagesChanged` tells when one arrives).
  Q_INVOKABLE void loadImage(const QString& messageId);
  Q_INVOKABLE QUrl imageOf(const QString& messageId) const { return images_.value(messageId); }
  // The long-press menu of a message: [{id: "copy"|"open", key}].
  Q_INVOKABLE QVariantList messageMenu(const QString& messageId) const;
  Q_INVOKABLE QString bodyOf(const QString& messageId) const;
  // Puts a message's text on the clipboard (when it is not blank) and says so.
  Q_INVOKABLE void copyBody(const QString& messageId);

  // Composer. info: {canSend, counterKey, count, max, suggestions: [{shortcut, title, id}],
  // placeholders (joined), showQuick}.
  Q_INVOKABLE QVariantMap composerInfo(const QString& text) const;
  Q_INVOKABLE void send(const QString& text);
  // The composer's text once the saved reply is applied to `current`.
  Q_INVOKABLE QString applyReply(const QString& replyId, const QString& current) const;
  Q_INVOKABLE void composerChanged(const QString& text);
  // Files by their local URLs (the picker's and a drop's); `caption` is the composer's text.
  Q_INVOKABLE void attachUrls(const QList<QUrl>& urls, const QString& caption);
  // A WhatsApp template from the form: {name, language, parameters, header, headerFile (url),
  // buttons: [{index, value}]}.
  Q_INVOKABLE void sendTemplate(const QVariantMap& form);

  // Files as given (name, bytes): the attach steps after the picker.
  struct PickedFile {
    QString name;
    QByteArray bytes;
  };
  void attach(QList<PickedFile> files, const QString& caption);
  void setTimers(platform::TimerService* timers) { ticks_.setTimers(timers); }
  void setClock(platform::Clock* clock) { ticks_.setClock(clock); }
  const QList<InboxMessage>& messageList() const { return messages_; }
  int ticks() const { return ticks_.ticks(); }

  QString conversationId() const { return id_; }
  bool hasConversation() const { return current().has_value(); }
  QString title() const;
  QString channelKind() const;
  QString channelId() const;
  QString department() const { return department_; }
  QString status() const;
  bool archived() const { return status() == u"archived"; }
  bool loaded() const { return loaded_; }
  bool loadFailed() const { return loadFailure_.has_value() && messages_.isEmpty(); }
  bool busy() const { return busy_; }
  QString problemKey() const { return problem_ ? problemTextKey(*problem_) : QString(); }
  QString deliveryKey() const;
  QString deliveryPin() const { return deliveryCall_ && deliveryCall_->pin ? *deliveryCall_->pin : QString(); }
  QString mediaNoteKey() const { return mediaNoteKey_; }
  QString mediaNoteKind() const { return mediaNoteKind_; }
  double uploadProgress() const { return uploadProgress_.value_or(-1); }
  bool hasOlder() const { return hasOlder_; }
  bool loadingOlder() const { return loadingOlder_; }
  QString messageActionId() const { return messageActionId_.value_or(QString()); }
  bool visitorTyping() const { return visitorTyping_; }
  bool showTake() const;
  QVariantList menuEntries() const;
  const QList<SavedReplyRow>& quickReplies() const { return quickReplies_->items(); }
  const QList<SavedReplyRow>& templates() const { return templates_->items(); }
  QAbstractItemModel* quickRepliesModel() const;
  int quickReplyCount() const { return static_cast<int>(quickReplies().size()); }
  int templateCount() const { return static_cast<int>(templates().size()); }
  // The id of the template in that row ("" outside the list).
  Q_INVOKABLE QString templateIdAt(int row) const {
    return row >= 0 && row < templateCount() ? templates().at(row).replyId : QString();
  }
  QAbstractItemModel* templatesModel() const;
  bool isWhatsApp() const { return channelKind() == u"whatsapp"; }
  bool canAttach() const { return canAttachMedia(mediaCaps_) && !busy_; }
  QString activeClipId() const { return activeClipId_.value_or(QString()); }
  bool clipLoading() const { return clipLoading_; }
  int messageCount() const { return int(messages_.size()); }
  QString documentTitle() const { return documentTitle_; }
  QString documentText() const { return documentText_; }
  QStringList documentPieces() const { return documentPieces_; }
  QAbstractItemModel* messagesModel() const;
  std::optional<InboxConversation> current() const;
  std::optional<InboxProblem> problem() const { return problem_; }
  // For the video viewer: a message's media bytes, and their hand-over to the system under the
  // attachment's name (else `fallbackName`).
  QCoro::Task<QByteArray> mediaBytes(QString messageId) const;
  void shareMedia(const QString& messageId, const QByteArray& bytes, const QString& fallbackName);

 signals:
  void changed();
  void composerReplace(const QString& text);
  void composerCleared();
  void toast(const QString& key);
  void toastWith(const QString& key, const QVariantMap& args);
  // A downloaded file written into the screen's private folder, for the system to open.
  void fileShared(const QUrl& file);
  void imagesChanged();
  void documentChanged();

 private:
  QCoro::Task<void> runLoad();
  QCoro::Task<void> runPoll();
  QCoro::Task<void> runAction(std::function<QCoro::Task<InboxConversation>()> call, QString toastKey);
  QCoro::Task<void> runDelivery();
  QCoro::Task<void> runSend(QString text);
  QCoro::Task<void> runTemplate(TemplateSendRequest request);
  QCoro::Task<void> runAttach(QList<PickedFile> files, QString caption);
  QCoro::Task<void> runMessageAction(QString messageId, bool retry);
  QCoro::Task<void> runOlder();
  QCoro::Task<void> runOpen(QString messageId);
  QCoro::Task<void> runClip(QString messageId);
  template <typename T, typename F>
  void applyWhile(QCoro::Task<T> task, F onValue) {
    platform::detach(applyLater<T, F>(std::move(task), std::move(onValue), shown_.guard()),
                     QStringLiteral("[inbox] side load"));
  }
  template <typename T, typename F>
  QCoro::Task<void> applyLater(QCoro::Task<T> task, F onValue, platform::AliveGuard alive) {
    try {
      T value = co_await std::move(task);
      if (!alive) co_return;
      onValue(std::move(value));
      emit changed();
    } catch (...) {
      platform::noteHandledFailure("inbox.team", "a side load failed; the next poll or show tries again");
    }
  }
  void shareBytes(const QString& name, const QByteArray& bytes);
  // Writes bytes under a random name (with the name's plain extension) into the private folder.
  std::optional<QString> writePrivate(const QString& name, const QByteArray& bytes);
  QCoro::Task<void> runImage(QString messageId);
  void startSideLoads();
  void poll();
  void rebuildRows();
  void setMessages(QList<InboxMessage> list);
  const InboxMessage* message(const QString& id) const;
  void upsertList(const InboxConversation& c);
  void refreshList();
  void setSaved(QList<QuickReply> list);

  QString documentTitle_, documentText_;
  QStringList documentPieces_;
  QHash<QString, QUrl> images_;
  QSet<QString> imagesAsked_;
  ConversationShown shown_;
  QString id_;
  std::shared_ptr<InboxRepository> repo_;
  InboxState list_;
  std::optional<InboxConversation> own_;
  QList<InboxMessage> messages_;
  QList<QuickReply> saved_;
  std::unique_ptr<platform::KeyedListModel<SavedReplyRow, QString>> quickReplies_;
  std::unique_ptr<platform::KeyedListModel<SavedReplyRow, QString>> templates_;
  bool loaded_ = false;
  std::optional<core::ApiFailure> loadFailure_;
  bool busy_ = false;
  bool jiraAvailable_ = false;
  std::optional<InboxProblem> problem_;
  ConversationTicks ticks_;
  int seenEvents_ = -1;
  std::optional<QString> activeClipId_;
  bool clipLoading_ = false;
  QDateTime lastTypingSentAt_ = QDateTime::fromMSecsSinceEpoch(0);
  bool visitorTyping_ = false;
  bool hasOlder_ = false;
  bool loadingOlder_ = false;
  std::optional<double> uploadProgress_;
  std::optional<QString> messageActionId_;
  std::optional<InboxMediaCapabilities> mediaCaps_;
  QString mediaNoteKey_;
  QString mediaNoteKind_;
  std::optional<DeliveryCallResult> deliveryCall_;
  QString agentName_;
  QString department_;
  // A text whose send failed, and the newest message known when it went: pressed again, the
  // same text is looked for on the server before it is posted.
  struct FailedSend {
    QString text;
    std::optional<InboxMessage> after;
  };
  std::optional<FailedSend> failedSend_;
  platform::Timer typingTimer_;
  std::unique_ptr<platform::KeyedListModel<InboxRow, QString>> rows_;
  std::unique_ptr<chat::VoicePlayer> player_;
  std::unique_ptr<QTemporaryDir> shareDir_;
};

}  // namespace tarn::inbox
