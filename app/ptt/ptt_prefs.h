#pragma once
// The device's push-to-talk choices that are not the server's: the talk-key preferences
// (`PttKeyPrefs`, stored as JSON under "velk.ptt.prefs") and the channel last switched to
// ("velk.ptt.last_used"). Both keys are device-wide (no account prefix): they survive restarts
// and account switches. Reading is tolerant, field by field; a failed write is ignored (the
// value in memory stays as chosen).
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class SecureStore;
}

namespace tarn::ptt {

class PttNativeBridge;

struct PttKeyPrefs {
  bool headset = true;
  bool hardware = false;
  QString volumeKey = QStringLiteral("off");  // "up", "down" or "off"
  types::PttDesktopKey desktopKey = types::PttDesktopKey::ctrlShiftSpace;
  QSet<QString> recentOpen;  // channels whose recent section is open
  bool operator==(const PttKeyPrefs&) const = default;
};

// Any text: what cannot be read gives that field's default.
PttKeyPrefs readPttKeyPrefs(const QString& stored);
// Keys in the stored order; `recent_open` sorted by code units.
QString pttKeyPrefsText(const PttKeyPrefs& prefs);
// The label of a desktop key; "" for `off` (its label is a text of the catalogue).
QString pttDesktopKeyLabel(types::PttDesktopKey key);

class PttKeyPrefsHolder : public QObject {
  Q_OBJECT
 public:
  PttKeyPrefsHolder(core::SecureStore* store, std::shared_ptr<PttNativeBridge> host);
  const PttKeyPrefs& value() const { return value_; }
  // Defaults at once, then the stored value; the host is told the key choices in any case.
  QCoro::Task<void> load();
  // The new value at once; stored after the host has been told.
  QCoro::Task<void> update(PttKeyPrefs prefs);

 signals:
  void changed();

 private:
  QCoro::Task<void> pushKeySettings();

  core::SecureStore* store_;
  std::shared_ptr<PttNativeBridge> host_;
  PttKeyPrefs value_;
  bool touched_ = false;  // an update came before the stored value was read
  platform::Lifetime lifetime_;
};

class PttLastUsedChannel : public QObject {
  Q_OBJECT
 public:
  explicit PttLastUsedChannel(core::SecureStore* store);
  const std::optional<QString>& value() const { return value_; }
  // Reads the stored id unless one was set meanwhile.
  QCoro::Task<void> load();
  void set(const QString& channelId);

 signals:
  void changed();

 private:
  core::SecureStore* store_;
  std::optional<QString> value_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::ptt
