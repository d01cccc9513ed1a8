/*
 * Keeps the colleague list and the opened person in step with the directory, presence, favourites,
 * photo and VIP providers. start() subscribes to them; each callback stores its provider's state
 * in a member and signals the change. Directory, favourites, photo and search changes set the
 * whole list through rebuild(), while a presence change first tries applyPresenceChange() and
 * falls back to rebuild(). That shortcut relies on the rows being sorted by group and then
 * directory position, and on rowsCurrent_ telling whether they match the members. The search,
 * segment and opened person are also written to a memory provider, from which the next instance
 * starts.
 */
#include "app/contacts/people_screen_state.h"

#include "app/contacts/contact_screens.h"
#include "app/contacts/resume_refresher.h"
#include "app/core/directory/app_repository.h"
#include "app/core/directory/phonebook.h"
#include "app/core/offline/net_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/core/support/search_text.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/screens/app_lifecycle.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

#include <utility>

namespace tarn::contacts {

namespace {

const QString kAvailable = QStringLiteral("available");
const QString kBusy = QStringLiteral("busy");
const QString kOthers = QStringLiteral("others");

}  // namespace

// A blank query matches everyone. The extension and the mobile must hold the trimmed query exactly
// as typed, inner blanks included: "07 1" does not find "071".
bool directoryEntryMatches(const DirectoryEntry& entry, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return true;
  return core::searchContains(entry.name, q) || entry.extension.contains(q) ||
         entry.mobile.value_or(QString()).contains(q);
}

// The call is tested before the status, so a colleague who is "available" but on a call lands in
// "busy".
QString presenceGroup(const DirectoryPresence* presence) {
  if (!presence) return kOthers;
  if (presence->onCall) return kBusy;
  if (presence->status == PresenceStatus::available) return kAvailable;
  if (presence->status == PresenceStatus::doNotDisturb) return kBusy;
  return kOthers;
}

std::optional<QString> statusNote(const DirectoryPresence& presence) {
  const QString note = presence.note.value_or(QString()).trimmed();
  if (note.isEmpty()) return std::nullopt;
  const QString emoji = presence.emoji.value_or(QString()).trimmed();
  return emoji.isEmpty() ? note : emoji + u' ' + note;
}

namespace {

// The initialisers follow the member order of PersonRow. Many neighbours are strings, so a swapped
// pair would still compile and show the wrong text. groupStart stays false here because it depends
// on the neighbouring rows.
PersonRow personRow(const DirectoryEntry& e, const DirectoryPresence* p, const FavouritesState& favourites,
                    const QHash<QString, CachedPhoto>& photos) {
  const std::optional<QString> shownNote = p ? statusNote(*p) : std::nullopt;
  // The emoji counts only beside a note that isn't blank. shownNote being set also implies that p
  // is not null, which makes reading p->emoji valid.
  const QString emoji = shownNote && p->emoji ? p->emoji->trimmed() : QString();
  return PersonRow{e.userId,
                   e.name,
                   e.extension,
                   e.jobTitle,
                   e.department,
                   presenceGroup(p),
                   false,
                   p ? presenceWireName(p->status) : QString(),
                   presenceDot(p),
                   p && p->onCall,
                   p ? p->note.value_or(QString()) : QString(),
                   favourites.isColleague(e.userId),
                   photos.value(e.userId).url,
                   p && p->onMobile && !p->onCall && p->status == PresenceStatus::available,
                   emoji,
                   emoji.isEmpty() ? QString() : shownNote.value_or(QString())};
}

// The rank is both the index into the three lists of peopleRows() and the first half of the sort
// key in applyPresenceChange(), so a new group needs a change in all of these places.
int groupRank(const QString& group) { return group == kAvailable ? 0 : group == kBusy ? 1 : 2; }

const DirectoryPresence* presenceOf(const DirectoryPresenceState& s, const QString& userId) {
  return s.presence.find(userId);
}

// The position of an id the directory holds twice.
constexpr int kRepeatedId = -2;

// Beyond this many changed colleagues one new list is cheaper than moving rows one by one.
constexpr int kRowByRowLimit = 32;

}  // namespace

QList<PersonRow> peopleRows(const QList<DirectoryEntry>& entries, const DirectoryPresenceState& presence,
                            const FavouritesState& favourites, const QString& query,
                            const QHash<QString, CachedPhoto>& photos) {
  // One pass into three lists keeps directory order inside each group without sorting. With
  // entries A busy, B available, C busy, the result is B, A, C, and B and A carry the headings.
  QList<PersonRow> groups[3];
  for (const DirectoryEntry& e : entries) {
    if (!directoryEntryMatches(e, query)) continue;
    PersonRow row = personRow(e, presenceOf(presence, e.userId), favourites, photos);
    groups[groupRank(row.group)].append(std::move(row));
  }
  QList<PersonRow> rows;
  rows.reserve(groups[0].size() + groups[1].size() + groups[2].size());
  for (QList<PersonRow>& group : groups) {
    if (!group.isEmpty()) group.first().groupStart = true;
    rows.append(std::move(group));
  }
  return rows;
}

// An id that occurs twice has no single position, so it is marked instead: the ids a, b, a give a
// = -2 and b = 1. A third occurrence leaves the mark as it is.
QHash<QString, int> directoryPositions(const QList<DirectoryEntry>& entries) {
  QHash<QString, int> positions;
  positions.reserve(entries.size());
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const auto it = positions.find(entries[i].userId);
    if (it != positions.end()) {
      *it = kRepeatedId;
    } else {
      positions.insert(entries[i].userId, static_cast<int>(i));
    }
  }
  return positions;
}

