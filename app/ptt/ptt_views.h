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
#include "app/ptt/ptt_view_parts.h"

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
  Q_PROPERTY(tarn::ptt::PttFloorView* floor READ floor CONSTANT)
  Q_PROPERTY(tarn::ptt::PttPeopleView* people READ people CONSTANT)
  Q_PROPERTY(bool direct READ direct NOTIFY changed)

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
  QVariant statusValue() const { return status(); }
  QVariant membersValue() const { return members(); }
  bool direct() const { return channel() && channel()->kind == u"direct"; }
  PttFloorView* floor() const { return floor_; }
  PttPeopleView* people() const { return people_; }

  // What the parts read and use: the state, the screen's channel, the service and the key
  // preferences, reached once the view is attached.
  const PttState& state() const { return state_; }
  const PttChannelInfo* channel() const;
  const std::shared_ptr<PttService>& service() const { return service_; }
  const std::shared_ptr<PttKeyPrefsHolder>& prefs() const { return prefs_; }
  void attach();

  // The channel screen: joins its channel (also the one joined already).
  Q_INVOKABLE void open();
  Q_INVOKABLE void join();
  Q_INVOKABLE void leave();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void refresh();
  // The channel screen is no longer shown (popped, covered) or goes: a talk ends with it.
  Q_INVOKABLE void hidden();
  Q_INVOKABLE void close();
  // Asks the screen to read the status again (the floor's seconds count down).
  Q_INVOKABLE void tick() { emit changed(); }
  // The application came back to the front while this screen shows.
  Q_INVOKABLE void resumed();
  // The settings sheet's leave row of a private channel: `leftDirect` when the server let go.
  Q_INVOKABLE void leaveDirect();

 signals:
  void changed();
  void notice(const QString& key, const QVariantMap& args);
  void leftDirect();

 private:
  void rebuild();

  std::shared_ptr<PttService> service_;
  std::shared_ptr<PttKeyPrefsHolder> prefs_;
  platform::Clock* clock_ = nullptr;
  PttState state_;
  QString channelId_;
  int lastNoticeSeq_ = -1;
  bool opened_ = false;
  bool closed_ = false;
  bool shown_ = false;
  QMetaObject::Connection connection_, prefsConnection_;
  std::unique_ptr<platform::KeyedListModel<PttChannelRow>> channels_;
  PttFloorView* floor_ = nullptr;
  PttPeopleView* people_ = nullptr;
};

}  // namespace tarn::ptt
