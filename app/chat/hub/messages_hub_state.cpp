/*
 * Holds the hub's filter, search and source lists and turns them into the rows the view shows.
 * start() restores the remembered choices and then watches the sources, the colleague names and
 * the typing marks; their callbacks store what arrived and call rebuild(). rebuild() merges,
 * filters and sections the lists, fills the keyed model, updates the source status and emits
 * changed. The parts created in the constructor hold a reference to the hub and read its state
 * through its getters. The message search runs beside this, and its changes lead to a rebuild too,
 * because they decide whether its section shows.
 */
#include "app/chat/hub/messages_hub_state.h"

#include "app/chat/hub/hub_mark_read.h"
#include "app/chat/hub/hub_navigation.h"
#include "app/chat/hub/hub_routes.h"
#include "app/chat/hub/hub_row_extras.h"
#include "app/chat/hub/hub_source_status.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"

#include <QtCore/QDebug>

#include <exception>

namespace tarn::chat::hub {

// The watched value is not used; the watch ties the memory to it, so that the memory starts empty
// again when it changes.
const platform::StateProvider<HubMemory> hubMemoryProvider(QStringLiteral("hubMemoryProvider"), [](platform::Ref& ref) {
  (void)ref.watch(chatAvailableProvider);
  return HubMemory{};
});

// rowBuilder_ takes *extras_, so extras_ must stay declared before it: members are initialized in
// the order of their declaration. The parts receive the hub while it is still being built, so
// their constructors must not rely on members initialized after them.
MessagesHubState::MessagesHubState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<HubRow>>(
          [](const HubRow& r) { return r.key; },
          std::vector<platform::ListRole<HubRow>>{
              platform::listRole("rowKey", &HubRow::key), platform::listRole("kind", &HubRow::kind),
              platform::listRole("source", &HubRow::source), platform::listRole("itemId", &HubRow::id),
              platform::listRole("title", &HubRow::title), platform::listRole("meta", &HubRow::meta),
              platform::listRole("preview", &HubRow::preview), platform::listRole("unread", &HubRow::unread),
              platform::listRole("mention", &HubRow::mention), platform::listRole("muted", &HubRow::muted),
              platform::listRole("pinned", &HubRow::pinned), platform::listRole("direct", &HubRow::direct),
              platform::listRole("typing", &HubRow::typing), platform::listRole("spokenName", &HubRow::spokenName),
              platform::listRole("swipeStart", &HubRow::swipeStart), platform::listRole("swipeEnd", &HubRow::swipeEnd),
              platform::listRole("channel", &HubRow::channel), platform::listRole("picture", &HubRow::picture),
              platform::listRole("peer", &HubRow::peer)})),
      hits_(std::make_unique<ChatFinderState>()),
      roomActions_(new HubRoomActions(*this)),
      navigation_(new HubNavigation(*this)),
      extras_(new HubRowExtras(*this)),
      sources_(new HubSourceStatus(*this)),
      routes_(new HubRoutes(*this)),
      markRead_(new HubMarkRead(*this)),
      rowBuilder_(*this, *extras_) {
  // The hits' own changes decide whether the chats get their heading.
  connect(hits_.get(), &ChatFinderState::changed, this, [this] {
    if (started_) rebuild();
  });
  connect(extras_, &HubRowExtras::arrived, this, &MessagesHubState::rebuild);
  // The source status computes its answers from this hub's lists and row count, so its properties
  // are read again whenever the hub's are.
  connect(this, &MessagesHubState::changed, sources_, &HubSourceStatus::redraw);
}

// The subscriptions' callbacks capture this and write to the lists and the row builder, so they
// are released while those members still exist. HubSourceStatus is a child object, deleted by the
// QObject base after the hub's own members are gone, so its destructor must not read the hub.
MessagesHubState::~MessagesHubState() {
  hits_->close();
  releaseSubscriptions();
}

// The query is measured trimmed: " a " counts as one character and shows nothing. A finished
// search without hits hides the section again.
bool MessagesHubState::hitsShown() const {
  if (!sources_->chatAvailable() || query_.trimmed().size() < 2) return false;
  return hits_->busy() || hits_->failed() || hits_->hitCount() > 0;
}

