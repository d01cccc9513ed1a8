/*
 * Owns the calls list and feeds it from the app's providers. The constructor makes the six parts
 * while hub_ is still null; start() then builds hub_ once, announces it, begins the first reads
 * and sets up the watches. The watch callbacks write what they learn into the shared parties_ or
 * pass it to a part, and `changed` tells QML to read again. Code that needs the list tests hub_
 * first, so before start() it does nothing or gives an empty answer.
 */
#include "calls_hub_state.h"
#include "app/recents/call_row_actions.h"
#include "app/recents/calls_hub_details.h"
#include "app/recents/calls_hub_dialing.h"
#include "app/recents/calls_hub_parts.h"
#include "app/recents/calls_hub_search.h"
#include "app/recents/calls_hub_voicemail.h"
#include "app/recents/parked_calls.h"

#include "app/call/phone/call_placer.h"
#include "app/call/phone/call_services.h"
#include "app/chat/public/hub_sources.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/company_names.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/core/l10n/day_labels.h"
#include "app/core/l10n/locales.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/recents/favourite_contacts.h"
#include "app/registry/shell_services.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QSet>

namespace tarn::recents {

using voicemail::VoicemailMessage;

namespace {
// What the list follows of the sign-in state: a list without one (a test's) goes on without it.
template <typename Follow, typename Without>
void followOrGoWithout(Follow follow, Without without, const char* outcome) {
  try {
    // A missing provider shows as a std::exception thrown out of follow(). The outcome is noted,
    // and without() then sets back what the missing state would have filled.
    follow();
  } catch (const std::exception&) {
    platform::noteHandledFailure("recents", outcome);
    without();
  }
}
}  // namespace

namespace detail {

// The arguments are taken by value because the coroutine runs on after its caller has returned. A
// failure that comes once vm is null is dropped, as no screen is left to show it.
QCoro::Task<void> dialRow(std::shared_ptr<CallPlacer> placer, QString number, QPointer<CallsHubState> vm,
                          std::function<void(QString)> report, bool video) {
  QCoro::Task<platform::Outcome<void>> dialling = platform::outcomeOf([&] { return placer->dial(number, video); });
  const platform::Outcome<void> dialled = co_await std::move(dialling);
  if (!dialled && vm) report(platform::describeError(dialled.failure()));
}

QString textOf(const QString& key) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key) : key;
}

QString textWith(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

}  // namespace detail

// hub_ and parties_ are declared before the parts and so exist when these are built. userSession_,
// log_, hidden_ and refreshSeen_ are declared after them, so a part's constructor must not read
// those through the reference it gets.
CallsHubState::CallsHubState(QObject* parent)
    : ViewModel(parent),
      voicemail_(new CallsHubVoicemail(*this)),
      parked_(new ParkedCalls(*this)),
      actions_(new CallRowActions(*this)),
      details_(new CallsHubDetails(*this)),
      search_(new CallsHubSearch(*this)),
      dialing_(new CallsHubDialing(*this)) {
  // A pane that reads a row's detail again on `changed` follows every part.
  connect(voicemail_, &CallsHubVoicemail::changed, this, &CallsHubState::changed);
  connect(parked_, &ParkedCalls::changed, this, &CallsHubState::changed);
  connect(actions_, &CallRowActions::changed, this, &CallsHubState::changed);
  connect(details_, &CallsHubDetails::changed, this, &CallsHubState::changed);
  connect(dialing_, &CallsHubDialing::changed, this, &CallsHubState::changed);
  // The search changes only with the list, whose `changed` the hub already follows.
}
CallsHubState::~CallsHubState() = default;

// Null until start(). The property is notified by started() and not by `changed`, since the model
// object stays the same from then on.
QAbstractItemModel* CallsHubState::rows() const { return hub_ ? &hub_->rows() : nullptr; }

QString CallsHubState::segment() const { return hub_ ? types::memberName(hub_->segment()) : QStringLiteral("all"); }

