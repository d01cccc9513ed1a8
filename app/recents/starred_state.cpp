/*
 * Merges the starred settings, the favourite colleagues, the colleague list and the live presence
 * into one list of rows for QML. start() subscribes to these sources; each delivery is copied into
 * a member, and rebuild() then derives the whole list again from the copies, so the sources may
 * arrive in whatever order. The row actions look their row up by number in the list as shown and
 * pass the work on to the notifier of starredProvider or to the call placer, without editing a row
 * here. Coroutines that report back to the panel after a wait hold it through a QPointer, since it
 * may be gone by then.
 */
#include "app/recents/starred_state.h"

#include "app/call/phone/call_placer.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/favourites.h"
#include "app/core/history/call_record.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>

namespace tarn::recents {

namespace {

// Without shell services the key itself is returned, so a subtitle built at that moment shows keys
// instead of staying blank.
QString textOf(const QString& key) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key) : key;
}

// A row without a colleague gives an empty string as its userId, so QML reads a string from each
// row and needs no check for undefined.
std::vector<platform::ListRole<StarredPanelRow>> starredRoles() {
  using R = StarredPanelRow;
  return {
      {"number", [](const R& r) { return QVariant(r.row.number); }},
      {"name", [](const R& r) { return QVariant(r.row.name); }},
      {"detail", [](const R& r) { return QVariant(r.subtitle); }},
      {"favourite", [](const R& r) { return QVariant(r.row.favourite); }},
      {"vip", [](const R& r) { return QVariant(r.row.vip); }},
      {"speedDial", [](const R& r) { return QVariant(r.row.speedDial); }},
      {"deskKey", [](const R& r) { return QVariant(r.row.deskKey); }},
      {"userId", [](const R& r) { return QVariant(r.row.userId.value_or(QString())); }},
      {"lamp", [](const R& r) { return QVariant(r.lamp); }},
  };
}

// A missing record comes first, then a running call, so a colleague on a call reads "on_call"
// whatever status is set. The last key is put together from the wire name, so a new status also
// needs a text under "app.presence.".
QString statusText(const contacts::DirectoryPresence* presence, const std::function<QString(const QString&)>& text) {
  if (!presence) return text(QStringLiteral("app.presence.unknown"));
  if (presence->onCall) return text(QStringLiteral("app.presence.on_call"));
  return text(QStringLiteral("app.presence.") + contacts::presenceWireName(presence->status));
}

// Both parameters are taken by value so that the coroutine frame owns them: the dial can then
// outlast the panel that started it.
QCoro::Task<void> dialNumber(std::shared_ptr<CallPlacer> placer, QString number) {
  QCoro::Task<void> dialling = placer->dial(std::move(number), false);
  co_await std::move(dialling);
}

}  // namespace

// The first matching label wins. A colleague's desk key on 204 gives the status, "204" and the
// desk key text; a speed dial on 204 gives only the speed dial text and "204", even when it also
// has a user id or a desk key.
QString starredSubtitle(const StarredRow& row, const contacts::DirectoryPresence* presence,
                        const std::function<QString(const QString&)>& text) {
  QStringList parts;
  if (row.speedDial)
    parts.append(text(QStringLiteral("app.starred.speed_dial")));
  else if (row.userId)
    parts.append(statusText(presence, text));
  else if (row.deskKey)
    parts.append(text(QStringLiteral("app.starred.desk_key")));
  parts.append(row.number);
  // The user id is required because a desk key without a colleague already got this label as its
  // first part.
  if (row.deskKey && row.userId && !row.speedDial) parts.append(text(QStringLiteral("app.starred.desk_key")));
  return parts.join(QStringLiteral(" \u00B7 "));
}

// Rows are keyed by number, the same value that QML hands back to the row actions; team members
// are keyed by user id. Both models exist from construction on, so the CONSTANT properties return
// a valid model even before start().
StarredPanelState::StarredPanelState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<StarredPanelRow, QString>>(
          [](const StarredPanelRow& r) { return r.row.number; }, starredRoles())),
      team_(std::make_unique<platform::KeyedListModel<TeamMember>>(
          [](const TeamMember& m) { return m.userId; },
          std::vector<platform::ListRole<TeamMember>>{platform::listRole("userId", &TeamMember::userId),
                                                      platform::listRole("memberName", &TeamMember::name),
                                                      platform::listRole("extension", &TeamMember::extension)})) {}