void MessagesHubState::searchMessages() {
  const QString q = query_.trimmed();
  // Under two characters the hits go at once; otherwise the search waits for a pause.
  if (q.size() < 2 || !sources_->chatAvailable())
    hits_->searchNow(QString());
  else
    hits_->setText(q);
}

// Row texts are made through this function, so a new one needs new rows. Before start() it is only
// stored.
void MessagesHubState::setTextSource(const QJSValue& lookup) {
  rowBuilder_.setTextSource(lookup);
  if (started_) rebuild();
}

void MessagesHubState::start() {
  if (started_) return;
  // Set before the watches below, because rebuild() returns at once while this is false and a
  // callback arriving during start() would be lost.
  started_ = true;
  const HubMemory& kept = navigation_->restore();
  filter_ = kept.filter;
  archivedOpen_ = kept.archivedOpen;
  if (kept.query != query_) {
    // Assigned directly, not through setQuery(), which would write the value just restored back to
    // the memory.
    query_ = kept.query;
    emit queryChanged();
  }
  // The same provider is watched twice: here for the rows, and below for the ids that tell whether
  // the open room was lost.
  watch(platform::select(chatRoomsProvider, [](const ChatRoomsState& s) { return roomSource(s); }),
        [this](const HubSourceList& s) {
          lists_.rooms = s;
          extras_->forgetMissingTexts();
          // A membership line names the user as "you".
          for (const ChatRoom& r : lists_.rooms.rooms)
            if (r.lastMessage && r.lastMessage->memberLine) {
              extras_->watchMe();
              break;
            }
          rebuild();
        });
  watch(platform::select(chatRoomsProvider, [](const ChatRoomsState& s) { return listedRooms(s); }),
        [this](const ListedRooms& now) {
          // roomIds_ starts empty, so the first list heard loses nothing. It is replaced before
          // the early return, so that the next comparison starts from this list even when no room
          // is open.
          const QStringList gone = roomsGone(roomIds_, now);
          roomIds_ = now;
          const QString open = navigation_->openRoomId();
          if (open.isEmpty() || !gone.contains(open)) return;
          // The open room is cleared before the signal, so a listener that asks for it no longer
          // finds the lost one.
          navigation_->setOpenRoom(QString(), QString());
          emit openRoomGone(open);
        });
  watch(hubSmsListProvider, [this](const HubSourceList& s) {
    lists_.sms = s;
    rebuild();
  });
  watch(hubInboxListProvider, [this](const HubSourceList& s) {
    lists_.inbox = s;
    rebuild();
  });
  watch(hubSmsNumbersAvailableProvider, [this](const std::optional<bool>& v) {
    lists_.smsNumbers = v;
    rebuild();
  });
  watch(hubSettingsWriteProvider, [this](bool allowed) {
    if (allowed == showArchives_) return;
    showArchives_ = allowed;
    emit changed();
  });
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    QHash<QString, QString> names;
    names.reserve(s.entries.size());
    // If a user id occurs twice, the later entry's name stays.
    for (const contacts::DirectoryEntry& e : s.entries) names.insert(e.userId, e.name);
    if (rowBuilder_.setColleagueNames(std::move(names))) rebuild();
  });
  // A row shows who types in its room in place of its last message; the keyed list tells only
  // the rows whose text changed.
  watch(roomTypingProvider, [this](const RoomTyping& all) {
    const RoomTypingNotifier& holder = container().readNotifier(roomTypingProvider);
    QHash<QString, QStringList> now;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
      const QStringList ids = holder.activeTypers(it.key());
      // Rooms without active typers are left out, so a mark that ran out makes its room disappear
      // from the map.
      if (!ids.isEmpty()) now.insert(it.key(), ids);
    }
    // Asked before the map is moved into the row builder, since a moved-from map no longer tells.
    const bool anyone = !now.isEmpty();
    if (!rowBuilder_.setTyping(std::move(now))) return;
    // Whose own marks to leave out.
    if (anyone) extras_->watchMe();
    rebuild();
  });
  // The hits get their container before the search below. A restored query is not being typed, so
  // it is searched without the pause.
  hits_->setContainer(&container());
  // A search kept from the previous layout shows its hits again at once.
  if (query_.trimmed().size() >= 2 && sources_->chatAvailable()) hits_->searchNow(query_.trimmed());
}

