#include "app/chat/hub/messages_hub_state.h"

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
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtQml/QJSEngine>

#include <exception>

namespace tarn::chat::hub {

namespace {

// "14:05" today, the day and month this year, else with the year.
QString dayLabel(const QDateTime& at) {
  const QDateTime local = at.toLocalTime();
  const QDate today = platform::systemClock().now().date();
  if (local.date() == today) return local.toString(QStringLiteral("HH:mm"));
  if (local.date().year() == today.year()) return QLocale::c().toString(local.date(), QStringLiteral("d MMM"));
  return QLocale::c().toString(local.date(), QStringLiteral("d MMM yyyy"));
}

// An entry is fixed by its action, so a row's uncovered actions are one of a few sets: each set's
// form for the view is made once (a list of thousands of rooms is rebuilt on every page).
QVariantList swipeEntries(const QList<RoomMenuEntry>& list) {
  static QHash<quint64, QVariantList> made;
  quint64 signature = quint64(list.size());
  for (const RoomMenuEntry& e : list) signature = signature * 64 + quint64(e.action) + 1;
  auto it = made.constFind(signature);
  if (it != made.cend()) return *it;
  QVariantList out;
  for (const RoomMenuEntry& e : list)
    out.append(QVariantMap{{QStringLiteral("action"), memberName(e.action)},
                           {QStringLiteral("labelKey"), e.labelKey},
                           {QStringLiteral("key"), e.key},
                           {QStringLiteral("destructive"), e.destructive}});
  return *made.insert(signature, out);
}

HubRow plain(const QString& key, const QString& kind, const QString& title = {}) {
  HubRow r;
  r.key = key;
  r.kind = kind;
  r.title = title;
  return r;
}

}  // namespace

QList<HubRow> hubBodyRows(const HubSections& sections, bool archivedOpen, bool searching, bool hitsShown,
                          const std::function<HubRow(const HubItem&)>& rowOf,
                          const std::function<QString(const QString&, const QMap<QString, QString>&)>& text) {
  QList<HubRow> rows;
  if (!sections.archived.isEmpty()) {
    HubRow toggle = plain(QStringLiteral("chat-archived-toggle"), QStringLiteral("toggle"),
                          text(QStringLiteral("app.chat_x.section_archived"),
                               {{QStringLiteral("count"), QString::number(sections.archived.size())}}));
    toggle.unread = sections.archived.size();
    toggle.pinned = archivedOpen;  // the chevron's direction
    rows.append(toggle);
    if (archivedOpen || searching)
      for (const HubItem& item : sections.archived) rows.append(rowOf(item));
    rows.append(plain(QStringLiteral("gap-archived"), QStringLiteral("gap")));
  }
  if (!sections.pinned.isEmpty()) {
    rows.append(plain(QStringLiteral("chat-section-pinned"), QStringLiteral("heading"),
                      text(QStringLiteral("app.chat_x.section_pinned"), {})));
    for (const HubItem& item : sections.pinned) rows.append(rowOf(item));
    rows.append(plain(QStringLiteral("gap-pinned"), QStringLiteral("gap")));
  }
  if (!sections.rest.isEmpty()) {
    if (hitsShown)
      rows.append(plain(QStringLiteral("messages-section-chats"), QStringLiteral("heading"),
                        text(QStringLiteral("app.chat_find.section_chats"), {})));
    for (const HubItem& item : sections.rest) rows.append(rowOf(item));
  }
  return rows;
}

const platform::StateProvider<HubMemory> hubMemoryProvider(QStringLiteral("hubMemoryProvider"), [](platform::Ref& ref) {
  (void)ref.watch(chatAvailableProvider);
  return HubMemory{};
});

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
      routes_(new HubRoutes(*this)) {
  // The hits' own changes decide whether the chats get their heading.
  connect(hits_.get(), &ChatFinderState::changed, this, [this] {
    if (started_) rebuild();
  });
  connect(extras_, &HubRowExtras::arrived, this, &MessagesHubState::rebuild);
  connect(this, &MessagesHubState::changed, sources_, &HubSourceStatus::redraw);
}

MessagesHubState::~MessagesHubState() {
  hits_->close();
  releaseSubscriptions();
}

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

void MessagesHubState::setTextSource(const QJSValue& lookup) {
  lookup_ = lookup;
  textCache_.clear();
  if (started_) rebuild();
}

QString MessagesHubState::text(const QString& key, const QMap<QString, QString>& args) {
  if (args.isEmpty()) {
    const auto it = textCache_.constFind(key);
    if (it != textCache_.constEnd()) return *it;
  }
  QString out = key;
  if (lookup_.isCallable()) {
    QJSEngine* engine = qjsEngine(this);
    QJSValue jsArgs = engine ? engine->newObject() : QJSValue();
    for (auto it = args.begin(); it != args.end(); ++it) jsArgs.setProperty(it.key(), it.value());
    const QJSValue result = lookup_.call({QJSValue(key), jsArgs});
    if (result.isString()) out = result.toString();
  }
  if (args.isEmpty()) textCache_.insert(key, out);
  return out;
}

void MessagesHubState::start() {
  if (started_) return;
  started_ = true;
  const HubMemory& kept = navigation_->restore();
  filter_ = kept.filter;
  archivedOpen_ = kept.archivedOpen;
  if (kept.query != query_) {
    query_ = kept.query;
    emit queryChanged();
  }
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
          const QStringList gone = roomsGone(roomIds_, now);
          roomIds_ = now;
          const QString open = navigation_->openRoomId();
          if (open.isEmpty() || !gone.contains(open)) return;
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
    for (const contacts::DirectoryEntry& e : s.entries) names.insert(e.userId, e.name);
    if (names == colleagueNames_) return;
    colleagueNames_ = std::move(names);
    rebuild();
  });
  // A row shows who types in its room in place of its last message; the keyed list tells only
  // the rows whose text changed.
  watch(roomTypingProvider, [this](const RoomTyping& all) {
    const RoomTypingNotifier& holder = container().readNotifier(roomTypingProvider);
    QHash<QString, QStringList> now;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
      const QStringList ids = holder.activeTypers(it.key());
      if (!ids.isEmpty()) now.insert(it.key(), ids);
    }
    if (now == typing_) return;
    typing_ = std::move(now);
    // Whose own marks to leave out.
    if (!typing_.isEmpty()) extras_->watchMe();
    rebuild();
  });
  hits_->setContainer(&container());
  // A search kept from the previous layout shows its hits again at once.
  if (query_.trimmed().size() >= 2 && sources_->chatAvailable()) hits_->searchNow(query_.trimmed());
}