void CallsHubState::start(const QString& segment) {
  if (hub_) return;
  platform::ProviderContainer* c = &container();
  log_ = c->read(localCallLogProvider);
  hidden_ = c->read(hiddenCallsProvider);
  CallsHub::Sources sources;
  sources.repository = [c] { return c->read(callHistoryRepositoryProvider); };
  sources.localLog = log_.get();
  sources.hidden = hidden_.get();
  sources.activeAccountId = [c] { return c->read(core::activeAccountIdProvider); };
  sources.text = [](const QString& key) {
    const shell::ShellServices* app = shell::shellServices();
    return app ? app->text(key) : key;
  };
  // A name that fromName does not know falls back to the segment kept in the provider. The result
  // is written back before the watch on that provider is set up, so the watcher finds it equal to
  // the list's segment.
  const CallsSegment initial = types::fromName<CallsSegment>(segment).value_or(c->read(shownCallsSegmentProvider));
  c->readNotifier(shownCallsSegmentProvider).setState(initial);
  hub_ = std::make_unique<CallsHub>(std::move(sources), initial);
  connect(hub_.get(), &CallsHub::changed, this, &CallsHubState::changed);
  connect(hub_.get(), &CallsHub::changed, this, &CallsHubState::requestCompanyNames);
  connect(hub_.get(), &CallsHub::changed, search_, &CallsHubSearch::redraw);
  // Comes after hub_ is set: QML reads `rows` again on this signal and would otherwise get null
  // once more.
  emit started();
  search_->redraw();
  refresh();
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& d) {
    parties_.colleagueByExtension.clear();
    for (const contacts::DirectoryEntry& e : d.entries) parties_.colleagueByExtension.insert(e.extension, e.userId);
    emit changed();
  });
  watch(contacts::favouritesProvider, [this](const contacts::FavouritesState& f) {
    parties_.favouriteColleagues = f.colleagues;
    emit changed();
  });
  watch(chat::hub::hubSmsNumbersAvailableProvider, [this](const std::optional<bool>& v) {
    parties_.smsNumbers = v.value_or(false);
    emit changed();
  });
  watch(favouriteContactIdsProvider, [this](const QSet<QString>& ids) {
    parties_.favouriteContacts = ids;
    emit changed();
  });
  // Parked calls are read for a signed-in user, and again at each refresh.
  followOrGoWithout(
      [this] {
        watch(auth::authStateProvider, [this](const auth::AuthState& a) {
          const bool user = auth::hasUserSession(a);
          // A change of the sign-in state that leaves the session as it was neither reloads nor
          // clears the parked calls.
          if (user == userSession_) return;
          userSession_ = user;
          if (user)
            parked_->load();
          else
            parked_->clear();
        });
      },
      [this] { userSession_ = false; }, "no sign-in state: no parked calls");
  // Without it the list offers no Jira issues and no agents' row.
  followOrGoWithout(
      [this] {
        voicemail_->followAgentMessages();
        actions_->followJira();
      },
      [] {}, "no permissions: no Jira issues");
  // A call's detail tells whether this device kept captions of it; they are kept as calls end.
  followOrGoWithout([this] { details_->followCaptions(); }, [this] { details_->dropCaptions(); }, "no captions");
  // Rows are named after the user's contacts once the phone book is read.
  watch(callerNameIndexProvider, [this](const CallerNameIndex& index) {
    // An empty index changes nothing until a book has named someone. After a filled one it must go
    // through, so that the old names are taken away.
    if (index.isEmpty() && !parties_.namedByBook) return;
    parties_.namedByBook = !index.isEmpty();
    parties_.names = index;
    // A number no book held is looked up again: a contact may have been saved meanwhile.
    parties_.contactRoutes.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
    // An id is kept only while its number still has a route, which keeps the two maps in step.
    parties_.contactIds.removeIf([this](const auto& entry) { return !parties_.contactRoutes.contains(entry.key()); });
    updateNameLookup();
    if (voicemail_->loaded() && !voicemail_->failed()) voicemail_->showRows();
  });
  // A segment chosen elsewhere (the tray's counters) is followed.
  watch(shownCallsSegmentProvider, [this](const CallsSegment& s) {
    // setSegment() writes this provider after switching the list; the comparison stops that write
    // from switching it a second time.
    if (!hub_ || s == hub_->segment()) return;
    if (s == CallsSegment::voicemail) voicemail_->load();
    platform::detach(hub_->setFilter(s), QStringLiteral("[recents] segment"));
  });
  // A list shown when the tab comes into view has just loaded; later bumps read it again.
  refreshSeen_ = c->read(recentsRefreshCounterProvider);
  watch(recentsRefreshCounterProvider, [this](int n) {
    // With the counter at 4 when the list starts, a report of 4 is ignored and the next bump to 5
    // reads the list again.
    if (n == refreshSeen_) return;
    refreshSeen_ = n;
    refresh();
  });
}

// Raising the shared counter instead of calling refresh() reaches whatever watches it; a list that
// is not started has no watch yet and is left alone.
void CallsHubState::scheduleRecentsRefresh() {
  platform::ProviderContainer* c = &container();
  auto& counter = c->readNotifier(recentsRefreshCounterProvider);
  counter.setState(counter.state() + 1);
}

