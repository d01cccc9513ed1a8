#pragma once
// DeskPhoneClaimDelivery: how a provisioned phone gets its configuration (claim.delivery in QML):
// the notice sent straight to the phone, the links and login to set it up by hand, and the
// progress the server sees (read every 5 s, for 10 min). What the user is told goes through the
// panel's toast.
// Threading: event loop only.

#include "app/platform/async/clock.h"
#include "app/settings/deskphones/desk_phone_service.h"

#include <QtCore/QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn::settings {

class DeskPhoneClaimState;

// Whether a link the server gave goes over plain HTTP (the scheme "http" in any case): what the
// phone fetches there, its SIP login among it, and the link's own login cross the network
// readable, so the panel warns under the links.
bool isPlainHttpLink(const QString& url);

class DeskPhoneClaimDelivery : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool notifyShown READ notifyShown NOTIFY changed)
  Q_PROPERTY(bool notifySent READ notifySent NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)  // the notice is on its way
  Q_PROPERTY(QString url READ url NOTIFY changed)
  Q_PROPERTY(QString option66 READ option66 NOTIFY changed)
  Q_PROPERTY(bool plainLink READ plainLink NOTIFY changed)  // the URL or option 66 is plain HTTP
  Q_PROPERTY(bool loginShown READ loginShown NOTIFY changed)
  Q_PROPERTY(QString loginShownText READ loginShownText NOTIFY changed)
  Q_PROPERTY(bool webShown READ webShown CONSTANT)
  Q_PROPERTY(QString windowEnd READ windowEnd NOTIFY changed)
  Q_PROPERTY(bool downloaded READ downloaded NOTIFY changed)
  Q_PROPERTY(bool registered READ registered NOTIFY changed)
  Q_PROPERTY(bool polling READ polling NOTIFY changed)

 public:
  explicit DeskPhoneClaimDelivery(DeskPhoneClaimState& claim);
  ~DeskPhoneClaimDelivery() override;

  bool notifyShown() const;
  bool notifySent() const { return notifySent_; }
  bool busy() const { return busy_; }
  QString url() const;
  QString option66() const;
  bool plainLink() const;
  bool loginShown() const;
  QString loginShownText() const;
  bool webShown() const;
  QString windowEnd() const;
  bool downloaded() const { return progress_.downloaded; }
  bool registered() const { return progress_.registered; }
  bool polling() const { return poll_.isActive(); }
  const std::optional<ProvisionOutcome>& outcome() const { return outcome_; }

  // Sends only when the address and MAC the administrator confirmed are the phone's.
  Q_INVOKABLE void sendNotify(const QString& confirmedAddress, const QString& confirmedMac);
  Q_INVOKABLE void revealLogin(bool shown);
  // The value a copy button puts on the clipboard (the password in full): "url", "login", "option66".
  Q_INVOKABLE QString copyValue(const QString& row) const;
  Q_INVOKABLE QString webUrl() const;

  // The provision took: its links are shown and its progress read from now on.
  void begin(ProvisionOutcome outcome);
  // For tests: one poll tick now.
  void tick();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  QCoro::Task<void> notify();
  QCoro::Task<void> check();

  DeskPhoneClaimState& claim_;
  bool busy_ = false;
  bool notifySent_ = false;
  bool loginRevealed_ = false;
  std::optional<ProvisionOutcome> outcome_;
  ProvisionProgress progress_;
  platform::Timer poll_;
  std::chrono::milliseconds pollDeadline_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::settings
