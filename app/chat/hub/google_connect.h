#pragma once
// The connect panel of the Google sheets: Connect asks the server for the sign-in page of the
// user's Google link (opened only on the provider's own sign-in host over https) and opens it
// in the browser; the sheet's "Check again" then reads the link anew. Once the page was opened,
// each return of the app to the front tells the owner to read the link again (statusStale),
// so a link made in the browser shows at once.
// Threading: event loop only.

#include "app/chat/service/google_chat_service.h"
#include "app/platform/async/alive.h"
#include "app/platform/screens/resume_hooks.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

// The account's Google link as the sheets read it: none when it cannot be read (logged; the
// sheet stays undecided and its own call decides).
QCoro::Task<std::optional<GoogleIntegrationStatus>> readGoogleLink(std::shared_ptr<GoogleChatService> google);
// After "Check again": the link is still not usable.
bool stillNotLinked(const std::optional<GoogleIntegrationStatus>& status);

class GoogleConnectState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString installId READ installId WRITE setInstallId NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool opened READ opened NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)

 public:
  explicit GoogleConnectState(QObject* parent = nullptr);
  ~GoogleConnectState() override;

  QString installId() const { return installId_; }
  void setInstallId(const QString& id);
  bool busy() const { return busy_; }
  bool opened() const { return opened_; }
  QString problemKey() const { return problemKey_; }

  // Opens the sign-in page of the install (not while busy, nor without an install).
  Q_INVOKABLE void connectAccount();

 signals:
  void changed();
  // Back in front after the sign-in page was opened: the link's status is to be read again.
  void statusStale();

 private:
  QCoro::Task<void> run(QString installId);

  QString installId_;
  QString problemKey_;
  bool busy_ = false;
  bool opened_ = false;
  platform::Lifetime lifetime_;
  platform::GoogleStatusRecheck recheck_;
};

// The Google account page ("/settings/google"): the link's status ("loading", "failed",
// "unusable" or "usable"), Check again, and Disconnect (asked first by the page): the server
// ends the user's link of the install, then the status is read again. A refusal of the
// integration itself is not shown (the status read after it tells), other failures are.
class GoogleAccountState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString installId READ installId NOTIFY changed)
  Q_PROPERTY(QString connectHintKey READ connectHintKey NOTIFY changed)
  Q_PROPERTY(bool stillNotConnected READ stillNotConnected NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)

 public:
  explicit GoogleAccountState(QObject* parent = nullptr);
  ~GoogleAccountState() override;

  QString phase() const;
  QString installId() const { return status_ ? status_->installId.value_or(QString()) : QString(); }
  QString connectHintKey() const;
  bool stillNotConnected() const { return stillNotConnected_; }
  bool busy() const { return busy_; }
  QString problemKey() const { return problemKey_; }

  Q_INVOKABLE void reload();
  Q_INVOKABLE void checkAgain();
  Q_INVOKABLE void disconnectAccount();

 signals:
  void changed();

 private:
  QCoro::Task<void> read(bool checking);
  QCoro::Task<void> runDisconnect(QString installId);

  std::optional<GoogleIntegrationStatus> status_;
  bool reading_ = false;
  bool readFailed_ = false;
  bool stillNotConnected_ = false;
  bool busy_ = false;
  QString problemKey_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::hub