// A false result can come after some rows were already changed, so the caller must then set the
// whole list and not keep what is there.
bool applyPresenceChange(platform::KeyedListModel<PersonRow>& rows, const PeopleRowSources& sources,
                         const DirectoryPresenceState& before, const DirectoryPresenceState& after) {
  const QStringList changed = PresenceMap::changed(before.presence, after.presence, kRowByRowLimit);
  if (changed.size() > kRowByRowLimit) return false;
  // The sort key reads the group from the row itself, not from `before` or `after`. The list
  // therefore stays searchable while some of the changed colleagues have moved and others have
  // not.
  const auto place = [&](int row) {
    const PersonRow& r = rows.at(row);
    return std::pair(groupRank(r.group), sources.entryIndex.value(r.userId, -1));
  };
  // The first row at or after (rank, position): the rows are in that order.
  const auto lowerBound = [&](std::pair<int, int> key) {
    int lo = 0, hi = rows.size();
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (place(mid) < key) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  };
  // Recomputes one row's heading from the row above it. Indexes outside the list are ignored, so
  // callers can pass the neighbours of the first or last row unchecked.
  const auto fixHeading = [&](int row) {
    if (row < 0 || row >= rows.size()) return;
    PersonRow r = rows.at(row);
    r.groupStart = row == 0 || rows.at(row - 1).group != r.group;
    rows.setRow(row, row, std::move(r));
  };
  for (const QString& userId : changed) {
    const int position = sources.entryIndex.value(userId, -1);
    if (position == kRepeatedId) return false;
    if (position < 0) continue;  // not in the directory: not a row
    const DirectoryEntry& entry = sources.entries.at(position);
    // A colleague filtered out by the search has no row. Presence plays no part in the match, so
    // the event cannot bring one in either.
    if (!directoryEntryMatches(entry, sources.query)) continue;
    PersonRow next = personRow(entry, presenceOf(after, userId), sources.favourites, sources.photos);
    const int oldRank = groupRank(presenceGroup(presenceOf(before, userId)));
    // The old presence gives the key under which the row must still be found. Another id at that
    // place means the rows were not built from `before`, and no move can be trusted.
    const int from = lowerBound({oldRank, position});
    if (from >= rows.size() || rows.at(from).userId != userId) return false;
    const int newRank = groupRank(next.group);
    if (newRank == oldRank) {
      // personRow() always clears groupStart. The row keeps its place and group here, so its
      // heading is carried over.
      next.groupStart = rows.at(from).groupStart;
      rows.setRow(from, from, std::move(next));
      continue;
    }
    // Its place in the list as it is, then counted without it.
    const int ahead = lowerBound({newRank, position});
    // Example: A(0,0), B(0,3), C(1,1), D(2,2) as (rank, position), and B becomes busy. Its key
    // (1,3) gives ahead = 3, but B itself at from = 1 is counted in that, so to = 2 and the order
    // becomes A, C, B, D.
    const int to = ahead > from ? ahead - 1 : ahead;
    rows.setRow(from, to, std::move(next));
    fixHeading(to);
    fixHeading(to + 1);
    // Besides the moved row and the one after it, the row that followed the old place may now
    // start its group. It sits at `from` after a move down and at from + 1 after a move up. In the
    // example above, C at 1 gains the heading.
    fixHeading(to > from ? from : from + 1);
  }
  return true;
}

