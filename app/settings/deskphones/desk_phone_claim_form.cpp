/*
 * Holds the state behind the claim form and turns the user's choices into one ProvisionIntent for
 * the service. The constructor starts load(), which fills allExtensions_ and users_; refilter()
 * then publishes the matching slice for display. Setters change local state only, and nothing is
 * written to the server before provision() has checked the choices and started run(). load() and
 * run() are detached and may outlast the form, so both keep a copy of alive_ and test it after
 * their last wait, before touching a member. An outcome goes to claim_, a failure ends up in
 * errorKey_.
 */
#include "app/settings/deskphones/desk_phone_claim_form.h"

#include "app/admin/public/people_seams.h"
#include "app/platform/async/detach.h"
#include "app/platform/models/first_of_each_key.h"
#include "app/settings/deskphones/lan_phones_page.h"

#include <QtCore/QRegularExpression>

namespace tarn::settings {

DeskPhoneClaimForm::DeskPhoneClaimForm(DeskPhoneClaimState& claim)
    : QObject(&claim),
      claim_(claim),
      shownExtensions_(
          [](const ExtensionChoice& e) { return e.id; },
          {platform::listRole("extensionId", &ExtensionChoice::id),
           platform::listRole("number", &ExtensionChoice::number), platform::listRole("name", &ExtensionChoice::name),
           platform::listRole("chosen", &ExtensionChoice::chosen)}),
      users_([](const DeskPhoneUserChoice& u) { return u.id; },
             {platform::listRole("userId", &DeskPhoneUserChoice::id),
              platform::listRole("label", &DeskPhoneUserChoice::label)}) {
  const std::optional<PhoneVendor> v = claim_.phone().shownVendor();
  // A vendor without a wire name cannot be provisioned, so it is not preselected; vendor_ stays
  // empty and the choice is shown.
  if (v && vendorWire(*v)) vendor_ = v;
  const DeskPhoneClaimState::Context& context = claim_.context();
  // Without the right to read extensions there is no list to pick from, so the form starts on a
  // new one.
  if (!context.extensionsRead && context.extensionsWrite) target_ = QStringLiteral("created");
  // A QCoro task runs at once up to its first suspension. With no api the whole load ends inside
  // this constructor.
  platform::detach(load(), QStringLiteral("[settings] desk phone claim load"));
}

// The flag is shared, so a coroutine still waiting can read it after the form is gone.
DeskPhoneClaimForm::~DeskPhoneClaimForm() { *alive_ = false; }

// Where the phone told no vendor the choice stays visible after a pick, so that the pick can still
// be changed.
bool DeskPhoneClaimForm::vendorChoiceShown() const { return !claim_.phone().shownVendor() || !vendor_; }

QStringList DeskPhoneClaimForm::vendors() const {
  QStringList out;
  for (PhoneVendor v : types::allMembers<PhoneVendor>())
    if (vendorWire(v)) out << types::memberName(v);
  return out;
}

QString DeskPhoneClaimForm::chosenVendor() const { return vendor_ ? types::memberName(*vendor_) : QString(); }

bool DeskPhoneClaimForm::targetChoiceShown() const {
  return claim_.context().extensionsRead && claim_.context().extensionsWrite;
}

bool DeskPhoneClaimForm::macShown() const { return !claim_.phone().mac.has_value(); }

void DeskPhoneClaimForm::chooseVendor(const QString& name) {
  const std::optional<PhoneVendor> v = types::fromName<PhoneVendor>(name);
  if (!v || !vendorWire(*v)) return;
  vendor_ = v;
  emit changed();
}

// An error from the last attempt may concern the other target, such as a bad number, so switching
// clears it.
void DeskPhoneClaimForm::setTarget(const QString& target) {
  if (target != u"existing" && target != u"created") return;
  target_ = target;
  errorKey_.clear();
  errorText_.clear();
  emit changed();
}

void DeskPhoneClaimForm::setSearch(const QString& text) {
  search_ = text;
  refilter();
}

void DeskPhoneClaimForm::chooseExtension(const QString& id) {
  chosenExtension_ = id;
  refilter();
}

void DeskPhoneClaimForm::setNumber(const QString& text) { number_ = text; }

// Matches the trimmed search, ignoring case, against number or name: "10" keeps 100 and 310 but
// drops 205 unless its name has it. The limit of 25 counts matches, not rows looked at.
// chosenExtension_ is held apart from the list, so a search that hides the chosen row does not
// undo the choice.
void DeskPhoneClaimForm::refilter() {
  const QString q = search_.trimmed().toLower();
  QList<ExtensionChoice> shown;
  // Iterates over copies, so the chosen mark is set on the shown row and not in allExtensions_.
  for (ExtensionChoice e : allExtensions_) {
    if (!q.isEmpty() && !e.number.toLower().contains(q) && !e.name.toLower().contains(q)) continue;
    e.chosen = e.id == chosenExtension_;
    shown.append(e);
    if (shown.size() == 25) break;
  }
  shownExtensions_.setItems(shown);
  emit changed();
}

QCoro::Task<void> DeskPhoneClaimForm::load() {
  std::shared_ptr<bool> alive = alive_;
  const DeskPhoneClaimState::Context& context = claim_.context();
  // Rights and api are copied out before the first wait, since context belongs to the claim and
  // may be gone afterwards.
  const bool extensionsRead = context.extensionsRead;
  // Users serve only as owners of a new extension, so they are not read without the right to
  // create one.
  const bool usersRead = context.usersRead && context.extensionsWrite;
  QList<ExtensionChoice> list;
  QList<DeskPhoneUserChoice> users;
  QString failure;
  if (context.api) {
    std::shared_ptr<core::ApiClient> api = context.api;
    try {
      if (extensionsRead) {
        QCoro::Task<admin::ExtensionRows> reading = admin::loadExtensionRows(api);
        const admin::ExtensionRows rows = co_await std::move(reading);
        for (const admin::ExtensionSearchRow& e : rows.rows) list.append({e.id, e.number, e.displayName, false});
      }
      if (usersRead) {
        QCoro::Task<admin::UserRows> reading = admin::loadUserRows(api);
        const admin::UserRows rows = co_await std::move(reading);
        for (const admin::UserRow& u : rows.rows) users.append({u.id, admin::userDisplayName(u)});
      }
    } catch (...) {
      failure = admin::adminErrorKey(std::current_exception());
      // If the user read fails, the extensions already read are dropped too; the form shows the
      // error with empty lists.
      list.clear();
      users.clear();
    }
  }
  if (!*alive) co_return;
  loading_ = false;
  allExtensions_ = list;
  // A user the server lists twice is one choice.
  users = platform::firstOfEachKey(std::move(users), &DeskPhoneUserChoice::id, 250);
  if (!users.isEmpty()) {
    const QString none = QStringLiteral("app.lan_phones.user_none");
    const auto& text = claim_.context().text;
    users.prepend({QString(), text ? text(none, {}) : none});
  }
  users_.setItems(std::move(users));
  if (!failure.isEmpty()) errorKey_ = failure;
  // A number typed while the lists were loading is kept.
  if (number_.isEmpty()) {
    QStringList used;
    for (const ExtensionChoice& e : list) used << e.number;
    number_ = admin::suggestExtensionNumber(used);
  }
  // Emits changed() for everything set above, loading_ and errorKey_ included.
  refilter();
}

void DeskPhoneClaimForm::chooseUser(const QString& id) {
  if (!id.isEmpty() && users_.indexOf(id) < 0) return;
  chosenUser_ = id;
  emit changed();
}

void DeskPhoneClaimForm::fail(const QString& key) {
  errorKey_ = key;
  emit changed();
}

// Checks run in the order vendor, target, MAC, and the first that fails ends the call with busy_
// still false. A running request or an outcome already there makes the call do nothing.
void DeskPhoneClaimForm::provision() {
  if (busy_ || claim_.outcome()) return;
  if (!vendor_) return fail(QStringLiteral("app.lan_phones.vendor_pick"));
  const FoundPhone& phone = claim_.phone();
  ProvisionIntent intent;
  intent.phone = phone;
  intent.vendor = *vendor_;
  intent.name = claim_.title().isEmpty() ? vendorLabel(*vendor_) : claim_.title();
  if (target_ == u"created") {
    const QString number = number_.trimmed();
    // Two to eight digits: "101" passes, "7" and "123456789" do not.
    if (!QRegularExpression(QStringLiteral("^\\d{2,8}$")).match(number).hasMatch())
      return fail(QStringLiteral("app.lan_phones.number_required"));
    const QString name = name_.trimmed();
    intent.newExtension = NewExtension{number, name.isEmpty() ? intent.name : name,
                                       chosenUser_.isEmpty() ? std::nullopt : std::optional<QString>(chosenUser_)};
  } else {
    if (chosenExtension_.isEmpty()) return fail(QStringLiteral("app.lan_phones.choose_extension"));
    intent.extensionId = chosenExtension_;
  }
  // A typed MAC counts only if the phone told none. Left blank, it is no error here; the server
  // may still ask for it, which run() reports.
  if (!phone.mac && !mac_.trimmed().isEmpty()) {
    const std::optional<QString> mac = macInText(mac_);
    if (!mac) return fail(QStringLiteral("app.lan_phones.mac_invalid"));
    intent.phone.mac = mac;
  }
  // Set before run() is called, because the task starts at once and clears the flag when it ends.
  busy_ = true;
  errorKey_.clear();
  emit changed();
  platform::detach(run(intent), QStringLiteral("[settings] desk phone provision"));
}

// Takes the intent by value, since provision()'s local is gone once this suspends. The local
// service pointer keeps the service alive for the same wait.
QCoro::Task<void> DeskPhoneClaimForm::run(ProvisionIntent intent) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<DeskPhoneService> service = claim_.context().service;
  std::optional<ProvisionOutcome> out;
  QString key;
  try {
    QCoro::Task<ProvisionOutcome> provisioning = service->provision(intent);
    out = co_await std::move(provisioning);
  } catch (const core::ApiError& e) {
    // These codes get texts of the form's own. The vendor code can also come from the service
    // itself, before a request is sent.
    if (e.code == u"VELK-DISCOVERY-CLAIMED")
      key = QStringLiteral("app.lan_phones.err_claimed");
    else if (e.code == u"VELK-DISCOVERY-MAC-REQUIRED")
      key = QStringLiteral("app.lan_phones.err_mac_required");
    else if (e.code == u"VELK-DISCOVERY-VENDOR-REQUIRED")
      key = QStringLiteral("app.lan_phones.vendor_pick");
    else
      key = admin::adminErrorKey(e);
  } catch (...) {
    key = admin::adminErrorKey(std::current_exception());
  }
  if (!*alive) co_return;
  busy_ = false;
  if (out) {
    claim_.provisioned(intent.phone.mac, std::move(*out));  // redraws the form too
    co_return;
  }
  errorKey_ = key;
  emit changed();
}

}  // namespace tarn::settings
