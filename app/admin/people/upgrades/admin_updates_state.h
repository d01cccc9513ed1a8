#pragma once
// The updates page: the installed version, the release channel's last check, the release notes,
// and a running upgrade's progress. Holders of "system.operations:write" may check now and start
// the upgrade (after the console's confirmation, with its step-up). While an upgrade is pending or
// running, and while the server does not answer after it was busy (it restarts), the page polls
// every 5 s; it stops at the first load that finds the server idle and reachable, and when the
// page closes.
// Threading: event loop only.

#include "app/admin/people/upgrades/admin_upgrades.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::auth {
class StepUpPrompter;
}

namespace tarn::admin {

// What a release notes card shows: {key, version, versionSent, date, security, securityTone,
// summary, sections: [{labelKey, items: [[{text, kind}]]}]}.
QVariantMap releaseNotesView(const ReleaseNotes& notes, const QLocale& locale);

class AdminUpdatesState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "unavailable", "error", "normal"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool installing READ installing NOTIFY changed)
  Q_PROPERTY(bool restarting READ restarting NOTIFY changed)
  Q_PROPERTY(bool confirming READ confirming NOTIFY changed)

 public:
  explicit AdminUpdatesState(QObject* parent = nullptr);
  ~AdminUpdatesState() override;

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  QVariantMap view() const;
  bool checking() const { return checking_; }
  bool installing() const { return installing_; }
  bool restarting() const { return restarting_; }
  bool confirming() const { return confirming_; }
  bool pollArmed() const { return poll_.isActive(); }
  const std::optional<UpgradeCheck>& check() const { return check_; }
  const std::optional<UpgradeStatus>& status() const { return status_; }

  Q_INVOKABLE void setScreen(QObject* stepUp, QObject* page);
  // The view's language tag ("" for none); a new tag (or the first call) loads.
  Q_INVOKABLE void setLocale(const QString& tag);
  Q_INVOKABLE void reload();
  Q_INVOKABLE void checkNow();
  Q_INVOKABLE void install();
  Q_INVOKABLE void answerConfirm(bool confirmed);

  QCoro::Task<void> reloadTask();
  QCoro::Task<void> checkNowTask();
  QCoro::Task<void> installTask();

 signals:
  void changed();
  // A toast: a full text key, or the console's error key.
  void toast(const QString& key);
  void reloaded();
  void confirmAnswered(bool confirmed);

 private:
  bool canOperate() const { return scopes_.contains(QStringLiteral("system.operations:write")); }
  QString errorKeyOf(std::exception_ptr thrown) const;

  std::optional<UpgradeCheck> check_;
  std::optional<UpgradeStatus> status_;
  QString errorKey_;
  bool loaded_ = false;
  bool unavailable_ = false;
  bool restarting_ = false;
  bool checking_ = false;
  bool installing_ = false;
  bool confirming_ = false;
  std::optional<QString> locale_;
  bool localeSet_ = false;
  QSet<QString> scopes_;
  platform::Timer poll_;
  QPointer<auth::StepUpPrompter> stepUp_;
  QPointer<QObject> page_;
  bool watching_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
