#pragma once
// The desktop's own options: bring the window forward for a call, automatic answering (of calls
// and of intercom calls), global hot keys, headset buttons and the template of an outside page
// opened for a call. They hold for this computer and every account on it, in one record under
// "velk.desktop.extras" (no account prefix). Reading never fails: a damaged or partial record
// falls back field by field to the defaults. The outside page's link is call::buildCrmLink
// (app/call/public/call_links.h).
//   desktopExtrasProvider  the options of the run (read once at creation)
// Threading: event loop only.

#include "app/core/history/device_call_log.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::desktop {

inline constexpr const char* kDesktopExtrasKey = "velk.desktop.extras";

struct DesktopPrefs {
  bool focusOnIncoming = true;
  bool autoAnswer = false;
  bool intercomAutoAnswer = false;
  bool hotkeys = true;
  bool headset = true;
  QString externalUrl;

  // The stored record (none or damaged gives the defaults, a damaged field its default).
  static DesktopPrefs fromStored(const std::optional<QString>& text);
  // The record's JSON text, keys in the order of the fields.
  QString toJson() const;
  bool operator==(const DesktopPrefs&) const = default;
};

class DesktopExtras : public QObject {
  Q_OBJECT

 public:
  explicit DesktopExtras(recents::TextStore store, QObject* parent = nullptr);

  const DesktopPrefs& prefs() const { return prefs_; }
  // Reads the record; a store that cannot be read leaves the options as they are, and so
  // does a save made while the read runs.
  QCoro::Task<void> load();
  QCoro::Task<void> save(DesktopPrefs prefs);

 signals:
  void changed();

 private:
  recents::TextStore store_;
  DesktopPrefs prefs_;
  quint64 changes_ = 0;  // each read and save; a read applies only when nothing came after it
};

extern const platform::Provider<std::shared_ptr<DesktopExtras>> desktopExtrasProvider;

}  // namespace tarn::desktop
