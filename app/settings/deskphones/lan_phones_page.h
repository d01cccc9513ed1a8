#pragma once
// The LAN phones page (the admin console's desk-phones tab, "admin-view-deskPhones"): the
// phones this computer finds, each reported once to the server, and the claim panel of the
// picked one. LanPhonesPageState ("LanPhoneClaimScreen") owns the discovery notifier; nothing
// starts by itself but the load of the server's list. Leaving the page, the app going to the
// background or the LAN going away stops all discovery.
//   phones      keyed rows: key (displayId), title ("" without vendor and model), lines, sourceKey,
//               known, initials (two letters of the vendor, "" for the phone icon), selected
//   claim       DeskPhoneClaimState of the selected phone, or null
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/screens/screen_state.h"
#include "app/platform/state/provider.h"
#include "app/settings/deskphones/desk_phone_claim_form.h"
#include "app/settings/deskphones/desk_phone_service.h"
#include "app/settings/deskphones/discovered_phones.h"
#include "app/settings/deskphones/new_phones_count.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <algorithm>
#include <memory>

namespace tarn::settings {

struct LanPhoneRowView {
  QString key;
  QString title;
  QString lines;
  QString sourceKey;
  bool known = false;
  QString initials;
  bool selected = false;
  bool operator==(const LanPhoneRowView&) const = default;
};

class DeskPhoneClaimState;

class LanPhonesPageState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QAbstractListModel* phones READ phones CONSTANT)
  Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
  Q_PROPERTY(bool listenShown READ listenShown NOTIFY changed)
  Q_PROPERTY(bool scanShown READ scanShown NOTIFY changed)
  Q_PROPERTY(bool listenValue READ listenValue NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QVariantMap progressArgs READ progressArgs NOTIFY changed)
  Q_PROPERTY(QString refusalKey READ refusalKey NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
  Q_PROPERTY(QObject* claim READ claim NOTIFY claimChanged)

 public:
  explicit LanPhonesPageState(QObject* parent = nullptr);
  ~LanPhonesPageState() override;

  QAbstractListModel* phones();
  bool scanning() const;
  bool listenShown() const { return capabilities_.listen; }
  bool scanShown() const { return capabilities_.sweep; }
  bool listenValue() const;
  double progress() const;
  QVariantMap progressArgs() const;
  QString refusalKey() const;
  int count() const;
  QString selectedId() const { return selected_; }
  QObject* claim() const;
  DiscoveredPhonesNotifier* notifier() { return notifier_.get(); }

  Q_INVOKABLE void scan();
  Q_INVOKABLE void listenChanged(bool on);
  // The MAC entry dialog's text: "" when taken (the phone is added and picked), else the error key.
  Q_INVOKABLE QString addPhoneByMac(const QString& text);
  Q_INVOKABLE void select(const QString& key);
  Q_INVOKABLE void stopDiscovery();

 signals:
  void changed();
  void claimChanged();

 protected:
  void onStart() override;
  void onEnd() override;

 private:
  void rebuild();
  void reportOnce(const FoundPhone& phone);
  QCoro::Task<void> report(FoundPhone phone);
  QCoro::Task<void> loadServerPhones();
  QCoro::Task<void> listen(bool on);

  DiscoveryCapabilities capabilities_;
  std::unique_ptr<DiscoveredPhonesNotifier> notifier_;
  std::shared_ptr<DeskPhoneService> service_;
  platform::KeyedListModel<LanPhoneRowView> rows_;
  QSet<QString> reported_;
  QString selected_;
  std::optional<bool> listenRequest_;
  std::unique_ptr<DeskPhoneClaimState> claim_;
  QString claimKey_;
};

// Whether a link the server gave goes over plain HTTP (the scheme "http" in any case): what the
// phone fetches there, its SIP login among it, and the link's own login cross the network
// readable, so the panel warns under the links.
bool isPlainHttpLink(const QString& url);

// The claim panel of one phone: what it shows of the phone and which view is up. Its parts: the
// form (DeskPhoneClaimForm, claim.form: vendor, an existing or a new extension, the MAC,
// provision) and how the configuration then reaches the phone and its progress (every 5 s, for
// 10 min).
class DeskPhoneClaimState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mode READ mode NOTIFY changed)  // "known", "manualOnly", "form", "delivery"
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString vendorLabel READ vendorLabelText CONSTANT)
  Q_PROPERTY(tarn::settings::DeskPhoneClaimForm* form READ form CONSTANT)
  Q_PROPERTY(bool notifyShown READ notifyShown NOTIFY changed)
  Q_PROPERTY(bool notifySent READ notifySent NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)  // the notice to the phone is on its way
  Q_PROPERTY(QString phoneAddress READ phoneAddress CONSTANT)
  Q_PROPERTY(QString phoneMac READ phoneMac NOTIFY changed)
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
  struct Context {
    std::shared_ptr<DeskPhoneService> service;
    std::shared_ptr<core::ApiClient> api;
    bool extensionsRead = false;
    bool extensionsWrite = false;
    bool usersRead = false;
    platform::TimerService* timers = nullptr;
    const platform::Clock* clock = nullptr;
    std::function<QString(const QString& key, const QVariantMap& args)> text;
  };
  DeskPhoneClaimState(FoundPhone phone, Context context, QObject* parent = nullptr);
  ~DeskPhoneClaimState() override;

  QString mode() const;
  QString title() const { return title_; }
  QString vendorLabelText() const;
  DeskPhoneClaimForm* form() const { return form_; }
  bool busy() const { return busy_; }
  bool notifyShown() const;
  bool notifySent() const { return notifySent_; }
  QString phoneAddress() const { return phone_.addr.value_or(QString()); }
  QString phoneMac() const { return phone_.mac ? formatMac(*phone_.mac) : QString(); }
  QString url() const;
  QString option66() const;
  bool plainLink() const;
  bool loginShown() const;
  QString loginShownText() const;
  bool webShown() const { return phone_.addr.has_value(); }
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

  // The page's newer record of the same phone: its server id, version and known flag.
  void phoneChanged(const FoundPhone& phone);
  // For tests: one poll tick now.
  void tick();

  // What the form reads: the phone as the page last saw it, the panel's context and title.
  const FoundPhone& phone() const { return phone_; }
  const Context& context() const { return context_; }
  // The form's provision took: the MAC it was given, if the phone told none, and the outcome.
  void provisioned(const std::optional<QString>& mac, ProvisionOutcome outcome);

 signals:
  void changed();
  void toast(const QString& key, const QString& text);

 private:
  QCoro::Task<void> notify();
  QCoro::Task<void> check();

  FoundPhone phone_;
  Context context_;
  QString title_;
  DeskPhoneClaimForm* form_ = nullptr;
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