MessageFilter MessagesHubState::effective() const {
  return effectiveFilter(filter_, sourceStatus(lists_.inbox), sourceStatus(lists_.rooms));
}

const ChatRoom* MessagesHubState::roomById(const QString& roomId) const {
  for (const ChatRoom& r : lists_.rooms.rooms)
    if (r.id == roomId) return &r;
  return nullptr;
}

void MessagesHubState::setQuery(const QString& text) {
  if (text == query_) return;
  query_ = text;
  emit queryChanged();
  navigation_->remember();
  rebuild();
  if (started_) searchMessages();
}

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

void MessagesHubState::openArchived() {
  if (archivedOpen_) return;
  archivedOpen_ = true;
  navigation_->remember();
  rebuild();
}

QString MessagesHubState::emptyKey() const {
  if (!query_.trimmed().isEmpty()) return QStringLiteral("app.messages.empty_search");
  if (effective() == MessageFilter::unread) return QStringLiteral("app.messages.empty_unread");
  return QStringLiteral("app.messages.empty");
}

QString MessagesHubState::titleOf(const ChatRoom& room) {
  return roomDisplayTitle(
      room, [this](const QString& id) { return colleagueNames_.value(id); },
      [this](const QString& key, const QMap<QString, QString>& args) { return text(key, args); });
}

