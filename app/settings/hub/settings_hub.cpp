/*
 * Turns the registered settings entries into the flat list of rows the settings hub shows.
 * SettingsHubState::refresh() gathers the state of the screen, entries() turns the registry's rows
 * into views with resolved texts, and layoutHub() filters, sorts and groups them into rows for the
 * list model. Changes of query, search, advanced section or watched providers all lead back to
 * refresh(), which rebuilds the whole list and then emits hubChanged. The layout functions work
 * only on their arguments, while the state object holds what has to last between two refreshes.
 * The remaining functions map an entry's route to a page for the detail pane and an id to a badge
 * colour.
 */
#include "app/settings/hub/settings_hub.h"

#include "app/ai/public/assistant_controller.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/phonebook.h"
#include "app/core/state/permission_state.h"
#include "app/extensions/public/esims.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/device_dnd_bridge.h"
#include "app/registry/host_providers.h"
#include "app/registry/shell_services.h"
#include "app/settings/deskphones/new_phones_count.h"
#include "app/settings/hub/hub_entries.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <algorithm>

namespace tarn::settings {

using shell::SettingsGroup;
using shell::SettingsRowKind;

namespace {

// The order of the sections on screen. layoutHub() walks this array, so entries of a group missing
// from it would pass the filter and still never become rows.
constexpr std::array<SettingsGroup, 5> kGroups = {SettingsGroup::calls, SettingsGroup::phone, SettingsGroup::work,
                                                  SettingsGroup::account, SettingsGroup::advanced};

QString rowKindName(SettingsRowKind kind) {
  switch (kind) {
    case SettingsRowKind::link:
      return QStringLiteral("link");
    case SettingsRowKind::page:
      return QStringLiteral("page");
    case SettingsRowKind::control:
      return QStringLiteral("control");
  }
  // Reached only for a value that is none of the enumerators. Leaving out a default case lets the
  // compiler warn when a new kind is not handled above.
  return {};
}

// Without shell services the key itself is returned, so a label shows something instead of going
// blank. An empty key stands for "no text" and gives an empty string.
QString text(const QString& key) {
  if (key.isEmpty()) return {};
  const shell::ShellServices* services = shell::shellServices();
  return services ? services->text(key) : key;
}

// The desk-phones row names the phones waiting on this subnet once there is one.
QString deskPhonesSubtitle(platform::ProviderContainer& c, const QString& hint) {
  const platform::AsyncValue<int> count = c.read(newDeskPhonesCountProvider);
  const shell::ShellServices* services = shell::shellServices();
  // The usual hint stays while the services are absent, the count has no value yet or no phone is
  // waiting. hasValue() is checked first so that value() is only read when there is one. A count
  // of 0 keeps the hint; 2 gives "2 new phones on this network".
  if (!services || !count.hasValue() || count.value() < 1) return hint;
  return services->text(QStringLiteral("app.lan_phones.settings_found"), 0, {{QStringLiteral("count"), count.value()}});
}

// The values are filled in by position, so they have to follow the field order of HubRow. The
// "entry:" prefix keeps these keys apart from fixed ones such as "advanced" or "heading:calls".
// The hint is not carried over: it serves the search, and the row shows the subtitle.
HubRow entryRow(const HubEntryView& e) {
  return {QStringLiteral("entry:") + e.id,
          QStringLiteral("entry"),
          settingsGroupName(e.group),
          e.id,
          e.title,
          e.subtitle,
          rowKindName(e.kind),
          e.route,
          e.control,
          settingsBadgeTint(e.id)};
}

}  // namespace

// These names go into row keys and the "group" role, so they are identifiers rather than display
// texts; the translated headings come from HubLayoutInput.
QString settingsGroupName(SettingsGroup group) {
  switch (group) {
    case SettingsGroup::calls:
      return QStringLiteral("calls");
    case SettingsGroup::phone:
      return QStringLiteral("phone");
    case SettingsGroup::work:
      return QStringLiteral("work");
    case SettingsGroup::account:
      return QStringLiteral("account");
    case SettingsGroup::advanced:
      return QStringLiteral("advanced");
  }
  return {};
}

// "  QR " becomes "qr", and a query of blanks becomes empty, which counts as not searching. Spaces
// between words are kept.
QString normalizedHubQuery(const QString& query) { return query.trimmed().toLower(); }

// Expects q to be normalized already. The empty query is settled first because every string
// contains the empty string: without that check, search-only entries would show up in the plain
// list.
bool hubEntryMatches(const HubEntryView& e, const QString& q, const std::array<QString, 5>& headings) {
  if (q.isEmpty()) return !e.searchOnly;
  if (e.hiddenWhileSearching) return false;
  // Keywords are compared as they are, while title, hint and heading are lowered here. A match on
  // the heading brings in the whole group: "calls" lists each entry under a heading "Calls" unless
  // it is hidden while searching. Headings are indexed by the enum's numeric value.
  return e.title.toLower().contains(q) || (!e.hint.isEmpty() && e.hint.toLower().contains(q)) ||
         e.keywords.contains(q) || headings[size_t(e.group)].toLower().contains(q);
}

// Takes the entries by value because it filters and sorts them in place. The result depends on the
// arguments alone, so it can be tested without providers or a window.
HubLayout layoutHub(std::vector<HubEntryView> entries, const HubLayoutInput& in) {
  const QString q = normalizedHubQuery(in.query);
  HubLayout out;
  // accountsText and profileText must arrive in lower case, as refresh() prepares them. With an
  // empty query both sections show for a signed-in user; signed out, neither ever does.
  out.accountsShown = in.signedIn && (q.isEmpty() || in.accountsText.contains(q));
  out.profileShown = in.signedIn && (q.isEmpty() || in.profileText.contains(q));
  std::erase_if(entries, [&](const HubEntryView& e) { return !hubEntryMatches(e, q, in.headings); });
  // Sorts by order, then by index: order 10 with index 3 comes before order 10 with index 7, and
  // both come before order 20 with index 1.
  std::stable_sort(entries.begin(), entries.end(), [](const HubEntryView& a, const HubEntryView& b) {
    return a.order != b.order ? a.order < b.order : a.index < b.index;
  });
  // A signed-in user with an empty query never gets this row, because accountsShown is then true.
  if (entries.empty() && !out.accountsShown) out.rows.push_back({QStringLiteral("empty"), QStringLiteral("empty")});
  for (SettingsGroup g : kGroups) {
    const QString name = settingsGroupName(g);
    // Holds pointers into entries, so that vector must not be changed from here on; filtering and
    // sorting are finished by now.
    std::vector<const HubEntryView*> kept;
    for (const HubEntryView& e : entries)
      if (e.group == g) kept.push_back(&e);
    const QString heading = in.headings[size_t(g)];
    // The section folds only outside a search. With a query it takes the ordinary path below, so
    // matches show under a plain heading even while the section is closed.
    if (g == SettingsGroup::advanced && q.isEmpty()) {
      if (kept.empty()) continue;
      HubRow toggle{QStringLiteral("advanced"), QStringLiteral("advanced"), name};
      toggle.title = heading;
      out.rows.push_back(toggle);
      // With four advanced entries, a closed section adds one row and an open one adds five.
      if (in.advancedOpen)
        for (const HubEntryView* e : kept) out.rows.push_back(entryRow(*e));
      continue;
    }
    if (!kept.empty()) {
      HubRow head{QStringLiteral("heading:") + name, QStringLiteral("heading"), name};
      head.title = heading;
      out.rows.push_back(head);
      for (const HubEntryView* e : kept) out.rows.push_back(entryRow(*e));
    }
    // During a search the accounts block becomes a row after the matching account entries, and it
    // may stand there without a heading if none matched. "logout" finds it through the fixed words
    // in accountsText. Without a query no such row is added, and accountsShown alone reports the
    // block.
    if (g == SettingsGroup::account && out.accountsShown && !q.isEmpty())
      out.rows.push_back({QStringLiteral("accounts"), QStringLiteral("accounts"), name});
  }
  // Comes after all groups, so it stays the last row whatever was found.
  if (out.accountsShown) out.rows.push_back({QStringLiteral("signOutAll"), QStringLiteral("signOutAll")});
  return out;
}

// Compares the whole string, including the query part. That is why "/admin?tab=deskPhones" is
// listed next to "/admin"; another tab would not match until it is added.
bool settingsOpensInDetail(const QString& route) {
  static const QStringList kDetail = {QStringLiteral("/settings/forwarding"),
                                      QStringLiteral("/settings/presence-privacy"),
                                      QStringLiteral("/settings/app-lock"),
                                      QStringLiteral("/settings/starred"),
                                      QStringLiteral("/ptt"),
                                      QStringLiteral("/assistant"),
                                      QStringLiteral("/agent"),
                                      QStringLiteral("/onboarding/diagnostics"),
                                      QStringLiteral("/settings/licences"),
                                      QStringLiteral("/settings/sessions"),
                                      QStringLiteral("/settings/call-keys"),
                                      QStringLiteral("/settings/google"),
                                      QStringLiteral("/settings/company-phonebook"),
                                      QStringLiteral("/settings/blocklist"),
                                      QStringLiteral("/settings/esims"),
                                      QStringLiteral("/settings/agent-messages"),
                                      QStringLiteral("/settings/follow-ups"),
                                      QStringLiteral("/settings/flow-notifications"),
                                      QStringLiteral("/settings/caller-ids"),
                                      QStringLiteral("/supervisor"),
                                      QStringLiteral("/admin"),
                                      QStringLiteral("/admin?tab=deskPhones")};
  return kDetail.contains(route);
}

// An id without an entry here falls back to grey, so a new row works without touching this table.
QString settingsBadgeTint(const QString& id) {
  static const QHash<QString, QString> kTints = {{QStringLiteral("open-forwarding"), QStringLiteral("blue")},
                                                 {QStringLiteral("open-privacy"), QStringLiteral("blue")},
                                                 {QStringLiteral("open-diagnostics"), QStringLiteral("blue")},
                                                 {QStringLiteral("open-help"), QStringLiteral("blue")},
                                                 {QStringLiteral("open-agent-messages"), QStringLiteral("indigo")},
                                                 {QStringLiteral("open-caller-ids"), QStringLiteral("indigo")},
                                                 {QStringLiteral("open-notifications"), QStringLiteral("purple")},
                                                 {QStringLiteral("open-flow-notifications"), QStringLiteral("purple")},
                                                 {QStringLiteral("open-assistant"), QStringLiteral("purple")},
                                                 {QStringLiteral("open-copilot"), QStringLiteral("purple")},
                                                 {QStringLiteral("open-follow-ups"), QStringLiteral("orange")},
                                                 {QStringLiteral("open-starred"), QStringLiteral("orange")},
                                                 {QStringLiteral("open-ptt"), QStringLiteral("orange")},
                                                 {QStringLiteral("open-sounds"), QStringLiteral("teal")},
                                                 {QStringLiteral("open-supervisor"), QStringLiteral("teal")},
                                                 {QStringLiteral("open-agent"), QStringLiteral("teal")},
                                                 {QStringLiteral("open-permissions"), QStringLiteral("teal")},
                                                 {QStringLiteral("open-desk-phones"), QStringLiteral("teal")},
                                                 {QStringLiteral("open-google-account"), QStringLiteral("cyan")},
                                                 {QStringLiteral("open-meetings"), QStringLiteral("cyan")},
                                                 {QStringLiteral("open-phonebook-tools"), QStringLiteral("brown")},
                                                 {QStringLiteral("open-executives"), QStringLiteral("brown")}};
  return kTints.value(id, QStringLiteral("grey"));
}

// The first lambda gives each row its identity, so keys have to be unique within the list. The
// role names are the strings a view binds to. Passing this as parent ties the model's life to the
// state object.
SettingsHubState::SettingsHubState(QObject* parent)
    : ScreenState(QStringLiteral("SettingsHub"), parent),
      rows_(new HubRowModel(
          [](const HubRow& r) { return r.key; },
          {platform::listRole("rowKey", &HubRow::key), platform::listRole("kind", &HubRow::kind),
           platform::listRole("group", &HubRow::group), platform::listRole("entryId", &HubRow::entryId),
           platform::listRole("title", &HubRow::title), platform::listRole("subtitle", &HubRow::subtitle),
           platform::listRole("rowKind", &HubRow::rowKind), platform::listRole("route", &HubRow::route),
           platform::listRole("control", &HubRow::control), platform::listRole("tint", &HubRow::tint)},
          this)) {}

// Called here because rows_ and the other members still exist in this destructor's body; they are
// gone by the time the base class's destructor runs.
SettingsHubState::~SettingsHubState() { end(); }

// Sets up the watches first and then fills the list once. Later changes come in through the shared
// callback.
void SettingsHubState::onStart() {
  // The providers the conditions read: a change lists the entries again.
  const auto again = [this](const auto&) {
    // A change that arrives while the screen is hidden does not rebuild the list; it shows up with
    // the next refresh().
    if (isShown()) refresh();
  };
  watch(types::permissionsProvider, again);
  watch(auth::authStateProvider, again);
  const auth::AuthState a = container().read(auth::authStateProvider);
  // get_if gives null unless the state is AuthSignedIn, so signed-out and device-only runs skip
  // this watch and the three after it.
  if (const auto* in = std::get_if<auth::AuthSignedIn>(&a); in && !in->deviceOnly)
    watch(contacts::canManageCompanyPhonebookProvider, again);
  // The eSIM entry shows once the user's eSIMs are in.
  if (const auto* in = std::get_if<auth::AuthSignedIn>(&a); in && !in->deviceOnly)
    watch(extensions::hasEsimsProvider, again);
  // The desk-phones row counts the phones waiting on this subnet.
  if (const auto* in = std::get_if<auth::AuthSignedIn>(&a); in && !in->deviceOnly)
    watch(newDeskPhonesCountProvider, again);
  // The assistant's do-not-disturb entry shows once the assistant's policy is in.
  if (const auto* in = std::get_if<auth::AuthSignedIn>(&a);
      in && !in->deviceOnly && platform::DeviceDndBridge::forHub(platform::ChannelHub::instance()))
    watch(ai::assistantControllerProvider, again);
  refresh();
}

void SettingsHubState::setQuery(const QString& query) {
  // Compares the raw text, so typing a trailing space still refreshes although the normalized
  // query stays the same.
  if (query == query_) return;
  query_ = query;
  refresh();
}

void SettingsHubState::toggleSearch() {
  searchOpen_ = !searchOpen_;
  // Closing the search drops the filter too. setQuery() would not do here: with the query already
  // empty it returns early, and hubChanged would not announce the new searchOpen_.
  if (!searchOpen_) query_.clear();
  refresh();
}

void SettingsHubState::toggleAdvanced() {
  advancedOpen_ = !advancedOpen_;
  refresh();
}

// Collects the entries that exist for this user and host, with texts resolved. Matching against
// the query is left to layoutHub(), so search-only entries are included.
std::vector<HubEntryView> SettingsHubState::entries() {
  platform::ProviderContainer& c = container();
  std::vector<HubEntryView> out;
  const shell::ShellServices* services = shell::shellServices();
  // Rows unknown to the hub's table are numbered from its size upwards. With a table of 40 rows
  // they would get 40, 41 and so on, and so lose each tie in order against table rows.
  int extra = int(hubEntryTable().size());
  for (const shell::SettingsEntry& e : shell::FeatureRegistry::instance().settingsRows().list()) {
    // An entry without a condition is always considered.
    if (e.shownWhen && !e.shownWhen(c)) continue;
    // A row needs something to show: its control, or a page that is built.
    if (e.kind == SettingsRowKind::control
            ? e.control.isEmpty()
            : (e.route.isEmpty() || (services && services->builtPageFor(QUrl(e.route).path()).isEmpty())))
      continue;
    HubEntryView v;
    v.id = e.id;
    v.group = e.group;
    v.title = text(e.titleKey);
    v.hint = text(e.hintKey);
    // A computed subtitle replaces the hint on the row only. The search still looks at v.hint, so
    // words that appear just in the computed subtitle are not found.
    v.subtitle = e.subtitleKey ? text(e.subtitleKey(c)) : v.hint;
    // Has to follow the line above, because the subtitle set there is what remains when no phone
    // is waiting.
    if (e.id == u"open-desk-phones") v.subtitle = deskPhonesSubtitle(c, v.subtitle);
    v.keywords = e.keywords;
    v.order = e.order;
    const int index = hubEntryIndex(e.id);
    v.index = index >= 0 ? index : extra++;
    // A condition, when present, overrides the fixed flag.
    v.searchOnly = e.searchOnlyWhen ? e.searchOnlyWhen(c) : e.searchOnly;
    // Once the window has been measured, its real size decides and replaces the answer from the
    // line above. Until then shortSide_ is not positive and that answer stands.
    if (e.id == u"open-call-keys" && shortSide_ > 0) {
      HubFacts f = hubFacts(c, shortSide_);
      v.searchOnly = !hubWide(f);
    }
    v.hiddenWhileSearching = e.hiddenWhileSearching;
    v.kind = e.kind;
    v.route = e.route;
    v.control = e.control;
    out.push_back(std::move(v));
  }
  return out;
}

void SettingsHubState::refresh(double shortSide) {
  // A negative argument means "size unchanged" and keeps the last known one, so callers that only
  // changed the query or a toggle need not know the window.
  if (shortSide >= 0) shortSide_ = shortSide;
  HubLayoutInput in;
  in.query = query_;
  in.advancedOpen = advancedOpen_;
  const auth::AuthState a = container().read(auth::authStateProvider);
  in.signedIn = std::holds_alternative<auth::AuthSignedIn>(a);
  // layoutHub() looks headings up by the enum's numeric value, so this order has to match the
  // enumerators: calls, phone, work, account, advanced.
  in.headings = {text(QStringLiteral("app.me.group_calls")), text(QStringLiteral("app.me.group_phone")),
                 text(QStringLiteral("app.me.group_work")), text(QStringLiteral("app.settings.group.account")),
                 text(QStringLiteral("app.settings.group.advanced"))};
  QStringList accounts;
  for (const char* key : {"app.accounts.title", "app.accounts.add", "app.accounts.sign_out_all", "app.accounts.remove",
                          "app.accounts.make_default"})
    accounts << text(QString::fromLatin1(key));
  // Fixed English words are added to the translated labels, so "logout" finds the accounts block
  // in any language.
  accounts << QStringLiteral(
      "accounts account manage add account sign out logout log out sign in qr code remove default");
  in.accountsText = accounts.join(u' ').toLower();
  in.profileText = (QStringList{text(QStringLiteral("app.avatar.profile")), text(QStringLiteral("app.avatar.change")),
                                QStringLiteral("profile photo picture avatar image my profile")})
                       .join(u' ')
                       .toLower();
  layout_ = layoutHub(entries(), in);
  rows_->setItems(QList<HubRow>(layout_.rows.begin(), layout_.rows.end()));
  // Emitted last, so that listeners reading the state already find the new layout_ and rows.
  emit hubChanged();
}

// An empty result means the route has no page for the detail pane, either because it is not listed
// or because no page is built for it.
QString SettingsHubState::detailPage(const QString& route) const {
  return settingsOpensInDetail(route) ? subPage(route) : QString();
}

QString SettingsHubState::subPage(const QString& route) const {
  const shell::ShellServices* services = shell::shellServices();
  // Looks up the path alone: "/admin?tab=deskPhones" asks for the page of "/admin", and the tab
  // reaches that page through detailRoute().
  return services ? services->builtPageFor(QUrl(route).path()) : QString();
}

QVariantMap SettingsHubState::detailRoute(const QString& route) const {
  const QUrl url(route);
  QVariantMap query;
  // "/admin?tab=deskPhones" gives a query map with tab set to "deskPhones", while location keeps
  // the full string. A name that occurs twice keeps its last value, as insert() overwrites.
  for (const auto& [k, v] : QUrlQuery(url).queryItems()) query.insert(k, v);
  return {
      {QStringLiteral("location"), route}, {QStringLiteral("params"), QVariantMap()}, {QStringLiteral("query"), query}};
}

}  // namespace tarn::settings
