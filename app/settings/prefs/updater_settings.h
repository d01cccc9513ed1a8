#pragma once
// The host updater's automatic-check setting (updaterSettingsProvider) and the settings hub's
// desktop update section ("DesktopUpdaterSection") over it. The first read runs after the build:
// automatic, then managed, from the updater channel; a host without an updater (this Linux build)
// answers "not implemented", and the section then shows automatic checks on and changeable.
// A setting the administrator's profile fixes (managed) is never changed from here.
// Threading: event loop only.

#include "app/platform/screens/screen_state.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

namespace tarn::settings {

struct UpdaterSettings {
  bool automatic = true;
  bool managed = false;
  bool loaded = false;  // the first read has ended, answered or not
  bool operator==(const UpdaterSettings&) const = default;
};

class UpdaterSettingsNotifier final : public platform::Notifier<UpdaterSettings> {
 public:
  UpdaterSettings build(platform::Ref& ref) override;
  QCoro::Task<void> load();
  // Shown at once, then sent to the host; a managed setting stays as it is.
  QCoro::Task<void> setAutomatic(bool on);
};

extern const platform::NotifierProvider<UpdaterSettingsNotifier> updaterSettingsProvider;

class DesktopUpdaterSectionState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
  Q_PROPERTY(bool changeable READ changeable NOTIFY changed)
  Q_PROPERTY(QString hintKey READ hintKey NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)

 public:
  explicit DesktopUpdaterSectionState(QObject* parent = nullptr);
  ~DesktopUpdaterSectionState() override;
  bool automatic() const { return settings_.automatic; }
  bool changeable() const { return settings_.loaded && !settings_.managed; }
  QString hintKey() const;
  bool checking() const { return checking_; }
  Q_INVOKABLE void setAutomatic(bool on);
  // The host's updater checks and shows its own window; without one the app checks the
  // server's versions and answers with a notice.
  Q_INVOKABLE void checkNow();

 signals:
  void changed();
  void notice(const QString& key);

 protected:
  void onStart() override;

 private:
  UpdaterSettings settings_;
  bool checking_ = false;
};

}  // namespace tarn::settings
