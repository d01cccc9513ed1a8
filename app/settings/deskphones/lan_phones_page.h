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

struct ExtensionChoice {
  QString id;
  QString number;
  QString name;
  bool chosen = false;
  bool operator==(const ExtensionChoice&) const = default;
};

// An owner the new extension can be given: a user, or none (id "").
struct DeskPhoneUserChoice {
  QString id;
  QString label;
  bool operator==(const DeskPhoneUserChoice&) const = default;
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

// The claim panel of one phone: vendor, an existing or a new extension, the MAC, provision;
// then how the configuration reaches the phone and its progress (every 5 s, for 10 min).
class DeskPhoneClaimState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mode READ mode NOTIFY changed)  // "known", "manualOnly", "form", "delivery"
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString vendorLabel READ vendorLabelText CONSTANT)
  Q_PROPERTY(bool vendorChoiceShown READ vendorChoiceShown NOTIFY changed)
  Q_PROPERTY(QStringList vendors READ vendors CONSTANT)
  Q_PROPERTY(QString chosenVendor READ chosenVendor NOTIFY changed)
  Q_PROPERTY(bool targetChoiceShown READ targetChoiceShown NOTIFY changed)
  Q_PROPERTY(QString target READ target NOTIFY changed)
  Q_PROPERTY(bool loadingExtensions READ loadingExtensions NOTIFY changed)
  Q_PROPERTY(QAbstractListModel* extensions READ extensions CONSTANT)
  Q_PROPERTY(int extensionCount READ extensionCount NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(bool macShown READ macShown CONSTANT)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool notifyShown READ notifyShown NOTIFY changed)
  Q_PROPERTY(bool notifySent READ notifySent NOTIFY changed)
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
  // The new extension's owner choices, roles userId, label: none, then the first 250 users;
  // empty without users.
  Q_PROPERTY(QAbstractListModel* users READ usersModel CONSTANT)
  Q_PROPERTY(int userCount READ userCount NOTIFY changed)
  Q_PROPERTY(QString chosenUser READ chosenUser NOTIFY changed)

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
  bool vendorChoiceShown() const;
  QStringList vendors() const;
  QString chosenVendor() const;
  bool targetChoiceShown() const { return context_.extensionsRead && context_.extensionsWrite; }
  QString target() const { return target_; }
  bool loadingExtensions() const { return loading_; }
  QAbstractListModel* extensions() { return &shownExtensions_; }
  int extensionCount() const { return shownExtensions_.size(); }
  QString number() const { return number_; }
  bool macShown() const { return !phone_.mac.has_value(); }
  QString errorKey() const { return errorKey_; }
  QString errorText() const { return errorText_; }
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
  const QList<DeskPhoneUserChoice>& users() const { return users_.items(); }
  QAbstractListModel* usersModel() { return &users_; }
  int userCount() const { return std::max(0, users_.size() - 1); }
  QString chosenUser() const { return chosenUser_; }

  Q_INVOKABLE void chooseVendor(const QString& name);
  Q_INVOKABLE void setTarget(const QString& target);
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void chooseExtension(const QString& id);
  Q_INVOKABLE void setNumber(const QString& text);
  Q_INVOKABLE void setName(const QString& text) { name_ = text; }
  Q_INVOKABLE void setMac(const QString& text) { mac_ = text; }
  // Only a user of the loaded list (or "" for none) is taken.
  Q_INVOKABLE void chooseUser(const QString& id);
  Q_INVOKABLE void provision();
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

 signals:
  void changed();
  void toast(const QString& key, const QString& text);

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> run(ProvisionIntent intent);
  QCoro::Task<void> notify();
  QCoro::Task<void> check();
  void refilter();
  void fail(const QString& key);

  FoundPhone phone_;
  Context context_;
  QString title_;
  std::optional<PhoneVendor> vendor_;
  QString target_ = QStringLiteral("existing");
  bool loading_ = true;
  QList<ExtensionChoice> allExtensions_;
  platform::KeyedListModel<ExtensionChoice> shownExtensions_;
  QString search_;
  QString chosenExtension_;
  platform::KeyedListModel<DeskPhoneUserChoice> users_;
  QString chosenUser_;
  QString number_, name_, mac_;
  QString errorKey_, errorText_;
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
