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
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <optional>

namespace tarn::auth {
class StepUpPrompter;
}

namespace tarn::admin {

// A release notes card.
struct ReleaseNotesCard {
  Q_GADGET
  Q_PROPERTY(QString version MEMBER version)
  Q_PROPERTY(QString versionSent MEMBER versionSent)
  Q_PROPERTY(QString date MEMBER date)
  Q_PROPERTY(QString security MEMBER security)
  Q_PROPERTY(QString securityTone MEMBER securityTone)
  Q_PROPERTY(QString summary MEMBER summary)
  Q_PROPERTY(QVariantList sections MEMBER sections)

 public:
  QString version;      // as shown
  QString versionSent;  // as the server names it
  QString date;
  QString security;  // a known level, or ""
  QString securityTone;
  QString summary;
  // The item texts' parts: [{labelKey, items: [[{text, kind}]]}].
  QVariantList sections;
  bool operator==(const ReleaseNotesCard&) const = default;
};
ReleaseNotesCard releaseNotesView(const ReleaseNotes& notes, const QLocale& locale);

// A line of the installed card: a text key and its value (or the value's own text key).
struct UpdateInfoRow {
  Q_GADGET
  Q_PROPERTY(QString key MEMBER key)
  Q_PROPERTY(QString valueKey MEMBER valueKey)
  Q_PROPERTY(QString value MEMBER value)

 public:
  QString key;
  QString valueKey;
  QString value;
  bool operator==(const UpdateInfoRow&) const = default;
};

// The running (or last) upgrade's card.
struct UpgradeProgressView {
  Q_GADGET
  Q_PROPERTY(QString state MEMBER state)
  Q_PROPERTY(QString version MEMBER version)
  Q_PROPERTY(QString from MEMBER from)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(QString lineKey MEMBER lineKey)
  Q_PROPERTY(bool running MEMBER running)
  Q_PROPERTY(double progress MEMBER progress)
  Q_PROPERTY(QString phaseKey MEMBER phaseKey)

 public:
  QString state;  // "running", or the result
  QString version;
  QString from;
  QString detail;
  QString lineKey;
  bool running = false;
  double progress = -1;  // 0..1, -1 for a phase without a step
  QString phaseKey;
  bool operator==(const UpgradeProgressView&) const = default;
};

// What the page shows of the last check (all empty before one is read).
struct UpdatesView {
  Q_GADGET
  Q_PROPERTY(QVariantList rows MEMBER rows)
  Q_PROPERTY(QString status MEMBER status)
  Q_PROPERTY(QString statusKey MEMBER statusKey)
  Q_PROPERTY(QString statusTone MEMBER statusTone)
  Q_PROPERTY(QString latest MEMBER latest)
  Q_PROPERTY(QString errorLine MEMBER errorLine)
  Q_PROPERTY(QStringList blockers MEMBER blockers)
  Q_PROPERTY(QString manual MEMBER manual)
  Q_PROPERTY(bool pending MEMBER pending)
  Q_PROPERTY(bool canOperate MEMBER canOperate)
  Q_PROPERTY(bool showCheck MEMBER showCheck)
  Q_PROPERTY(bool showInstall MEMBER showInstall)
  Q_PROPERTY(QString latestSent MEMBER latestSent)
  Q_PROPERTY(QString installedSent MEMBER installedSent)
  Q_PROPERTY(QString installed READ installed)
  Q_PROPERTY(bool hasProgress MEMBER hasProgress)
  Q_PROPERTY(tarn::admin::UpgradeProgressView progress MEMBER progress)
  Q_PROPERTY(QVariantList notes MEMBER notes)
  Q_PROPERTY(bool whatsNew MEMBER whatsNew)
  Q_PROPERTY(bool hasUpdatedNotes MEMBER hasUpdatedNotes)
  Q_PROPERTY(tarn::admin::ReleaseNotesCard updatedNotes MEMBER updatedNotes)
  Q_PROPERTY(bool hasInstalledNotes MEMBER hasInstalledNotes)
  Q_PROPERTY(tarn::admin::ReleaseNotesCard installedNotes MEMBER installedNotes)

 public:
  QVariantList rows;  // UpdateInfoRow, the installed version first
  QString status;
  QString statusKey;
  QString statusTone;
  QString latest;
  QString errorLine;  // a text key while the check failed
  QStringList blockers;
  QString manual;  // the command to copy, where the server cannot upgrade itself
  bool pending = false;
  bool canOperate = false;
  bool showCheck = false;
  bool showInstall = false;
  QString latestSent;
  QString installedSent;
  bool hasProgress = false;
  UpgradeProgressView progress;
  QVariantList notes;  // ReleaseNotesCard, the versions since the installed one
  bool whatsNew = false;
  bool hasUpdatedNotes = false;  // the notes of the version just installed
  ReleaseNotesCard updatedNotes;
  bool hasInstalledNotes = false;  // the installed version's, when nothing newer is listed
  ReleaseNotesCard installedNotes;
  // The installed version as shown.
  QString installed() const { return rows.isEmpty() ? QString() : rows.first().value<UpdateInfoRow>().value; }
  bool operator==(const UpdatesView&) const = default;
};

class AdminUpdatesState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "unavailable", "error", "normal"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(tarn::admin::UpdatesView view READ view NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool installing READ installing NOTIFY changed)
  Q_PROPERTY(bool restarting READ restarting NOTIFY changed)
  Q_PROPERTY(bool confirming READ confirming NOTIFY changed)

 public:
  explicit AdminUpdatesState(QObject* parent = nullptr);
  ~AdminUpdatesState() override;

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  UpdatesView view() const;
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