HubRow MessagesHubState::rowOf(const HubItem& item) {
  HubRow r;
  r.source = memberName(item.source);
  r.id = item.id;
  r.key = QStringLiteral("row-") + r.source + u'-' + item.id;
  r.kind = QStringLiteral("row");
  r.unread = item.unread;
  const TextLookup lookup = [this](const QString& key, const QMap<QString, QString>& args) { return text(key, args); };
  if (item.room) {
    const ChatRoom& room = *item.room;
    r.title = titleOf(room);
    r.meta = roomMetaText(room, lookup) + QStringLiteral(" · ") + dayLabel(item.lastActivity);
    std::optional<QString> decrypted;
    if (room.lastMessage && room.lastMessage->kind == u"encrypted")
      decrypted = extras_->keptTextOf(room.id, room.lastMessage->id);
    r.preview =
        hubPreviewText(room.lastMessage, !room.isDirect(), lookup, extras_->myUserId(), decrypted).value_or(QString());
    QStringList ids = typing_.value(room.id);
    ids.sort();
    QStringList typers;
    for (const QString& id : ids)
      if (id != extras_->myUserId()) typers.append(colleagueNames_.value(id, id));
    if (const std::optional<QString> line = typingLine(room.isDirect(), typers, lookup)) {
      r.preview = *line;
      r.typing = true;
    }
    const RoomSwipeActions swipe = roomSwipeActions(room, rowsNow_.isValid() ? rowsNow_ : core::nowFor(*this).toUTC());
    r.swipeStart = swipeEntries(swipe.start);
    r.swipeEnd = swipeEntries(swipe.end);
    r.mention = room.myMentionUnread.value_or(0) > 0;
    r.muted = roomMutedNow(room);
    r.pinned = room.myPinnedAt.has_value();
    r.direct = room.isDirect();
    if (room.isDirect() && room.peerUserId && !room.peerUserId->isEmpty()) {
      r.peer = *room.peerUserId;
      r.picture = extras_->photoOf(r.peer);
    } else if (!room.isDirect() && room.hasAvatar.value_or(false)) {
      r.picture = extras_->pictureOf(room.id, room.id + u':' + QString::number(room.version));
    }
    r.channel = room.isDirect()                    ? QStringLiteral("team_chat")
                : room.roomType == u"announcement" ? QStringLiteral("announcement")
                                                   : QStringLiteral("group");
  } else {
    const HubConversation& c = *item.conversation;
    r.channel = item.source == MessageSource::sms ? QStringLiteral("sms") : c.channelKind;
    r.title = c.title;
    r.meta = dayLabel(item.lastActivity);
    r.preview = c.preview;
  }
  QStringList spoken{r.title};
  if (r.unread > 0) spoken << text(QStringLiteral("app.messages.unread_count"), {{"count", QString::number(r.unread)}});
  spoken << r.meta.split(QStringLiteral(" · "), Qt::SkipEmptyParts);
  if (!r.preview.isEmpty()) spoken << r.preview;
  r.spokenName = spoken.join(QStringLiteral(", "));
  return r;
}

void MessagesHubState::rebuild() {
  if (!started_) return;
  const QList<HubItem> merged = mergeHubItems(lists_.sms, lists_.inbox, lists_.rooms);
  const QList<HubItem> filtered =
      filterHubItems(merged, effective(), query_, [this](const ChatRoom& room) { return titleOf(room); });
  listed_ = int(filtered.size());
  // One reading of the clock for every row of this build.
  rowsNow_ = core::nowFor(*this).toUTC();
  unreadRooms_ = 0;
  for (const HubItem& item : merged)
    if (item.room && item.unread > 0) ++unreadRooms_;
  const QList<HubRow> rows = hubBodyRows(
      hubSections(filtered), archivedOpen_, !query_.trimmed().isEmpty(), hitsShown(),
      [this](const HubItem& item) { return rowOf(item); },
      [this](const QString& key, const QMap<QString, QString>& args) { return text(key, args); });
  rowsNow_ = QDateTime();
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[chat] hub list not updated:" << e.what();
  }
  sources_->update();
  emit changed();
}

void MessagesHubState::roomOpened(const QString& roomId) {
  if (!started_ || roomId.isEmpty()) return;
  container().readNotifier(chatRoomsProvider).refreshHead();
}

void MessagesHubState::markAllRead() {
  if (!started_ || markingRead_) return;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  QList<std::pair<QString, qint64>> targets;
  for (const ChatRoom& r : lists_.rooms.rooms)
    if (r.unread > 0 && !r.myArchivedAt) targets.append({r.id, r.lastSeq});
  markingRead_ = true;
  emit changed();
  platform::ProviderContainer* c = &container();
  QPointer<MessagesHubState> self(this);
  platform::detach(
      [](std::shared_ptr<ChatRoomsService> service, QList<std::pair<QString, qint64>> targets,
         QPointer<MessagesHubState> self, platform::ProviderContainer* c) -> QCoro::Task<void> {
        std::vector<QCoro::Task<void>> calls;
        calls.reserve(targets.size());
        for (const auto& [id, seq] : targets) calls.push_back(service->markRead(id, seq));
        bool failed = false;
        QHash<QString, qint64> marked;
        for (std::size_t i = 0; i < calls.size(); ++i) {
          QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
            co_await std::move(calls[i]);
            marked.insert(targets.at(qsizetype(i)).first, targets.at(qsizetype(i)).second);
          });
          const platform::Outcome<void> ran = co_await std::move(attempt);
          if (!ran) {
            platform::noteHandledFailure("chat.hub", "a room was not marked read; the hub says so", ran.failure());
            failed = true;
          }
        }
        if (!self) co_return;
        c->readNotifier(chatRoomsProvider).markReadUpTo(marked);
        self->markingRead_ = false;
        emit self->changed();
        if (failed) {
          emit self->markReadDone(QStringLiteral("app.chat_ctl.failed"));
          co_return;
        }
        c->readNotifier(chatRoomsProvider).refreshHead();
        emit self->markReadDone(QStringLiteral("app.messages_head.marked_read"));
      }(std::move(service), std::move(targets), self, c),
      QStringLiteral("[chat] mark all read"));
}

}  // namespace tarn::chat::hub
