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
#include "app/settings/deskphones/desk_phone_claim_delivery.h"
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

// The claim panel of one phone: what it shows of the phone and which view is up. Its parts: the
// form (DeskPhoneClaimForm, claim.form: vendor, an existing or a new extension, the MAC,
// provision) and the delivery (DeskPhoneClaimDelivery, claim.delivery: how the configuration
// then reaches the phone and its progress). A notice the panel shows is its toast.
class DeskPhoneClaimState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mode READ mode NOTIFY changed)  // "known", "manualOnly", "form", "delivery"
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString vendorLabel READ vendorLabelText CONSTANT)
  Q_PROPERTY(tarn::settings::DeskPhoneClaimForm* form READ form CONSTANT)
  Q_PROPERTY(tarn::settings::DeskPhoneClaimDelivery* delivery READ delivery CONSTANT)
  Q_PROPERTY(QString phoneAddress READ phoneAddress CONSTANT)
  Q_PROPERTY(QString phoneMac READ phoneMac NOTIFY changed)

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
  DeskPhoneClaimDelivery* delivery() const { return delivery_; }
  QString phoneAddress() const { return phone_.addr.value_or(QString()); }
  QString phoneMac() const { return phone_.mac ? formatMac(*phone_.mac) : QString(); }
  const std::optional<ProvisionOutcome>& outcome() const { return delivery_->outcome(); }

  // The page's newer record of the same phone: its server id, version and known flag.
  void phoneChanged(const FoundPhone& phone);
  // What the parts read: the phone as the page last saw it, the panel's context and title.
  const FoundPhone& phone() const { return phone_; }
  const Context& context() const { return context_; }
  // The form's provision took: the MAC it was given, if the phone told none, and the outcome.
  void provisioned(const std::optional<QString>& mac, ProvisionOutcome outcome);

 signals:
  void changed();
  void toast(const QString& key, const QString& text);

 private:
  FoundPhone phone_;
  Context context_;
  QString title_;
  DeskPhoneClaimForm* form_ = nullptr;
  DeskPhoneClaimDelivery* delivery_ = nullptr;
};

}  // namespace tarn::settings