// The user id is the key that identifies a row in the model. A new PersonRow member reaches the
// QML delegates only once it has a role in this list.
PeopleScreenState::PeopleScreenState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<PersonRow>>(
          [](const PersonRow& r) { return r.userId; },
          std::vector<platform::ListRole<PersonRow>>{
              platform::listRole("userId", &PersonRow::userId), platform::listRole("name", &PersonRow::name),
              platform::listRole("extension", &PersonRow::extension),
              platform::listRole("jobTitle", &PersonRow::jobTitle),
              platform::listRole("department", &PersonRow::department), platform::listRole("group", &PersonRow::group),
              platform::listRole("groupStart", &PersonRow::groupStart),
              platform::listRole("presence", &PersonRow::presence), platform::listRole("dot", &PersonRow::dot),
              platform::listRole("onCall", &PersonRow::onCall), platform::listRole("note", &PersonRow::note),
              platform::listRole("starred", &PersonRow::starred), platform::listRole("photo", &PersonRow::photo),
              platform::listRole("mobileAvailable", &PersonRow::mobileAvailable),
              platform::listRole("statusEmoji", &PersonRow::statusEmoji),
              platform::listRole("statusNote", &PersonRow::statusNote)})) {}

PeopleScreenState::~PeopleScreenState() {
  // The lifecycle callback captures this and is held apart from the provider subscriptions, so it
  // is cancelled separately.
  lifecycle_.cancel();
  // The subscriptions go before the model they feed.
  releaseSubscriptions();
}

// Only the dependency on the repository matters, not its value: when the repository is replaced,
// the memory starts again with no search, no opened person and the "team" segment.
const platform::StateProvider<PeopleScreenMemory> peopleScreenMemoryProvider(
    QStringLiteral("peopleScreenMemoryProvider"), [](platform::Ref& ref) {
      (void)ref.watch(appRepositoryProvider);
      return PeopleScreenMemory{};
    });

void PeopleScreenState::start() {
  if (started_) return;
  started_ = true;
  lifecycle_ = platform::AppLifecycleHub::instance().observe([this](platform::AppLifecycle state) {
    if (state == platform::AppLifecycle::resumed) refreshIfStale();
  });
  watch(core::backOnlineProvider, [this](int) { refreshIfStale(); });
  // The remembered values are taken over before the directory is followed, so the list is built
  // with the restored search. Signals go out only for values that differ.
  const PeopleScreenMemory memory = container().read(peopleScreenMemoryProvider);
  if (memory.query != query_) {
    query_ = memory.query;
    emit queryChanged();
  }
  if (memory.segment != segment_) {
    segment_ = memory.segment;
    emit queryChanged();
  }
  if (memory.selectedId != selectedId_) {
    selectedId_ = memory.selectedId;
    emit personChanged();
  }
  // Reacts to a person chosen elsewhere. This screen's own writes end at the first test, because
  // openPerson() sets selectedId_ before it calls remember(). An empty id is ignored, so the
  // memory cannot close the page from outside.
  watch(peopleScreenMemoryProvider, [this](const PeopleScreenMemory& m) {
    if (m.selectedId.isEmpty() || m.selectedId == selectedId_) return;
    if (m.segment != segment_) {
      segment_ = m.segment;
      emit queryChanged();
    }
    selectedId_ = m.selectedId;
    emit personChanged();
    // Comes last, so that a handler already finds the right segment and person in place.
    emit personRequested(selectedId_);
  });
  watch(colleagueDirectoryProvider, [this](const ColleagueDirectoryState& s) {
    directory_ = s;
    // The index must be renewed with every directory state: presence changes use it to look up
    // entries, and an old position would point at another colleague.
    entryIndex_ = directoryPositions(directory_.entries);
    rebuild();
  });
  watch(directoryPresenceProvider, [this](const DirectoryPresenceState& s) { presenceChanged(s); });
  watch(favouritesProvider, [this](const FavouritesState& s) {
    favourites_ = s;
    rebuild();
  });
  watch(vipCallersProvider, [this](const VipCallersState& v) {
    vip_ = v;
    emit personChanged();
  });
  followPhonebookRight(*this, [this](std::optional<bool> right) {
    // A right that is not known yet counts as no. The signal is queryChanged because
    // newContactBook, which depends on the right, notifies through it.
    const bool now = right.value_or(false);
    if (now == canManagePhonebook_) return;
    canManagePhonebook_ = now;
    emit queryChanged();
  });
  watch(myPresenceProvider, [this](const QString& ring) {
    myPresence_ = ring;
    emit changed();
  });
  watch(profilePhotoCacheProvider, [this](const QHash<QString, CachedPhoto>& photos) {
    photos_ = photos;
    rebuild();
  });
}

