#pragma once
// The calls tab's list for QML (CallsHubList.qml): segments, search, paging, the rows model
// (grouped by their "day" role), calling back a row, and hiding a row with undo.
// Threading: event loop only.

#include "app/core/history/dial_helpers.h"
#include "app/core/history/screened_calls.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/recents/call_block_form.h"
#include "app/recents/calls_hub.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>

namespace tarn::call::captions {
class CaptionsController;
}

namespace tarn::voicemail {
class VoicemailPlayback;
}

namespace tarn::recents {

// An occupied park orbit and who parked its call ("" when the server does not say).
struct ParkedCall {
  int orbit = 0;
  QString parker;
  bool operator==(const ParkedCall&) const = default;
};

// Another call with the same party, as a call's detail lists it.
struct RelatedCall {
  QString id;  // the call's record id
  QString when, direction, talkTime;
  bool operator==(const RelatedCall&) const = default;
};

// One line of a call's transcript as its detail lists it, top to bottom.
struct CallTranscriptLine {
  QString key;      // unique in the list: the line's control key and its place among that key's lines
  QString control;  // "transcript-summary", "transcript-segment", … (several lines may share one)
  QString text;
  bool heading = false;
  bool operator==(const CallTranscriptLine&) const = default;
};

// What the call detail pane shows of a row (all empty for an unknown row).
struct CallDetail {
  Q_GADGET
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString number MEMBER number)
  Q_PROPERTY(QString numberKey MEMBER numberKey)
  Q_PROPERTY(QString direction MEMBER direction)
  Q_PROPERTY(QString talkTime MEMBER talkTime)
  Q_PROPERTY(QString outcome MEMBER outcome)
  Q_PROPERTY(QString when MEMBER when)
  Q_PROPERTY(QString summary MEMBER summary)
  Q_PROPERTY(QString codec MEMBER codec)
  Q_PROPERTY(QString mosGrade MEMBER mosGrade)
  Q_PROPERTY(QString mos MEMBER mos)
  Q_PROPERTY(bool oneWayAudio MEMBER oneWayAudio)
  Q_PROPERTY(bool canCallBack MEMBER canCallBack)
  Q_PROPERTY(QString colleagueId MEMBER colleagueId)
  Q_PROPERTY(QString textNumber MEMBER textNumber)
  Q_PROPERTY(bool canFavourite MEMBER canFavourite)
  Q_PROPERTY(bool favourite MEMBER favourite)
  Q_PROPERTY(QString contactRoute MEMBER contactRoute)
  Q_PROPERTY(bool canSaveContact MEMBER canSaveContact)
  Q_PROPERTY(bool canBlock MEMBER canBlock)
  Q_PROPERTY(bool canJira MEMBER canJira)
  Q_PROPERTY(bool canDisposition MEMBER canDisposition)
  Q_PROPERTY(QString screeningId MEMBER screeningId)
  Q_PROPERTY(QString screeningDetail MEMBER screeningDetail)
  Q_PROPERTY(QString captionTranscript MEMBER captionTranscript)
  Q_PROPERTY(bool onDeviceSummary MEMBER onDeviceSummary)
  QML_VALUE_TYPE(callDetail)

 public:
  QString label, number, numberKey, direction, talkTime, outcome, when, summary, codec;
  QString mosGrade;  // "good", "fair", "poor" or ""
  QString mos;
  bool oneWayAudio = false;
  bool canCallBack = false;
  QString colleagueId;
  QString textNumber;  // the outside number a text can go to, "" for none
  bool canFavourite = false;
  bool favourite = false;
  QString contactRoute;
  bool canSaveContact = false;
  bool canBlock = false;
  bool canJira = false;
  bool canDisposition = false;
  QString screeningId, screeningDetail;
  // Read through CallDetailLists, which keeps their rows while the detail is read again.
  QList<CallTranscriptLine> transcript;  // the transcript sheet's lines, as the voicemail transcript shows them
  QList<RelatedCall> related;            // at most 8, newest first
  QString captionTranscript;             // the call id of the captions this device kept of the call, "" for none
  bool onDeviceSummary = false;
};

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