StarredPanelState::~StarredPanelState() = default;

QAbstractItemModel* StarredPanelState::rows() const { return rows_.get(); }
int StarredPanelState::count() const { return rows_->size(); }

QString StarredPanelState::filter() const {
  switch (filter_) {
    case StarredFilter::favourites:
      return QStringLiteral("favourites");
    case StarredFilter::vip:
      return QStringLiteral("vip");
    case StarredFilter::keys:
      return QStringLiteral("keys");
    case StarredFilter::all:
      break;
  }
  return QStringLiteral("all");
}

void StarredPanelState::start() {
  // A second call from QML would otherwise subscribe to each source twice.
  if (started_) return;
  started_ = true;
  watch(auth::authStateProvider, [this](const auth::AuthState& s) {
    // The rows do not depend on the sign-in, so the signal is enough and no rebuild is needed.
    signInNeeded_ = auth::isProvisionedOnly(s);
    emit changed();
  });
  watch(starredProvider, [this](const platform::AsyncValue<StarredState>& v) {
    state_ = v;
    rebuild();
  });
  watch(contacts::favouritesProvider, [this](const contacts::FavouritesState& f) {
    favouriteColleagues_ = f.colleagues;
    rebuild();
  });
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& d) {
    colleagues_ = d.entries;
    QList<TeamMember> team;
    // The team model is keyed by user id, so a colleague listed twice is offered once, with the
    // first entry. colleagues_ keeps both entries, which lets toggleFavourite() match either
    // extension.
    for (const contacts::DirectoryEntry& c : platform::firstOfEachKey(colleagues_, &contacts::DirectoryEntry::userId))
      team.append({c.userId, c.name, c.extension});
    team_->setItems(team);
    rebuild();
  });
  // The lamps follow the presence that the events socket keeps current.
  watch(contacts::directoryPresenceProvider, [this](const contacts::DirectoryPresenceState& p) {
    presence_ = p;
    rebuild();
  });
}

// As long as the starred state has no value the list is empty, even if the other sources have
// arrived. Absent desk keys count as an empty list here; forbidden() is what tells the two apart
// for QML.
void StarredPanelState::rebuild() {
  QList<StarredPanelRow> shown;
  if (state_.hasValue()) {
    const StarredState& s = state_.value();
    const QList<StarredRow> all =
        buildStarredRows(favouriteColleagues_, s.deskKeys.value_or(QList<DeskKey>()), s.favourites, colleagues_, s.vip);
    for (const StarredRow& r : filterStarredRows(all, filter_)) {
      const contacts::DirectoryPresence* p = r.userId ? presence_.presence.find(*r.userId) : nullptr;
      StarredPanelRow row{r, starredSubtitle(r, p, textOf), QString()};
      // A speed dial gets no lamp even when it has a user id, in line with its subtitle, which
      // shows no status either.
      if (r.userId && !r.speedDial) row.lamp = contacts::presenceDot(p);
      shown.append(std::move(row));
    }
  }
  rows_->setItems(std::move(shown));
  // Emitted even when the rows come out the same: loading, loadFailed, forbidden and liveOff share
  // this signal and can change without a row changing.
  emit changed();
}

// Only rows that pass the current filter are found. The pointer leads into the model and may
// dangle after the next rebuild(), so the toggles copy the row before any asynchronous work.
const StarredRow* StarredPanelState::rowOf(const QString& number) const {
  const int i = rows_->indexOf(number);
  return i < 0 ? nullptr : &rows_->at(i).row;
}

void StarredPanelState::setFilter(const QString& name) {
  const std::optional<StarredFilter> f = starredFilterNamed(name);
  // An unknown name keeps the current filter, and choosing the same filter again costs no rebuild.
  if (!f || *f == filter_) return;
  filter_ = *f;
  rebuild();
}

void StarredPanelState::retry() { container().invalidate(starredProvider); }