void PeopleScreenState::setQuery(const QString& text) {
  if (text == query_) return;
  query_ = text;
  emit queryChanged();
  remember();
  rebuild();
}

void PeopleScreenState::setSegment(const QString& segment) {
  // An unknown segment name is dropped without a signal, so segment_ holds one of the three names
  // accepted here or what the memory held.
  if (segment == segment_ || (segment != u"team" && segment != u"company" && segment != u"personal")) return;
  segment_ = segment;
  emit queryChanged();
  remember();
  refreshIfStale();
}

void PeopleScreenState::refreshIfStale() {
  // Only the "team" segment shows the colleagues, so the others trigger no load. setSegment()
  // calls this after the switch, which brings an old list up to date on the way back to "team".
  if (!started_ || segment_ != u"team") return;
  platform::ProviderContainer& c = container();
  if (loadIsStale(c.read(colleagueDirectoryProvider).loadedAt, c.read(core::clockProvider)->now())) reload();
}

void PeopleScreenState::remember() {
  // Before start() the memory has not been read yet, and writing would replace the remembered
  // search and person with this instance's defaults.
  if (!started_) return;
  container()
      .readNotifier(peopleScreenMemoryProvider)
      .setStateIfChanged(PeopleScreenMemory{query_, selectedId_, segment_});
}

void PeopleScreenState::presenceChanged(const DirectoryPresenceState& next) {
  // presence_ takes the new state before the rows are touched, so that rebuild() uses it if the
  // row-by-row way fails. The old state is kept because it tells where each changed row stands
  // now.
  const DirectoryPresenceState before = std::exchange(presence_, next);
  // A presence event touches a row or two of a list that may be 20,000 long.
  if (rowsCurrent_ &&
      applyPresenceChange(*rows_, {directory_.entries, entryIndex_, favourites_, query_, photos_}, before, presence_)) {
    // Needed even when no row changed: liveOff and presenceTruncated also come from the presence
    // state and notify through this signal.
    emit changed();
    if (!selectedId_.isEmpty()) emit personChanged();
    return;
  }
  rebuild();
}

void PeopleScreenState::rebuild() {
  try {
    rows_->setItems(peopleRows(directory_.entries, presence_, favourites_, query_, photos_));
    rowsCurrent_ = true;
  } catch (const platform::ListModelError& e) {
    // Two people with one id: the rows stay as they were.
    rowsCurrent_ = false;
    qWarning().noquote() << "[contacts] people list not updated:" << e.what();
  }
  emit changed();
  // person() reads the directory and presence members, not the rows, so the open page is refreshed
  // even when the list could not be set.
  if (!selectedId_.isEmpty()) emit personChanged();
}

PersonDetail PeopleScreenState::person() const {
  if (selectedId_.isEmpty()) return {};
  // Searches the entries rather than entryIndex_, which holds no position for a repeated id. The
  // first entry with the id wins.
  for (const DirectoryEntry& e : directory_.entries) {
    if (e.userId != selectedId_) continue;
    const DirectoryPresence* p = presence_.presence.find(e.userId);
    std::optional<QString> vipNumber = recents::normaliseVipNumber(e.mobile.value_or(QString()));
    // The extension is tried only when the mobile gives no usable VIP number, so one colleague has
    // at most one number to toggle.
    if (!vipNumber) vipNumber = recents::normaliseVipNumber(e.extension);
    PersonDetail d;
    d.userId = e.userId;
    d.name = e.name;
    d.jobTitle = e.jobTitle;
    d.department = e.department;
    d.extension = e.extension;
    d.mobile = e.mobile.value_or(QString());
    d.presence = p ? presenceWireName(p->status) : QString();
    d.dot = presenceDot(p);
    d.onCall = p && p->onCall;
    d.onMobile = p && p->onMobile;
    d.note = p ? p->note.value_or(QString()) : QString();
    d.emoji = p ? p->emoji.value_or(QString()) : QString();
    d.starred = favourites_.isColleague(e.userId);
    d.photo = photos_.value(e.userId).url;
    // Stays empty until the VIP callers are loaded, which also keeps toggleVip() from acting
    // before then.
    d.vipNumber = vip_.loaded ? vipNumber.value_or(QString()) : QString();
    d.vip = vipNumber && vip_.callers.contains(*vipNumber);
    return d;
  }
  return {};
}

