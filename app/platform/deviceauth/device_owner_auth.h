#pragma once
// Device-owner authentication on the desktop: the computer's own check of the person at the
// keyboard, through PAM, for the user this process runs as. The PAM service says what is asked
// (the account's password, a fingerprint through pam_fprintd, ...); what it asks and tells goes
// through a DeviceOwnerConversation, which the lock screen shows and answers.
// The PAM calls block, so each authentication runs on a thread of its own; its results and the
// conversation's signals arrive on the event loop. Answers are never logged or kept after they
// are handed to PAM.

#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace tarn::platform {

// The PAM service to run: its name, and the folder of service files (empty: the system's).
struct DeviceAuthService {
  QString name = QStringLiteral("tarnphone");
  QString confDir;
  bool operator==(const DeviceAuthService&) const = default;
};
// The run's service; tests put in a folder of their own.
extern const Provider<DeviceAuthService> deviceAuthServiceProvider;

// Whether the computer has the service: without it the app cannot ask the computer to unlock.
bool deviceAuthAvailable(const DeviceAuthService& service);

// A failure of the device-owner authentication, with the code the app lock tells apart:
// "NotAvailable" (no such service, or it cannot run), "LockedOut" (too many tries),
// "NotEnrolled" (the user is not known to it), "AuthFailed" (refused), "Failed" (any other end).
class DeviceAuthError : public std::runtime_error {
 public:
  DeviceAuthError(QString code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// The failure code of a PAM result; empty for PAM_SUCCESS.
QString deviceAuthCode(int pamResult);

class DeviceOwnerConversation : public QObject {
  Q_OBJECT
 public:
  explicit DeviceOwnerConversation(QObject* parent = nullptr);
  ~DeviceOwnerConversation() override;  // cancels a question left open

  // Whether the computer waits for an answer now.
  bool asking() const { return asking_; }
  // Answers the open question (nothing happens without one).
  void answer(const QString& text);
  // Ends the running authentication: it completes as not authenticated.
  void cancel();

  struct Run;  // shared with the authentication's thread
  // The authentication's thread marks a question open, through the event loop.
  void setAsking(bool asking);

 signals:
  // The computer asks: `prompt` as its module words it; a secret is typed without echo.
  void asked(const QString& prompt, bool secret);
  // A line to show (a fingerprint's "place your finger", a module's error).
  void told(const QString& message, bool error);
  void askingChanged();

 private:
  friend QCoro::Task<bool> authenticateDeviceOwner(DeviceAuthService, DeviceOwnerConversation*);
  void begin(std::shared_ptr<Run> run);

  std::shared_ptr<Run> run_;
  bool asking_ = false;
};

// Authenticates the user this process runs as: true when the service accepted, false when the
// conversation was cancelled; any other end throws DeviceAuthError. One conversation serves one
// authentication at a time.
QCoro::Task<bool> authenticateDeviceOwner(DeviceAuthService service, DeviceOwnerConversation* conversation);

}  // namespace tarn::platform
