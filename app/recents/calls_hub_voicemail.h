#pragma once
// CallsHubVoicemail: the calls tab's voice messages (hub.voicemail in QML): the own mailboxes'
// rows, newest first, named as the calls are, with their transcripts' first words; playing them;
// their menu's moves, deletes and transcripts; and the segment's row to the messages AI agents
// took. The messages also go among the calls of "all" through the hub.
// Threading: event loop only.

#include "app/core/history/dial_helpers.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::voicemail {
class VoicemailPlayback;
}

namespace tarn::recents {

class CallsHubState;

// What the voicemail pane shows of a row ("vm:" + id; all empty for an unknown row).
struct VoicemailDetail {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString number MEMBER number)
  Q_PROPERTY(bool canCallBack MEMBER canCallBack)
  Q_PROPERTY(bool canJira MEMBER canJira)
  Q_PROPERTY(QString duration MEMBER duration)
  Q_PROPERTY(QVariantList choices MEMBER choices)
  Q_PROPERTY(bool transcriptAsked MEMBER transcriptAsked)
  Q_PROPERTY(QString transcript MEMBER transcript)
  Q_PROPERTY(bool playing MEMBER playing)
  Q_PROPERTY(qint64 position MEMBER position)
  Q_PROPERTY(qint64 playDuration MEMBER playDuration)
  Q_PROPERTY(QString playError MEMBER playError)
  Q_PROPERTY(QString screeningId MEMBER screeningId)
  Q_PROPERTY(QString screeningDetail MEMBER screeningDetail)
  QML_VALUE_TYPE(voicemailDetail)

 public:
  QString id, title, subtitle;
  QString number;  // formatted
  bool canCallBack = false;
  bool canJira = false;
  QString duration;
  QVariantList choices;  // the row menu's fixed entries: {value, label, destructive, key}
  bool transcriptAsked = false;
  QString transcript;  // its texts once asked for
  bool playing = false;
  qint64 position = 0;      // ms, while the player holds the message
  qint64 playDuration = 0;  // ms: the player's while it holds the message, else the message's length
  QString playError;
  QString screeningId, screeningDetail;
};

class CallsHubVoicemail : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // The messages still in "new": the voicemail segment's badge (0: none).
  Q_PROPERTY(int newCount READ newCount NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // The user's own mailbox, whose settings the voicemail segment opens ("" while none is known).
  Q_PROPERTY(QString mailboxId READ mailboxId NOTIFY changed)
  // The message the player plays at this moment ("" while none plays).
  Q_PROPERTY(QString playingMessageId READ playingMessageId NOTIFY playbackChanged)
  // The segment's row to the messages AI agents took (only with "self:read"), and how many of
  // them are unread (0 while not known).
  Q_PROPERTY(bool agentMessagesShown READ agentMessagesShown NOTIFY changed)
  Q_PROPERTY(int agentMessagesUnread READ agentMessagesUnread NOTIFY changed)

 public:
  explicit CallsHubVoicemail(CallsHubState& hub);
  ~CallsHubVoicemail() override;

  struct Row {
    QString key;
    voicemail::VoicemailMessage message;
    QString caller;
    QString title;
    QString subtitle;
    QString timeText;
    QString day;  // ISO date of the local received day
    bool firstOfDay = false;
    bool operator==(const Row&) const = default;
  };

  QAbstractItemModel* rows() const;
  int count() const;
  int newCount() const { return newCount_; }
  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  QString mailboxId() const { return mailboxId_; }
  QString playingMessageId() const;
  bool agentMessagesShown() const { return selfRead_; }
  int agentMessagesUnread() const { return agentUnread_; }
  // The messages of the last load, and the message of a row ("vm:" + id; null for none).
  const QList<voicemail::VoicemailMessage>& messages() const { return messages_; }
  const voicemail::VoicemailMessage* messageOf(const QString& rowKey) const;

  // Follows the right to read the agents' messages (throws without a sign-in state).
  void followAgentMessages();
  // The rows again from the last load: the names changed, or a snippet came.
  void showRows();
  // The list's search changed: the loaded rows are narrowed as the calls are.
  void searchChanged();
  Q_INVOKABLE tarn::recents::VoicemailDetail detailOf(const QString& rowKey) const;
  // A menu choice of a row: "call", "old", "saved", "new", "transcript", "block" or "delete".
  // Returns true when the pane should close (a move or a delete).
  Q_INVOKABLE bool action(const QString& rowKey, const QString& value);
  Q_INVOKABLE void load();
  // Plays, pauses or resumes the row's message; a message in "new" that starts is moved to "old".
  // A failure shows as the pane's playError.
  // From a row (`fromRow`), a failure also comes as playFailed, to show as a toast.
  Q_INVOKABLE void toggle(const QString& rowKey, bool fromRow = false);
  // Seeks the row's message, only while the player holds it.
  Q_INVOKABLE void seek(const QString& rowKey, qint64 ms);
  // The row's message leaves the screen: its playback stops (another message's goes on).
  Q_INVOKABLE void stop(const QString& rowKey);
  // A Jira issue for the row's message; the outcome comes as a notice.
  Q_INVOKABLE void createJiraIssue(const QString& rowKey);

 signals:
  void changed();
  // The player moved, paused, ended or failed (several times a second while playing).
  void playbackChanged();
  void playFailed(const QString& text);

 private:
  void askSnippets();
  voicemail::VoicemailPlayback& playback();
  CallsHubState& hub_;
  std::unique_ptr<platform::KeyedListModel<Row>> rows_;
  // The last load, named again when the books' names change.
  QList<voicemail::VoicemailMessage> messages_;
  QHash<QString, QStringList> transcripts_;  // message id -> texts (empty: none yet)
  // Message id -> its transcript's short line for the row (none: no finished transcript); a
  // message is asked for once while it is listed.
  QHash<QString, std::optional<QString>> snippets_;
  std::unique_ptr<voicemail::VoicemailPlayback> playback_;
  QString playErrorId_;
  QString playError_;
  bool loaded_ = false;
  bool failed_ = false;
  quint64 generation_ = 0;
  int newCount_ = 0;  // the own mailbox's new messages
  QString mailboxId_;
  bool selfRead_ = false;
  bool agentUnreadWatched_ = false;
  int agentUnread_ = 0;
};

}  // namespace tarn::recents
