#pragma once
// The voicemail screen's state for QML (VoicemailScreen.qml, route "/voicemail"): the mailboxes
// the user opens (their own personal ones, then the shared ones), the selected mailbox and folder,
// its messages (the part `messages`, VoicemailMessageList), the message in the detail pane, and
// the actions on a message (the part `actions`):
// play and scrub, move between folders, claim and release in a shared mailbox, delete (the screen
// asks first), call back and the transcript. What a user may do follows the mailbox: the owner
// manages a personal one, a member a shared one, and a supervisor releases and deletes any claim.
// While a shared mailbox is listed the screen follows its changes on the events socket; a
// reconnect reloads the list once.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/voicemail/public/voicemail.h"
#include "app/voicemail/voicemail_message_actions.h"
#include "app/voicemail/voicemail_message_list.h"
#include "app/voicemail/voicemail_message_player.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::voicemail {

// The menu of a message in the selected mailbox: the action ids the user may choose, in order.
struct MessageRights {
  QString myUserId;
  bool owns = false;        // the selected mailbox is the user's own personal one
  bool sharedRole = false;  // the selected mailbox is shared and the user has a role in it
  bool supervisor = false;
};
QStringList allowedActions(const VoicemailMessage& m, const MessageRights& rights);
// The handled-by key of a message in a shared mailbox ("" when none) and its name argument.
struct HandledBy {
  QString key;
  QString name;
  bool operator==(const HandledBy&) const = default;
};
HandledBy handledBy(const VoicemailMessage& m, bool shared, const QString& myUserId,
                    const QHash<QString, QString>& memberNames);

// A text of the shell's catalogue (the key itself without a shell), and a message's title: the
// caller's name, else the number, else "unknown".
QString voicemailText(const QString& key, const QVariantMap& args = {});
QString messageTitle(const VoicemailMessage& m);

// The selected message as the detail pane shows it; `shown` is false (and the rest empty) while
// none is selected or listed. `choices` is the message's menu (entries made from constants).
struct VoicemailMessageDetail {
  Q_GADGET
  Q_PROPERTY(bool shown MEMBER shown)
  Q_PROPERTY(QString messageId MEMBER messageId)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString number MEMBER number)
  Q_PROPERTY(qint64 durationMs MEMBER durationMs)
  Q_PROPERTY(QVariantList choices MEMBER choices)
  QML_VALUE_TYPE(voicemailMessageDetail)

 public:
  bool shown = false;
  QString messageId;
  QString title;
  QString subtitle;
  QString number;
  qint64 durationMs = 0;
  QVariantList choices;
  bool operator==(const VoicemailMessageDetail&) const = default;
};

struct MailboxChoice {
  QString id;
  QString label;
  bool operator==(const MailboxChoice&) const = default;
};

class VoicemailScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "failed", "empty" or "ready": the mailbox list.
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  // Where the settings button leads: the settings of the user's own mailbox while it is the one
  // shown, the setup page while the user has no mailbox of their own; "" hides the button.
  Q_PROPERTY(QString settingsLocation READ settingsLocation NOTIFY changed)
  Q_PROPERTY(QAbstractItemModel* mailboxes READ mailboxes CONSTANT)
  Q_PROPERTY(int mailboxCount READ mailboxCount NOTIFY changed)
  Q_PROPERTY(int mailboxIndex READ mailboxIndex NOTIFY changed)
  Q_PROPERTY(QString folder READ folder NOTIFY changed)
  Q_PROPERTY(int newCount READ newCount NOTIFY changed)
  Q_PROPERTY(bool liveOff READ liveOff NOTIFY changed)
  // The selected folder's messages and their rows (VoicemailMessageList).
  Q_PROPERTY(tarn::voicemail::VoicemailMessageList* messages READ messages CONSTANT)
  Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
  // The recorded length of the selected message.
  Q_PROPERTY(double selectedLengthMs READ selectedLengthMs NOTIFY changed)
  // The selected message as the detail pane shows it.
  Q_PROPERTY(tarn::voicemail::VoicemailMessageDetail detail READ detail NOTIFY changed)
  Q_PROPERTY(tarn::voicemail::VoicemailMessageActions* actions READ actions CONSTANT)
  Q_PROPERTY(tarn::voicemail::VoicemailMessagePlayer* player READ player CONSTANT)

 public:
  explicit VoicemailScreenState(QObject* parent = nullptr);
  ~VoicemailScreenState() override;

  QString phase() const { return phase_; }
  QString settingsLocation() const;
  QAbstractItemModel* mailboxes() const;
  int mailboxCount() const { return int(boxes_.size()); }
  int mailboxIndex() const;
  QString folder() const { return folder_; }
  int newCount() const;
  bool liveOff() const;
  VoicemailMessageList* messages() const { return messages_; }
  QString selectedId() const { return selectedId_; }
  double selectedLengthMs() const;
  VoicemailMessageDetail detail() const;
  VoicemailMessageActions* actions() const { return actions_; }
  VoicemailMessagePlayer* player() const { return player_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void switchMailbox(int index);
  Q_INVOKABLE void switchFolder(const QString& folder);
  Q_INVOKABLE void select(const QString& messageId);
  Q_INVOKABLE void refresh();

  // What the parts read and change: the selected mailbox and its rights; a moved message's
  // count in its mailbox.
  QString selectedBoxId() const { return selectedBoxId_; }
  const VoicemailBox* selectedBox() const;
  MessageRights rights() const;
  std::shared_ptr<core::ApiClient> api();
  void countMoved(const VoicemailMessage& m, const QString& folder);

 signals:
  void changed();
  // A toast: the text key (under "app.") and its arguments.
  void toast(const QString& key, const QVariantMap& args);
  void deleteAsked(const QString& messageId, const QString& title);
  // The audio of an export is here: the file chooser opens on this file (the user's documents
  // folder and the name of the message in its real format).
  void exportReady(const QUrl& suggestedFile);
  // The transcript sheet's content, loaded ("screeningCallId": the message's call, "" without).
  void transcriptReady(const QVariantMap& sheet);
  // The assistant screened that call: the sheet's link {id, subtitle, route}. Nothing comes when
  // it did not, or when the lookup failed.
  void transcriptScreening(const QString& callId, const QVariantMap& link);

 private:
  void loadMailboxes();
  void follow();

  QString phase_ = QStringLiteral("loading");
  QString myUserId_;
  QList<VoicemailBox> boxes_;
  QString selectedBoxId_;
  QString folder_ = QStringLiteral("new");
  QString selectedId_;
  bool live_ = false;
  bool wasLive_ = false;
  std::unique_ptr<platform::KeyedListModel<MailboxChoice, QString>> boxModel_;
  platform::Subscription stream_;
  quint64 loadGeneration_ = 0;
  bool started_ = false;
  VoicemailMessageActions* actions_;
  VoicemailMessagePlayer* player_;
  VoicemailMessageList* messages_;
};

}  // namespace tarn::voicemail
