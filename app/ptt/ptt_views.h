#pragma once
// What the push-to-talk screens show, computed from PttState: the channel list ("/ptt") and one
// channel ("/ptt/:id"). Texts are keys with their values; QML only looks them up and calls the
// operations. The channel view joins its channel when it starts, and when it ends while the
// user talks it gives the floor back and stops the microphone (the microphone goes with its
// screen). Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/ptt/ptt_service.h"
#include "app/ptt/ptt_talk_key.h"

#include <QtCore/QVariantMap>

#include <memory>

namespace tarn::ptt {

struct PttChannelRow {
  QString id;
  QString title;
  QString subtitleKey;  // "" when the subtitle is plain text
  QVariantMap subtitleArgs;
  QString subtitle;
  bool onAir = false;
  bool direct = false;
  bool enabled = false;
  bool joined = false;
  QString route;
  bool operator==(const PttChannelRow&) const = default;
};

struct PttOnlineRow {
  QString userId;
  QString name;  // "" for the own user without a name: the screen says "you"
  bool own = false;
  bool speaking = false;
  bool operator==(const PttOnlineRow&) const = default;
};

struct PttRecentRow {
  QString id;
  QString name;
  QString time;  // hour and minute, local
  int seconds = 0;
  bool priority = false;
  QString reasonKey;  // "" for a reason without a text
  bool operator==(const PttRecentRow&) const = default;
};

// The title of a channel: a direct channel's member names, else its name.
QString pttChannelTitle(const PttChannelInfo& c);
// The first rule of the status line that applies, as a text key with its values.
QVariantMap pttStatusText(const PttState& s, const QString& screenChannelId, qint64 nowMs);
QVariantMap pttTalkHint(const PttState& s, const QString& screenChannelId);
bool pttTalkEnabled(const PttState& s, const QString& screenChannelId);

class PttView : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QObject* channels READ channelsObject CONSTANT)
  Q_PROPERTY(int channelCount READ channelCount NOTIFY changed)
  Q_PROPERTY(bool known READ known NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool here READ here NOTIFY changed)
  Q_PROPERTY(bool linkFailed READ linkFailed NOTIFY changed)
  Q_PROPERTY(bool recorded READ recorded NOTIFY changed)
  Q_PROPERTY(QVariant status READ statusValue NOTIFY changed)
  Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
  Q_PROPERTY(QVariant members READ membersValue NOTIFY changed)
  Q_PROPERTY(bool talkEnabled READ talkEnabled NOTIFY changed)
  Q_PROPERTY(QString talk READ talk NOTIFY changed)
  Q_PROPERTY(bool onAir READ onAir NOTIFY changed)
  Q_PROPERTY(QVariant hint READ hintValue NOTIFY changed)
  Q_PROPERTY(QObject* online READ onlineObject CONSTANT)
  Q_PROPERTY(int onlineCount READ onlineCount NOTIFY changed)
  Q_PROPERTY(bool onlineShown READ onlineShown NOTIFY changed)
  Q_PROPERTY(QObject* recent READ recentObject CONSTANT)
  Q_PROPERTY(int recentCount READ recentCount NOTIFY changed)
  Q_PROPERTY(bool recentOpen READ recentOpen NOTIFY changed)
  Q_PROPERTY(bool direct READ direct NOTIFY changed)
  Q_PROPERTY(QString desktopKey READ desktopKey NOTIFY changed)
  Q_PROPERTY(QVariantList desktopKeys READ desktopKeys CONSTANT)

 public:
  explicit PttView(QObject* parent = nullptr);
  ~PttView() override;

  QString channelId() const { return channelId_; }
  void setChannelId(const QString& id);
  bool loaded() const { return state_.channelsLoaded; }
  bool failed() const { return state_.channelsFailed; }
  QObject* channelsObject() { return channels_.get(); }
  int channelCount() const { return channels_->size(); }
  bool known() const { return channel() != nullptr; }
  QString title() const;
  bool here() const { return !channelId_.isEmpty() && state_.channelId == channelId_; }
  bool linkFailed() const { return here() && state_.link == PttLinkStatus::failed; }
  bool recorded() const { return channel() && channel()->recorded; }
  QVariantMap status() const;
  QString statusTone() const;
  QVariantMap members() const;
  bool talkEnabled() const { return pttTalkEnabled(state_, channelId_); }
  QString talk() const;
  bool onAir() const { return state_.current.has_value(); }
  QVariantMap hint() const { return pttTalkHint(state_, channelId_); }
  QObject* onlineObject() { return online_.get(); }
  int onlineCount() const { return online_->size(); }
  QVariant statusValue() const { return status(); }
  QVariant membersValue() const { return members(); }
  QVariant hintValue() const { return hint(); }
  bool onlineShown() const { return here() && !state_.members.isEmpty(); }
  QObject* recentObject() { return recent_.get(); }
  int recentCount() const { return recent_->size(); }
  bool recentOpen() const;
  bool direct() const { return channel() && channel()->kind == u"direct"; }
  // The member name of the chosen desktop talk key, and every choice as {name, label}.
  QString desktopKey() const;
  QVariantList desktopKeys() const;

  // The channel screen: joins its channel (also the one joined already).
  Q_INVOKABLE void open();
  Q_INVOKABLE void join();
  Q_INVOKABLE void leave();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void press();
  Q_INVOKABLE void releaseTalk();
  // The channel screen is no longer shown (popped, covered) or goes: a talk ends with it.
  Q_INVOKABLE void hidden();
  Q_INVOKABLE void close();
  // Asks the screen to read the status again (the floor's seconds count down).
  Q_INVOKABLE void tick() { emit changed(); }
  Q_INVOKABLE void toggleRecent();
  // The application came back to the front while this screen shows.
  Q_INVOKABLE void resumed();
  Q_INVOKABLE void chooseDesktopKey(const QString& name);
  // The settings sheet's leave row of a private channel: `leftDirect` when the server let go.
  Q_INVOKABLE void leaveDirect();

 signals:
  void changed();
  void notice(const QString& key, const QVariantMap& args);
  void leftDirect();

 private:
  void attach();
  void rebuild();
  void bindTalkKey();
  const PttChannelInfo* channel() const;

  std::shared_ptr<PttService> service_;
  std::shared_ptr<PttKeyPrefsHolder> prefs_;
  platform::Clock* clock_ = nullptr;
  PttState state_;
  QString channelId_;
  int lastNoticeSeq_ = -1;
  bool opened_ = false;
  bool closed_ = false;
  bool shown_ = false;
  std::optional<types::PttDesktopKey> boundKey_;
  QMetaObject::Connection connection_, prefsConnection_;
  // The desktop talk key, while this is a channel's screen.
  std::unique_ptr<PttDesktopKeyBinder> talkKey_;
  std::unique_ptr<platform::KeyedListModel<PttChannelRow>> channels_;
  std::unique_ptr<platform::KeyedListModel<PttOnlineRow>> online_;
  std::unique_ptr<platform::KeyedListModel<PttRecentRow>> recent_;
};

}  // namespace tarn::ptt
