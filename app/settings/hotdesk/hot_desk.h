#pragma once
// Hot desking on a shared desk phone: the screen at "/hotdesk?device=<id>" logs the user in on
// that phone (it then rings and calls as them) or off again. Opened without a phone ("/hotdesk",
// from the hub), it reads the phone's QR code with the computer's camera, as a phone's own
// camera app would open the code's velk://hotdesk link.
//   HotDeskApi            POST /api/v1/hot-desk/login {device_id, user_id: null}, .../logout {device_id}
//   hotDeskLoggedInProvider  the phones logged in on from this run (memory only)
//   hotDeskMessageKey     the text key of a failure: busy, not shared, else failed
//   HotDeskScreenState    ("HotDeskScreen") the button, its busy state and the message
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/screens/screen_state.h"
#include "app/platform/state/provider.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace tarn::settings {

class HotDeskApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The session the server answers; HTTP failures pass unchanged.
  QCoro::Task<QJsonObject> login(QString deviceId) const;
  QCoro::Task<QJsonObject> logout(QString deviceId) const;
};

using HotDeskSet = QSet<QString>;
extern const platform::StateProvider<HotDeskSet> hotDeskLoggedInProvider;
HotDeskSet toggledHotDesk(const HotDeskSet& set, const QString& deviceId, bool loggedIn);

// The phone a scanned code names: a velk://hotdesk link whose device, trimmed, is 36 hex digits
// and hyphens, lower-cased; none for any other text.
std::optional<QString> hotDeskDeviceOfCode(const QString& text);

// The message key of a failed login or logout (the reply's problem code decides).
QString hotDeskMessageKey(const std::exception_ptr& failure);

class HotDeskScreenState : public platform::ScreenState {
  Q_OBJECT
  // Configuration: device (the phone's id, "" when the link had none).
  // The phone in use: the configured one, else the one a scanned code named ("" none yet).
  Q_PROPERTY(QString device READ deviceId NOTIFY changed)
  // No phone yet: the screen reads codes with the camera.
  Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
  Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString messageKey READ messageKey NOTIFY changed)
  Q_PROPERTY(bool success READ success NOTIFY changed)

 public:
  explicit HotDeskScreenState(QObject* parent = nullptr);
  ~HotDeskScreenState() override;
  bool loggedIn() const { return loggedIn_; }
  bool busy() const { return busy_; }
  QString messageKey() const { return messageKey_; }
  bool success() const { return success_; }
  QString deviceId() const;
  bool scanning() const { return deviceId().isEmpty(); }

  // A code the camera read while scanning: its phone, or the message that it names none.
  Q_INVOKABLE void takeCode(const QString& text);
  // Logs in when not logged in on this phone from here, else off.
  Q_INVOKABLE void toggle();

 signals:
  void changed();

 protected:
  void onStart() override;

 private:
  QCoro::Task<void> run(bool login);
  void followLogins(const HotDeskSet& set);
  QString scanned_;
  bool loggedIn_ = false;
  bool busy_ = false;
  QString messageKey_;
  bool success_ = false;
};

}  // namespace tarn::settings
