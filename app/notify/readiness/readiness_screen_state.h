#pragma once
// The state of the readiness screen ("/readiness"): the phone line's card from the phone state,
// the account's server, and the card's actions (retry the line; when the account has too many
// devices, the dialog that removes one and then sets the phone up again).

#include "app/notify/public/push_readiness.h"
#include "app/notify/public/readiness_line.h"
#include "app/notify/readiness/device_limit.h"
#include "app/platform/screens/screen_state.h"

#include <QtCore/QVariantList>

namespace tarn::notify {

class ReadinessScreenState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool lineShown READ lineShown NOTIFY lineChanged)
  Q_PROPERTY(bool deviceLimit READ deviceLimit NOTIFY lineChanged)
  Q_PROPERTY(QString headlineKey READ headlineKey NOTIFY lineChanged)
  Q_PROPERTY(QString lastError READ lastError NOTIFY lineChanged)
  Q_PROPERTY(QString lastAttempt READ lastAttempt NOTIFY lineChanged)
  Q_PROPERTY(QString server READ server NOTIFY lineChanged)
  // Offered only to a device-only sign-in whose line needs new credentials.
  Q_PROPERTY(bool canReenrol READ canReenrol NOTIFY lineChanged)
  Q_PROPERTY(QString statusKey READ statusKey NOTIFY lineChanged)
  Q_PROPERTY(QString statusTone READ statusTone NOTIFY lineChanged)
  // The open device-removal dialog, none most of the time; busy while its list loads.
  Q_PROPERTY(tarn::notify::DeviceLimitDialogState* deviceDialog READ deviceDialog NOTIFY deviceDialogChanged)
  Q_PROPERTY(bool deviceDialogLoading READ deviceDialogLoading NOTIFY deviceDialogChanged)
  // The report: none before the first check.
  Q_PROPERTY(bool hasReport READ hasReport NOTIFY readinessChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY readinessChanged)
  Q_PROPERTY(QString checkedAt READ checkedAt NOTIFY readinessChanged)
  Q_PROPERTY(int blockingCount READ blockingCount NOTIFY readinessChanged)
  // Summary: the title key and its count, "success", "warning" or "error", and the hint key.
  Q_PROPERTY(QString summaryTitleKey READ summaryTitleKey NOTIFY readinessChanged)
  Q_PROPERTY(int summaryCount READ summaryCount NOTIFY readinessChanged)
  Q_PROPERTY(QString summaryTone READ summaryTone NOTIFY readinessChanged)
  Q_PROPERTY(QString summaryHintKey READ summaryHintKey NOTIFY readinessChanged)
  // Rows to fix (failing and warning, then unknown) and the passed ones; each a map of
  // check, status, titleKey, detailKey, issues [{issue, textKey, fix, fixKey}].
  Q_PROPERTY(QVariantList openChecks READ openChecks NOTIFY readinessChanged)
  Q_PROPERTY(QVariantList passedChecks READ passedChecks NOTIFY readinessChanged)

 public:
  explicit ReadinessScreenState(QObject* parent = nullptr);
  ~ReadinessScreenState() override;

  bool lineShown() const { return card_.shown; }
  bool deviceLimit() const { return card_.deviceLimit; }
  QString headlineKey() const { return card_.headlineKey; }
  QString lastError() const { return card_.lastError; }
  QString lastAttempt() const { return card_.lastAttempt; }
  QString server() const { return server_; }
  bool canReenrol() const { return card_.needsReenrol && deviceOnly_; }
  QString statusKey() const { return status_.key; }
  QString statusTone() const;

  DeviceLimitDialogState* deviceDialog() const { return dialog_; }
  bool deviceDialogLoading() const { return dialogLoading_; }

  Q_INVOKABLE void retryLine();
  // Checks again; nothing while a check runs.
  Q_INVOKABLE void recheck();
  // The fix of an issue row by its fix member name ("recheck", "signIn", "microphone", ...).
  Q_INVOKABLE void fix(const QString& fix);

  bool hasReport() const { return readiness_.report.has_value(); }
  bool checking() const { return readiness_.checking; }
  QString checkedAt() const;
  int blockingCount() const;
  QString summaryTitleKey() const;
  int summaryCount() const;
  QString summaryTone() const;
  QString summaryHintKey() const;
  QVariantList openChecks() const;
  QVariantList passedChecks() const;
  // Lists this user's other devices and opens the dialog; a removal there retries the line.
  Q_INVOKABLE void removeOldDevices();

 signals:
  void lineChanged();
  void deviceDialogChanged();
  void readinessChanged();

 protected:
  void onStart() override;
  void onEnd() override;

 private:
  void refresh();
  void openDeviceDialog(std::optional<QList<call::SipProfileDevice>> devices);
  void closeDeviceDialog();

  PushReadiness readiness_;
  call::PhoneState phone_;
  LineCard card_;
  LineStatus status_;
  QString server_;
  bool deviceOnly_ = false;
  DeviceLimitDialogState* dialog_ = nullptr;  // a child while open
  bool dialogLoading_ = false;
};

}  // namespace tarn::notify
