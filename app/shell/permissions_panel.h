#pragma once
// The permissions page (route "/onboarding/permissions"). A desktop session asks no run-time
// permission: the page says, for each permission the app uses here, what the desktop answers
// instead — the microphone is "granted" when the media framework finds an input device, the
// notifications when a freedesktop notification service runs. A fact that cannot be queried
// counts as not granted, never as granted. Nothing here prompts the user, so a due onboarding
// ends when the user continues (finish()), after seeing what the desktop answered.
// The state object of the screen "PermissionsPanel": it checks at its start and again each
// time the app returns to the foreground (its lifecycle observer ends with it).
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/screens/screen_state.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tarn::shell {

// What the desktop knows of the facility behind a permission.
enum class DesktopFacility { present, absent, unknown };

// The status a desktop facility stands for, and the text key that says what it means.
struct DesktopPermissionAnswer {
  types::AppPermissionStatus status = types::AppPermissionStatus::denied;
  QString meaningKey;
  bool operator==(const DesktopPermissionAnswer&) const = default;
};
DesktopPermissionAnswer desktopPermissionAnswer(types::AppPermission permission, DesktopFacility facility);

// The permissions this page shows on the desktop, in order.
QList<types::AppPermission> desktopPermissions();

struct PermissionRow {
  QString key;  // the permission's member name
  QString titleKey;
  QString status;  // the status's member name
  QString statusKey;
  QString meaningKey;
  QString tone;
  bool operator==(const PermissionRow&) const = default;
};
using PermissionRowModel = platform::KeyedListModel<PermissionRow>;

class PermissionsPanelState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QAbstractListModel* rows READ rowsModel CONSTANT)
  Q_PROPERTY(bool checked READ checked NOTIFY checkedChanged)
  Q_PROPERTY(bool onboardingDue READ onboardingDue CONSTANT)

 public:
  struct Deps {
    std::function<DesktopFacility(types::AppPermission)> probe;  // empty: every fact unknown
    bool onboardingDue = false;                                  // read once, at the start
    std::function<void()> endOnboarding;
  };
  explicit PermissionsPanelState(Deps deps, QObject* parent = nullptr, platform::AppLifecycleHub* hub = nullptr);
  ~PermissionsPanelState() override;

  QAbstractListModel* rowsModel() const { return rows_; }
  const PermissionRowModel& rows() const { return *rows_; }
  bool checked() const { return checked_; }
  bool onboardingDue() const { return deps_.onboardingDue; }
  types::AppPermissionStatus status(types::AppPermission permission) const;

  // Asks every fact again (at the start and when the app comes back to the front).
  Q_INVOKABLE void checkAll();
  // The row's action: the desktop has no prompt, so it asks the fact again.
  Q_INVOKABLE void request(const QString& permission);
  // "Continue": the user is done with the page.
  Q_INVOKABLE void finish();

 signals:
  void checkedChanged();

 protected:
  void onStart() override;

 private:
  platform::AppLifecycleHub* hub_;
  Deps deps_;
  PermissionRowModel* rows_ = nullptr;  // a child
  QHash<int, types::AppPermissionStatus> statuses_;
  bool checked_ = false;
  bool ended_ = false;
};

}  // namespace tarn::shell