// The choice in filter_ stays untouched; what applies is worked out from it and the state of the
// inbox and rooms at each call, so the choice survives a source that goes and returns.
MessageFilter MessagesHubState::effective() const {
  return effectiveFilter(filter_, sourceStatus(lists_.inbox), sourceStatus(lists_.rooms));
}

// The pointer leads into lists_.rooms and ends with the next room list, so it must not be kept.
// Null for a room that is not listed.
const ChatRoom* MessagesHubState::roomById(const QString& roomId) const {
  for (const ChatRoom& r : lists_.rooms.rooms)
    if (r.id == roomId) return &r;
  return nullptr;
}

void MessagesHubState::setQuery(const QString& text) {
  // Stops a bound field that writes the same text back from starting another round.
  if (text == query_) return;
  query_ = text;
  emit queryChanged();
  navigation_->remember();
  rebuild();
  if (started_) searchMessages();
}

// An unknown name or the filter already chosen changes nothing.
void MessagesHubState::setFilter(const QString& name) {
  const std::optional<MessageFilter> f = filterNamed(name);
  if (!f || *f == filter_) return;
  filter_ = *f;
  navigation_->remember();
  rebuild();
}

void MessagesHubState::toggleArchived() {
  archivedOpen_ = !archivedOpen_;
  navigation_->remember();
  rebuild();
}

// Unlike toggleArchived(), calling this again leaves the block open and saves nothing.
void MessagesHubState::openArchived() {
  if (archivedOpen_) return;
  archivedOpen_ = true;
  navigation_->remember();
  rebuild();
}

// A search takes precedence over the unread filter, and a query of spaces counts as no search.
QString MessagesHubState::emptyKey() const {
  if (!query_.trimmed().isEmpty()) return QStringLiteral("app.messages.empty_search");
  if (effective() == MessageFilter::unread) return QStringLiteral("app.messages.empty_unread");
  return QStringLiteral("app.messages.empty");
}

void MessagesHubState::rebuild() {
  if (!started_) return;
  const QList<HubItem> merged = mergeHubItems(lists_.sms, lists_.inbox, lists_.rooms);
  // The search is given the titles the row builder makes, so rooms are matched by those.
  const QList<HubItem> filtered =
      filterHubItems(merged, effective(), query_, [this](const ChatRoom& room) { return rowBuilder_.titleOf(room); });
  listed_ = int(filtered.size());
  // One reading of the clock for every row of this build.
  rowBuilder_.setNow(core::nowFor(*this).toUTC());
  // Counted from the merged list, so neither the filter nor the search changes it. It counts
  // rooms, not messages: rooms with 7 and 0 unread make 1, and SMS or inbox items without a room
  // add nothing.
  unreadRooms_ = 0;
  for (const HubItem& item : merged)
    if (item.room && item.unread > 0) ++unreadRooms_;
  const QList<HubRow> rows = hubBodyRows(
      hubSections(filtered), archivedOpen_, !query_.trimmed().isEmpty(), hitsShown(),
      [this](const HubItem& item) { return rowBuilder_.rowOf(item); },
      [this](const QString& key, const QMap<QString, QString>& args) { return rowBuilder_.text(key, args); });
  // Clears the time so that a later build cannot use this one by mistake.
  rowBuilder_.setNow(QDateTime());
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    // A refused update is logged and the steps below still run, so the notices and counts follow
    // the sources even then.
    qWarning().noquote() << "[chat] hub list not updated:" << e.what();
  }
  // Runs before changed, so the notices are already current when the view reads the properties
  // again.
  sources_->update();
  emit changed();
}

// The id only decides whether to ask: an empty one fetches nothing, and any other refreshes the
// same head of the list.
void MessagesHubState::roomOpened(const QString& roomId) {
  if (!started_ || roomId.isEmpty()) return;
  container().readNotifier(chatRoomsProvider).refreshHead();
}

}  // namespace tarn::chat::hub