void StarredPanelState::refresh() {
  platform::ProviderContainer* c = &container();
  c->invalidate(contacts::colleagueDirectoryProvider);
  c->invalidate(starredProvider);
  // The lambda captures nothing and takes its data as parameters: those live in the coroutine
  // frame, while captures would die with the temporary lambda object at the first suspension.
  platform::detach(
      [](platform::ProviderContainer* c, QPointer<StarredPanelState> self) -> QCoro::Task<void> {
        // The future is asked for after the invalidation, so the wait covers the new read. The
        // bool result is not looked at: refreshed() follows a failed read too.
        QCoro::Task<bool> reading = platform::stepOrNote([&] { return c->future(starredProvider); }, "recents.starred",
                                                         "the refreshed panel shows its failure");
        co_await std::move(reading);
        if (self) emit self->refreshed();
      }(c, QPointer<StarredPanelState>(this)),
      QStringLiteral("[recents] starred refresh"));
}

void StarredPanelState::add(const QString& text) {
  QPointer<StarredPanelState> self(this);
  StarredNotifier& n = container().readNotifier(starredProvider);
  platform::detach(
      [](StarredNotifier& n, QString text, QList<contacts::DirectoryEntry> team,
         QPointer<StarredPanelState> self) -> QCoro::Task<void> {
        QCoro::Task<StarredAdd> adding = n.addNumber(std::move(text), std::move(team));
        const StarredAdd result = co_await std::move(adding);
        // With the panel gone the add itself has still run to its end; only the report is dropped.
        if (!self) co_return;
        // The error is settled before added() goes out, so a handler of added() already sees it
        // cleared.
        self->addError_ = result == StarredAdd::invalid ? QStringLiteral("app.starred.add_invalid") : QString();
        emit self->changed();
        if (result == StarredAdd::ok) emit self->added();
      }(n, text, colleagues_, self),
      QStringLiteral("[recents] starred add"));
}

void StarredPanelState::toggleFavourite(const QString& number) {
  const StarredRow* found = rowOf(number);
  if (!found) return;
  // A copy, because a user id may be filled in below. For a speed dial to 204 the entry with
  // extension 204 supplies it; a number that is nobody's extension goes on without one.
  StarredRow row = *found;
  // A speed dial to a colleague's extension carries no user id; its star is still the colleague's.
  if (!row.userId)
    for (const contacts::DirectoryEntry& c : colleagues_)
      if (c.extension == row.number) row.userId = c.userId;
  StarredNotifier& n = container().readNotifier(starredProvider);
  platform::detach(n.toggleFavourite(row), QStringLiteral("[recents] starred favourite"));
}

void StarredPanelState::toggleVip(const QString& number) {
  const StarredRow* row = rowOf(number);
  if (!row) return;
  QPointer<StarredPanelState> self(this);
  StarredNotifier& n = container().readNotifier(starredProvider);
  platform::detach(
      [](StarredNotifier& n, StarredRow row, QPointer<StarredPanelState> self) -> QCoro::Task<void> {
        QCoro::Task<bool> toggling = n.toggleVip(std::move(row));
        const bool ok = co_await std::move(toggling);
        if (!ok && self) emit self->saveFailed();
      }(n, *row, self),
      QStringLiteral("[recents] starred VIP"));
}

// The number must belong to a shown row and then pass dialableTarget(); if either fails, nothing
// happens and no error is set.
void StarredPanelState::call(const QString& number) {
  // Desk key targets come from the server: only a number that passes the check is dialled.
  const std::optional<QString> target = rowOf(number) ? dialableTarget(number) : std::nullopt;
  if (!target) return;
  platform::detach(dialNumber(container().read(callPlacerProvider), *target), QStringLiteral("[recents] starred call"));
}

bool StarredPanelState::offerTeam() {
  // Also clears an error left by an earlier add once there is a team to offer.
  addError_ = team_->size() == 0 ? QStringLiteral("app.starred.no_team") : QString();
  emit changed();
  return team_->size() > 0;
}

void StarredPanelState::pick(const QString& userId) {
  addError_.clear();
  container().readNotifier(starredProvider).addColleague(userId);
  emit changed();
}

}  // namespace tarn::recents