void CallsHubState::setSegment(const QString& segment) {
  const std::optional<CallsSegment> s = types::fromName<CallsSegment>(segment);
  if (!hub_ || !s) return;
  if (*s == CallsSegment::voicemail) voicemail_->load();
  // The list changes first, so that the kept segment's watcher finds it done.
  platform::detach(hub_->setFilter(*s), QStringLiteral("[recents] segment"));
  container().readNotifier(shownCallsSegmentProvider).setState(*s);
}

void CallsHubState::refresh() {
  if (hub_) {
    QPointer<CallsHubState> self(this);
    // The lambda captures nothing and gets its values as parameters: the closure is gone when this
    // statement ends, while the coroutine's own copies live until the read is over.
    platform::detach(
        [](QCoro::Task<void> reading, QPointer<CallsHubState> self) -> QCoro::Task<void> {
          QCoro::Task<platform::Outcome<void>> waiting = platform::outcomeOf(std::move(reading));
          const platform::Outcome<void> read = co_await std::move(waiting);
          if (self) emit self->refreshed();
          // A failed read still ends the pull to refresh, then goes on to the task runner.
          if (!read) std::rethrow_exception(read.failure());
        }(hub_->refresh(), self),
        QStringLiteral("[recents] history"));
  }
  // The voicemail is read in every segment: its segment shows how many messages are new.
  if (hub_) voicemail_->load();
  if (hub_) parked_->load();
}

void CallsHubState::loadMore() {
  if (hub_) platform::detach(hub_->loadMore(), QStringLiteral("[recents] older calls"));
}

// As the call screen names them.
void CallsHubState::updateNameLookup() {
  if (!hub_) return;
  // With neither names nor a team an empty lookup replaces the old one, so that earlier names do
  // not stay.
  if (parties_.names.isEmpty() && parties_.team.isEmpty()) {
    hub_->setNameLookup({});
    return;
  }
  // The lookup holds copies of both, so a later change to parties_ reaches the list only when this
  // method runs again.
  hub_->setNameLookup([index = parties_.names, team = parties_.team](const QString& number) {
    return CallParties::knownName(index, team, number);
  });
}

void CallsHubState::requestCompanyNames() {
  if (!hub_) return;
  const std::optional<QString> ext = hub_->myExtension();
  QStringList numbers;
  QSet<QString> seen;
  const auto consider = [&](const QString& number) {
    // Colleagues' extensions are passed over, and a number is asked for once however often it
    // occurs: three calls and a nameless message from one number add a single entry.
    if (number.isEmpty() || seen.contains(number) || parties_.colleagueByExtension.contains(number)) return;
    seen.insert(number);
    if (lookupNameByNumber(parties_.names, number).isEmpty()) numbers.append(number);
  };
  for (const CallRecord& r : hub_->serverItems()) consider(otherPartyNumber(r, ext));
  for (const VoicemailMessage& m : voicemail_->messages())
    if (m.callerName.trimmed().isEmpty()) consider(m.callerNumber);
  if (!numbers.isEmpty()) container().readNotifier(companyNameLookupProvider).request(numbers);
}

QString CallsHubState::firstRowKey() const {
  return hub_ && hub_->rows().size() > 0 ? hub_->rows().at(0).key : QString();
}

QString CallsHubState::rowKeyAt(int index) const {
  return hub_ && index >= 0 && index < hub_->rows().size() ? hub_->rows().at(index).key : QString();
}

QString CallsHubState::dayLabel(const QString& isoDate) const {
  const QDate day = QDate::fromString(isoDate, Qt::ISODate);
  const QDate today = core::nowFor(*this).date();
  const shell::ShellServices* app = shell::shellServices();
  const auto text = [app](const char* key) {
    return app ? app->text(QString::fromLatin1(key)) : QString::fromLatin1(key);
  };
  // The two nearest days are tested before the year is compared: on New Year's Day the day before
  // still reads as yesterday, and the one before that is written with its year.
  if (day == today) return text("app.history.today");
  if (day == today.addDays(-1)) return text("app.history.yesterday");
  return QLocale().toString(day,
                            day.year() == today.year() ? QStringLiteral("ddd d MMM") : QStringLiteral("d MMM yyyy"));
}

void CallsHubState::hide(const QString& rowKey) {
  if (hub_) hub_->hide(rowKey);
}

void CallsHubState::hapticTick() {
  const std::shared_ptr<call::Haptics> haptics = container().read(call::hapticsProvider);
  if (haptics && haptics->impact) haptics->impact();
}

void CallsHubState::undoHide(const QString& rowKey) {
  if (hub_) hub_->unhide(rowKey);
}

}  // namespace tarn::recents
