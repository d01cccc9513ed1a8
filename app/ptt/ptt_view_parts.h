#pragma once
// The parts of one channel's screen state (PttView): the floor (`st.floor`: the talk button,
// its hint and the desktop talk key, a global hot key while the screen shows) and the people
// (`st.people`: who is online, speaking first, and the recent transmissions).
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/ptt/ptt_state.h"
#include "app/ptt/ptt_talk_key.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::ptt {

class PttView;

class PttFloorView : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool talkEnabled READ talkEnabled NOTIFY changed)
  Q_PROPERTY(QString talk READ talk NOTIFY changed)
  Q_PROPERTY(bool onAir READ onAir NOTIFY changed)
  Q_PROPERTY(QVariant hint READ hintValue NOTIFY changed)
  Q_PROPERTY(QString desktopKey READ desktopKey NOTIFY changed)
  Q_PROPERTY(QVariantList desktopKeys READ desktopKeys CONSTANT)

 public:
  explicit PttFloorView(PttView& view);

  bool talkEnabled() const;
  // "idle", "requesting" or "talking".
  QString talk() const;
  bool onAir() const;
  QVariantMap hint() const;
  QVariant hintValue() const { return hint(); }
  // The member name of the chosen desktop talk key, and every choice as {name, label}.
  QString desktopKey() const;
  QVariantList desktopKeys() const;

  Q_INVOKABLE void press();
  Q_INVOKABLE void releaseTalk();
  Q_INVOKABLE void chooseDesktopKey(const QString& name);

  // The chosen desktop key is a global hot key while `shown` (none for "off").
  void bindTalkKey(bool shown);
  void unbind();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  PttView& view_;
  std::optional<types::PttDesktopKey> boundKey_;
  std::unique_ptr<PttDesktopKeyBinder> talkKey_;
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

class PttPeopleView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* online READ onlineObject CONSTANT)
  Q_PROPERTY(int onlineCount READ onlineCount NOTIFY changed)
  Q_PROPERTY(bool onlineShown READ onlineShown NOTIFY changed)
  Q_PROPERTY(QObject* recent READ recentObject CONSTANT)
  Q_PROPERTY(int recentCount READ recentCount NOTIFY changed)
  Q_PROPERTY(bool recentOpen READ recentOpen NOTIFY changed)

 public:
  explicit PttPeopleView(PttView& view);

  QObject* onlineObject() { return &online_; }
  int onlineCount() const { return online_.size(); }
  bool onlineShown() const;
  QObject* recentObject() { return &recent_; }
  int recentCount() const { return recent_.size(); }
  bool recentOpen() const;

  Q_INVOKABLE void toggleRecent();

  // The rows again from the view's state.
  void rebuild();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  PttView& view_;
  platform::KeyedListModel<PttOnlineRow> online_;
  platform::KeyedListModel<PttRecentRow> recent_;
};

}  // namespace tarn::ptt