class CallsHubState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* rows READ rows NOTIFY started)
  Q_PROPERTY(QString segment READ segment NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool localOnly READ localOnly NOTIFY changed)
  Q_PROPERTY(bool searchVisible READ searchVisible NOTIFY changed)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString dialError READ dialError NOTIFY changed)
  // The voicemail segment: the messages of the user's own mailboxes, newest first.
  Q_PROPERTY(QAbstractItemModel* voicemail READ voicemail CONSTANT)
  Q_PROPERTY(int voicemailCount READ voicemailCount NOTIFY changed)
  // The messages still in "new": the voicemail segment's badge (0: none).
  Q_PROPERTY(int voicemailNewCount READ voicemailNewCount NOTIFY changed)
  Q_PROPERTY(bool voicemailLoaded READ voicemailLoaded NOTIFY changed)
  Q_PROPERTY(bool voicemailFailed READ voicemailFailed NOTIFY changed)
  // The user's own mailbox, whose settings the voicemail segment opens ("" while none is known).
  Q_PROPERTY(QString voicemailMailboxId READ voicemailMailboxId NOTIFY changed)
  // The message the player plays at this moment ("" while none plays).
  Q_PROPERTY(QString playingMessageId READ playingMessageId NOTIFY voicemailPlaybackChanged)
  // The sheet that blocks a row's caller (blockCaller fills it and asks to show it).
  Q_PROPERTY(tarn::recents::CallBlockForm* blockForm READ blockForm CONSTANT)
  // The wrap-up sheet of a queue call as the contact centre registers it ("" without one).
  Q_PROPERTY(QString dispositionSheet READ dispositionSheet CONSTANT)
  // The SMS feature's new-text sheet ("" while none is built).
  Q_PROPERTY(QString smsSheet READ smsSheet CONSTANT)
  // The occupied park orbits (roles orbit, parker), read with the history while a user is signed in.
  Q_PROPERTY(QObject* parked READ parkedObject CONSTANT)
  Q_PROPERTY(int parkedCount READ parkedCount NOTIFY changed)
  // The voicemail segment's row to the messages AI agents took (only with "self:read"), and how
  // many of them are unread (0 while not known).
  Q_PROPERTY(bool agentMessagesShown READ agentMessagesShown NOTIFY changed)
  Q_PROPERTY(int agentMessagesUnread READ agentMessagesUnread NOTIFY changed)

 public:
  explicit CallsHubState(QObject* parent = nullptr);
  ~CallsHubState() override;

  QAbstractItemModel* rows() const;
  QString segment() const;
  bool loading() const { return hub_ && hub_->loading(); }
  bool loaded() const { return hub_ && hub_->loaded(); }
  QString errorKey() const { return hub_ ? hub_->error() : QString(); }
  bool hasMore() const { return hub_ && hub_->canLoadMore(); }
  bool localOnly() const { return hub_ && hub_->localOnly(); }
  bool searchVisible() const { return hub_ && hub_->searchVisible(); }
  QString searchText() const { return hub_ ? hub_->searchText() : QString(); }
  void setSearchText(const QString& text);
  int count() const { return hub_ ? hub_->rows().size() : 0; }
  QString dialError() const { return dialError_; }
  QAbstractItemModel* voicemail() const;
  int voicemailCount() const;
  int voicemailNewCount() const;
  bool voicemailLoaded() const { return vmLoaded_; }
  bool voicemailFailed() const { return vmFailed_; }
  QString voicemailMailboxId() const { return vmMailboxId_; }
  QString playingMessageId() const;

  // Starts the list on a segment ("all", "missed", "voicemail"; "" for all).
  Q_INVOKABLE void start(const QString& segment = {});
  Q_INVOKABLE void setSegment(const QString& segment);
  Q_INVOKABLE void refresh();
  // The calls tab came into view (shown, switched to, or the app came back to the front).
  Q_INVOKABLE void scheduleRecentsRefresh();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void toggleSearch();
  // A row's tap: calls the party back when its number passes the check, else nothing.
  Q_INVOKABLE bool callBack(const QString& rowKey, bool video = false);
  Q_INVOKABLE void hide(const QString& rowKey);
  // A light haptic tick where the device has haptics (a swipe's action, a confirmed delete).
  Q_INVOKABLE void hapticTick();
  Q_INVOKABLE void undoHide(const QString& rowKey);
  Q_INVOKABLE tarn::recents::CallDetail detailOf(const QString& rowKey) const;
  Q_INVOKABLE QString firstRowKey() const;
  // The key of the row at `index` of `rows` ("" out of range): "call:" or "vm:" and the id.
  Q_INVOKABLE QString rowKeyAt(int index) const;
  // Copies the row's number to the clipboard.
  Q_INVOKABLE bool copyNumber(const QString& rowKey) const;
  Q_INVOKABLE tarn::recents::VoicemailDetail voicemailDetailOf(const QString& rowKey) const;
  // A menu choice of a voicemail row: "call", "old", "saved", "new", "transcript" or "delete".
  // Returns true when the pane should close (a move or a delete).
  Q_INVOKABLE bool voicemailAction(const QString& rowKey, const QString& value);
  Q_INVOKABLE void loadVoicemail();
  // Plays, pauses or resumes the row's message; a message in "new" that starts is moved to "old".
  // A failure shows as the pane's playError.
  // From a row (`fromRow`), a failure also comes as voicemailPlayFailed, to show as a toast.
  Q_INVOKABLE void voicemailToggle(const QString& rowKey, bool fromRow = false);
  // Seeks the row's message, only while the player holds it.
  Q_INVOKABLE void voicemailSeek(const QString& rowKey, qint64 ms);
  // The row's message leaves the screen: its playback stops (another message's goes on).
  Q_INVOKABLE void voicemailStop(const QString& rowKey);
  // The party of a row that is a colleague: the direct chat with them (opened at /chat/<id>),
  // and their favourite mark.
  Q_INVOKABLE void messageParty(const QString& rowKey);
  // The phone-book contact of an outside party: looked up when the detail shows (personal book
  // first, then the company's); the detail then offers to open it, or to save the number.
  Q_INVOKABLE void lookUpContact(const QString& rowKey);
  Q_INVOKABLE void openContact(const QString& rowKey);
  Q_INVOKABLE void saveContact(const QString& rowKey);
  Q_INVOKABLE void toggleFavourite(const QString& rowKey);
  // Whether the assistant screened an incoming call of the server's history: asked once per call
  // when its detail shows (for a voice message, with its transcript); the detail then links to
  // the screening (screeningId, screeningDetail).
  Q_INVOKABLE void lookUpScreening(const QString& rowKey);
  Q_INVOKABLE void openScreening(const QString& rowKey);
  // The server's transcript of a call of its history: asked once per call when its detail
  // shows; the detail then holds its lines (transcript: [{key, text, heading}]; none: no
  // transcript, or none this user may read).
  Q_INVOKABLE void lookUpTranscript(const QString& rowKey);
  // Fills the block sheet for the row's number (a rule for hidden numbers when it has no digit)
  // and asks the list to show it; nothing is blocked until the sheet is saved.
  Q_INVOKABLE void blockCaller(const QString& rowKey);
  // A Jira issue for the row's call (none for a call kept only here) or voicemail; the outcome
  // comes as a notice.
  Q_INVOKABLE void createCallJiraIssue(const QString& rowKey);
  Q_INVOKABLE void createVoicemailJiraIssue(const QString& rowKey);
  // Picks up the call parked in this orbit by dialling the orbit's code.
  Q_INVOKABLE void pickUpParked(int orbit);
  // The wrap-up sheet for a queue call that was talked (dispositionRequested opens it).
  Q_INVOKABLE void setDisposition(const QString& rowKey);
  CallBlockForm* blockForm() const { return blockForm_; }
  QString dispositionSheet() const;
  QString smsSheet() const;
  QObject* parkedObject() { return parked_.get(); }
  const platform::KeyedListModel<ParkedCall, int>& parked() const { return *parked_; }
  int parkedCount() const { return parked_->size(); }
  bool agentMessagesShown() const { return selfRead_; }
  int agentMessagesUnread() const { return agentUnread_; }
  // A call row's menu: an outside party's contact is looked up first, then rowMenu hands the
  // choices ({value, label, destructive, key}: call, message, open_contact, save, fav, block,
  // delete) to
  // show at (x, y). rowMenuChoose runs a choice other than "delete", which the list confirms.
  Q_INVOKABLE void openRowMenu(const QString& rowKey, qreal x, qreal y);
  Q_INVOKABLE QVariantList rowMenuOf(const QString& rowKey) const;
  Q_INVOKABLE void rowMenuChoose(const QString& rowKey, const QString& value);
  // The heading of a day's first row (the rows' "day" role, an ISO date).
  Q_INVOKABLE QString dayLabel(const QString& isoDate) const;

 signals:
  void started();
  void changed();
  // A short result to show (a text key).
  void notice(const QString& key);
  void noticeWith(const QString& key, const QVariantMap& args);
  void rowMenu(const QString& rowKey, const QVariantList& choices, qreal x, qreal y);
  void blockRequested();
  // A refresh's read of the history ended, read or not (the pull's indicator goes).
  void refreshed();
  void dispositionRequested(const QString& callId);
  // A text to the number, in the SMS feature's sheet.
  void textRequested(const QString& number);
  // The voicemail player moved, paused, ended or failed (several times a second while playing).
  void voicemailPlaybackChanged();
  void voicemailPlayFailed(const QString& text);

 private:
  // The menu's text to an outside caller, when the user has numbers to text from.
  void textParty(const QString& rowKey);
  // Creates the issue for a "call" or "voicemail" id, when Jira is available.
  void createJiraIssue(const QString& source, const QString& id);
  std::unique_ptr<CallsHub> hub_;
  // The captions kept of the last calls, matched to a call's detail.
  std::shared_ptr<call::captions::CaptionsController> captions_;
  QMetaObject::Connection captionsChanged_;
  bool namedByBook_ = false;
  CallerNameIndex names_;
  // By number: the contact's route ("" when the books have none); absent until looked up.
  QHash<QString, QString> contactRoutes_;
  QHash<QString, QString> contactIds_;  // number -> the id of its phone book contact
  // By call id: the assistant's screening of it (none: not screened, or not known yet).
  QHash<QString, std::optional<ScreenedCall>> screenings_;
  // By call id: its transcript (none: none, or not known yet).
  QHash<QString, std::optional<voicemail::TranscriptRecord>> callTranscripts_;
  std::optional<CallRecord> screenableRecord(const QString& rowKey) const;
  void askScreening(const QString& callId);
  QSet<QString> favouriteContacts_;
  CallBlockForm* blockForm_ = nullptr;
  void loadParked();
  std::unique_ptr<platform::KeyedListModel<ParkedCall, int>> parked_;
  QHash<int, QString> unparkDials_;
  int parkedGeneration_ = 0;
  bool userSession_ = false;
  bool jiraAvailable_ = false;
  bool selfRead_ = false;
  bool agentUnreadWatched_ = false;
  int agentUnread_ = 0;
  QString outsideNumberOf(const QString& rowKey) const;
  QCoro::Task<void> findContactRoute(QString number);
  std::shared_ptr<LocalCallLog> log_;
  std::shared_ptr<HiddenCalls> hidden_;
  QString dialError_;
  int refreshSeen_ = 0;
  QString colleagueOf(const QString& rowKey) const;
  QHash<QString, QString> colleagueByExtension_;  // extension -> user id
  bool smsNumbers_ = false;
  QStringList favouriteColleagues_;

 public:
  struct VoicemailRow {
    QString key;
    voicemail::VoicemailMessage message;
    QString caller;
    QString title;
    QString subtitle;
    QString timeText;
    QString day;  // ISO date of the local received day
    bool firstOfDay = false;
    bool operator==(const VoicemailRow&) const = default;
  };

 private:
  const voicemail::VoicemailMessage* messageOf(const QString& rowKey) const;
  void dial(const QString& number);
  std::unique_ptr<platform::KeyedListModel<VoicemailRow>> vm_;
  // The last voicemail load, named again when the books' names change.
  QList<voicemail::VoicemailMessage> vmMessages_;
  QList<DialColleague> vmTeam_;
  void showVoicemailRows();
  void updateNameLookup();
  // A number's name as the rows give it: the user's books first, then the colleagues.
  static QString knownName(const CallerNameIndex& books, const QList<DialColleague>& team, const QString& number);
  // Hands the numbers no colleague and no book names to the company book's lookup.
  void requestCompanyNames();
  QHash<QString, QStringList> transcripts_;  // message id -> texts (empty: none yet)
  // Message id -> its transcript's short line for the row (none: no finished transcript); a
  // message is asked for once while it is listed.
  QHash<QString, std::optional<QString>> snippets_;
  void askSnippets();
  voicemail::VoicemailPlayback& playback();
  std::unique_ptr<voicemail::VoicemailPlayback> playback_;
  QString playErrorId_;
  QString playError_;
  bool vmLoaded_ = false;
  bool vmFailed_ = false;
  quint64 vmGeneration_ = 0;
  int vmNewCount_ = 0;  // the own mailbox's new messages
  QString vmMailboxId_;
};

}  // namespace tarn::recents