// An empty id closes the page; closePerson() relies on that.
void PeopleScreenState::openPerson(const QString& userId) {
  if (userId == selectedId_) return;
  selectedId_ = userId;
  remember();
  emit personChanged();
}

void PeopleScreenState::closePerson() { openPerson(QString()); }

// Also false before start() and for an empty id. The star in the row changes when the favourites
// provider reports its new state.
bool PeopleScreenState::toggleStar(const QString& userId) {
  if (!started_ || userId.isEmpty()) return false;
  return container().readNotifier(favouritesProvider).toggleColleague(userId);
}

// Starts three independent loads and waits for none. Their results arrive through the watches set
// up in start().
void PeopleScreenState::reload() {
  if (!started_) return;
  platform::ProviderContainer& c = container();
  platform::detach(c.readNotifier(directoryPresenceProvider).refreshPresence(), QStringLiteral("[contacts] presence"));
  // The container is passed as a parameter, not captured: a coroutine keeps its parameters in its
  // own frame, while captures would be gone with the temporary lambda after the first suspension.
  platform::detach(
      [](platform::ProviderContainer* c) -> QCoro::Task<void> {
        QCoro::Task<bool> loading = c->readNotifier(colleagueDirectoryProvider).load();
        (void)co_await std::move(loading);
      }(&c),
      QStringLiteral("[contacts] directory"));
  platform::detach(c.readNotifier(favouritesProvider).sync(), QStringLiteral("[contacts] favourites"));
}

void PeopleScreenState::refresh() {
  // Answers at once when there is nothing to read, so a caller waiting for refreshed() is not left
  // hanging.
  if (!started_) {
    emit refreshed(true);
    return;
  }
  platform::detach(
      [](platform::ProviderContainer* c, QPointer<PeopleScreenState> self) -> QCoro::Task<void> {
        // The presence is asked at once and waited for after the directory, whatever its outcome.
        QCoro::Task<void> presence = c->readNotifier(directoryPresenceProvider).refreshPresence();
        QCoro::Task<bool> loading = c->readNotifier(colleagueDirectoryProvider).load();
        // A failed directory load becomes false here instead of ending the coroutine, so
        // refreshed() is still sent.
        QCoro::Task<bool> reading =
            platform::valueOr([&] { return std::move(loading); }, false, "contacts.refresh", "directory not read");
        const bool ok = co_await std::move(reading);
        QCoro::Task<bool> presenceRead =
            platform::stepOrNote([&] { return std::move(presence); }, "contacts.refresh", "presence not read");
        co_await std::move(presenceRead);
        // The screen may be destroyed while the reads are under way. The QPointer is then null and
        // no signal is sent.
        if (self) emit self->refreshed(ok);
      }(&container(), QPointer<PeopleScreenState>(this)),
      QStringLiteral("[contacts] refresh"));
}

void PeopleScreenState::toggleVip() {
  // The number is empty when nobody is open, the VIP list is not loaded or neither of the person's
  // numbers qualifies, and nothing happens then.
  const QString number = person().vipNumber;
  if (!started_ || number.isEmpty()) return;
  toggleVipCaller(container(), number);
}

// Returns nothing: a photo that becomes known reaches the row and the page through the photo cache
// watch.
void PeopleScreenState::ensurePhoto(const QString& userId) {
  if (started_) container().readNotifier(profilePhotoCacheProvider).ensure(userId);
}

// Views use -1 for no current row, so an index outside the list is an ordinary input and gives an
// empty id.
QString PeopleScreenState::userIdAt(int row) const {
  return row >= 0 && row < rows_->size() ? rows_->at(row).userId : QString();
}

ColleaguePick PeopleScreenState::colleagueAt(int row) const {
  if (row < 0 || row >= rows_->size()) return {};
  const PersonRow& r = rows_->at(row);
  return {r.userId, r.name, r.extension, r.starred};
}

}  // namespace tarn::contacts
