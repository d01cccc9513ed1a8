#pragma once
// Push-to-talk without opening a channel's screen: the dialer's strip (the joined channel or one
// to join, leave, hold to talk) with the favourite chips held to talk at once, the quick
// switcher (favourites first, stars, the joined mark) and the colleague picker that starts a
// private channel. Views over PttState; their actions go to PttService. Threading: event loop only.

#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/ptt/ptt_service.h"

#include <QtCore/QVariantMap>

#include <memory>

namespace tarn::ptt {

// Favourites by position, then the others by title ignoring case (code units).
QList<PttChannelInfo> pttSwitcherOrder(const QList<PttChannelInfo>& channels);
// With nothing joined, the channel the strip offers: the last used one, else the first default,
// else the only enabled one; disabled channels are never offered.
const PttChannelInfo* pttPreferredChannel(const PttState& s, const std::optional<QString>& lastUsed);
// The panel texts of the catalogue the shell shows.
PttPanelTexts pttPanelTexts();
// "app.ptt.members" with the count; with an online count, the short form is the online text
// alone and the long one adds it in brackets.
QString pttMembersText(bool shortForm, int members, std::optional<int> online);

struct PttSwitchRow {
  QString id;
  QString title;
  QString subtitle;
  bool direct = false;
  bool joined = false;
  int favourite = 0;  // 0: not a favourite
  bool dividerAfter = false;
  bool operator==(const PttSwitchRow&) const = default;
};

struct PttChipRow {
  QString id;
  QString title;
  bool joined = false;
  bool operator==(const PttChipRow&) const = default;
};

class PttQuickView : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool stripShown READ stripShown NOTIFY changed)
  Q_PROPERTY(bool joined READ joined NOTIFY changed)
  Q_PROPERTY(QString joinedTitle READ joinedTitle NOTIFY changed)
  Q_PROPERTY(QString joinedRoute READ joinedRoute NOTIFY changed)
  Q_PROPERTY(QString preferredTitle READ preferredTitle NOTIFY changed)
  Q_PROPERTY(QString longMembers READ longMembers NOTIFY changed)
  Q_PROPERTY(QString shortMembers READ shortMembers NOTIFY changed)
  Q_PROPERTY(bool talkShown READ talkShown NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QObject* chips READ chipsObject CONSTANT)
  Q_PROPERTY(int chipCount READ chipCount NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)

 public:
  explicit PttQuickView(QObject* parent = nullptr);
  ~PttQuickView() override;

  bool stripShown() const;
  bool joined() const { return joinedChannel() != nullptr; }
  QString joinedTitle() const;
  QString joinedRoute() const;
  QString preferredTitle() const;
  // The joined channel's members line: the long form has the online count in brackets, the
  // short one the online count alone (the long one when no count is known).
  QString longMembers() const;
  QString shortMembers() const;
  bool talkShown() const;
  bool busy() const { return state_.talk != PttTalk::idle; }
  QObject* chipsObject() { return chips_.get(); }
  int chipCount() const { return chips_->size(); }
  QObject* rowsObject() { return rows_.get(); }
  int rowCount() const { return rows_->size(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void leave();
  Q_INVOKABLE void press();
  Q_INVOKABLE void releaseTalk();
  // The strip's pill: joins the preferred channel and answers false, or answers true when the
  // switcher is to open.
  Q_INVOKABLE bool openPill();
  Q_INVOKABLE void switchTo(const QString& channelId);
  Q_INVOKABLE void toggleStar(const QString& channelId);
  Q_INVOKABLE void chipDown(const QString& channelId);
  Q_INVOKABLE void chipUp();

 signals:
  void changed();
  void notice(const QString& key, const QVariantMap& args);

 private:
  void rebuild();
  const PttChannelInfo* joinedChannel() const;
  std::optional<int> onlineCount() const;

  std::shared_ptr<PttService> service_;
  PttState state_;
  std::optional<QString> lastUsed_;
  bool chipHeld_ = false;
  QMetaObject::Connection connection_;
  std::unique_ptr<platform::KeyedListModel<PttChipRow>> chips_;
  std::unique_ptr<platform::KeyedListModel<PttSwitchRow>> rows_;
};

struct PttColleagueRow {
  QString userId;
  QString name;
  QString extension;
  bool selected = false;
  bool operator==(const PttColleagueRow&) const = default;
};

class PttColleaguePickerView : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(QObject* colleagues READ colleaguesObject CONSTANT)
  Q_PROPERTY(int shownCount READ shownCount NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  static constexpr int kMaxSelected = 15;
  explicit PttColleaguePickerView(QObject* parent = nullptr);

  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  QString search() const { return search_; }
  void setSearch(const QString& text);
  QObject* colleaguesObject() { return rows_.get(); }
  int shownCount() const { return rows_->size(); }
  int selectedCount() const { return int(selected_.size()); }
  bool busy() const { return busy_; }
  const QStringList& selected() const { return selected_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void toggle(const QString& userId);
  // Creates the private channel with the selection and joins it.
  Q_INVOKABLE void talk();

 signals:
  void changed();
  // The new channel's route: the page gives way to it.
  void opened(const QString& route);
  void notice(const QString& key);

 private:
  void rebuild();
  QCoro::Task<void> create(QStringList ids);

  QList<contacts::DirectoryEntry> people_;
  QString myId_;
  QString search_;
  QStringList selected_;
  bool loading_ = true;
  bool failed_ = false;
  bool busy_ = false;
  bool started_ = false;
  std::unique_ptr<platform::KeyedListModel<PttColleagueRow>> rows_;
};

// The person page's "Talk to {name}" row: offered once the channel list has loaded without a
// failure; it starts (or finds) the private channel with the colleague and opens its page.
class PttTalkToView : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit PttTalkToView(QObject* parent = nullptr);
  bool offered() const { return offered_; }
  bool busy() const { return busy_; }
  Q_INVOKABLE void start();
  Q_INVOKABLE void talkTo(const QString& userId);

 signals:
  void changed();
  void opened(const QString& route);
  void notice(const QString& key);

 private:
  QCoro::Task<void> create(QString userId);
  std::shared_ptr<PttService> service_;
  QMetaObject::Connection connection_;
  bool offered_ = false;
  bool busy_ = false;
};

}  // namespace tarn::ptt
