/*
 * Builds the list of chats and colleagues a share can go to and keeps what the user picked from
 * it. The signed-in user, the directory, the fetched rooms, the query and each toggle all end in
 * rebuild(), which makes the rows afresh through shareTargetRows() and emits the sheet's changed
 * signal. Picks are held by key, apart from the rows, with the title and target saved at pick
 * time, so a pick hidden by the query is still named and sent to. The sheet calls reset() and then
 * rebuild() for a new share, and reads picked() when it sends.
 */
#include "app/chat/hub/share_targets.h"

#include "app/chat/hub/hub_items.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/hub/share_sheet_state.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <algorithm>

namespace tarn::chat::hub {

QString foldForSearch(const QString& text) {
  static const QString from = QStringLiteral("áàâäãåāéèêëēíìîïīóòôöõōúùûüūñçýÿ");
  static const QString to = QStringLiteral("aaaaaaaeeeeeiiiiioooooouuuuuncyy");
  // The two tables are parallel, so a letter added to one needs its counterpart at the same
  // position in the other. They hold lowercase letters only, hence toLower() first: "Zoë" becomes
  // "zoe". Letters outside the table stay as they are.
  QString out = text.toLower();
  for (QChar& c : out) {
    const qsizetype at = from.indexOf(c);
    if (at >= 0) c = to.at(at);
  }
  return out;
}

QList<ShareTargetRow> shareTargetRows(const QList<ChatRoom>& rooms, const QList<contacts::DirectoryEntry>& people,
                                      const QString& myId, const QString& query, const QStringList& picked,
                                      const std::function<QString(const ChatRoom&)>& roomTitle,
                                      const std::function<QString(const QString&, const QVariantMap&)>& text) {
  // A query of blanks only becomes empty and filters nothing.
  const QString q = foldForSearch(query).trimmed();
  QList<ChatRoom> chats;
  QSet<QString> peers;
  for (const ChatRoom& r : rooms) {
    // A chat skipped here does not claim its peer either, so a colleague whose direct chat is
    // archived is still offered as a person.
    if (r.myArchivedAt || !r.canPost) continue;
    chats.append(r);
    // Remembered before the query applies: a colleague with a chat offered is never a person row.
    if (r.isDirect() && r.peerUserId) peers.insert(*r.peerUserId);
  }
  std::stable_sort(chats.begin(), chats.end(),
                   [](const ChatRoom& a, const ChatRoom& b) { return a.activityAt > b.activityAt; });
  QList<ShareTargetRow> rows;
  for (const ChatRoom& r : chats) {
    const QString title = roomTitle(r);
    if (!q.isEmpty() && !foldForSearch(title).contains(q)) continue;
    const QString key = QStringLiteral("room:") + r.id;
    const QString subtitle =
        r.isDirect() ? QString()
                     : text(QStringLiteral("app.msg3s.members"), {{QStringLiteral("count"), r.memberCount}});
    rows.append({key, QStringLiteral("room"), r.id, QStringLiteral("chats"), title, subtitle, picked.contains(key)});
  }
  QList<ShareTargetRow> persons;
  QSet<QString> seen;
  for (const contacts::DirectoryEntry& p : people) {
    if (p.userId.isEmpty() || p.userId == myId || peers.contains(p.userId) || seen.contains(p.userId)) continue;
    // The first entry of a user id wins and later ones are ignored, even if the query then rejects
    // the first. This keeps the row keys unique.
    seen.insert(p.userId);
    // Joined with spaces, so a query may run across fields: "ada 20" finds Ada with extension 204.
    // Chats, in contrast, match by their title alone.
    const QString haystack = foldForSearch(p.name + u' ' + p.extension + u' ' + p.department);
    if (!q.isEmpty() && !haystack.contains(q)) continue;
    const QString key = QStringLiteral("person:") + p.userId;
    const QString subtitle = !p.jobTitle.isEmpty() ? p.jobTitle
                             : !p.extension.isEmpty()
                                 ? text(QStringLiteral("app.msg3s.ext"), {{QStringLiteral("number"), p.extension}})
                                 : QString();
    persons.append(
        {key, QStringLiteral("person"), p.userId, QStringLiteral("people"), p.name, subtitle, picked.contains(key)});
  }
  // Compared in folded form, so case and accents do not matter: "Élan" comes between "Eda" and
  // "Emil".
  std::stable_sort(persons.begin(), persons.end(), [](const ShareTargetRow& a, const ShareTargetRow& b) {
    return foldForSearch(a.title) < foldForSearch(b.title);
  });
  // Marked after sorting and before the lists are joined, while the first row of each section is
  // still the first of its own list.
  if (!rows.isEmpty()) rows.first().sectionStart = true;
  if (!persons.isEmpty()) persons.first().sectionStart = true;
  rows.append(persons);
  return rows;
}

ShareTargets::ShareTargets(ShareSheetState& sheet)
    : QObject(&sheet),
      sheet_(sheet),
      rows_([](const ShareTargetRow& r) { return r.key; },
            {platform::listRole("rowKey", &ShareTargetRow::key), platform::listRole("kind", &ShareTargetRow::kind),
             platform::listRole("itemId", &ShareTargetRow::id), platform::listRole("section", &ShareTargetRow::section),
             platform::listRole("rowTitle", &ShareTargetRow::title),
             platform::listRole("rowSubtitle", &ShareTargetRow::subtitle),
             platform::listRole("picked", &ShareTargetRow::picked),
             platform::listRole("sectionStart", &ShareTargetRow::sectionStart)}) {}

// The room fetch may still be running; it checks this flag before it uses its pointer to this
// object.
ShareTargets::~ShareTargets() { *alive_ = false; }

void ShareTargets::start() {
  // Watched through the sheet, so these subscriptions are released with the sheet's own.
  sheet_.watch(hubCurrentUserIdProvider, [this](const QString& id) {
    myId_ = id;
    rebuild();
  });
  sheet_.watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    people_ = s.entries;
    rebuild();
  });
  std::shared_ptr<ChatRoomsService> service = sheet_.container().read(roomServiceProvider);
  platform::detach(
      [](std::shared_ptr<ChatRoomsService> service, std::shared_ptr<bool> alive,
         ShareTargets* self) -> QCoro::Task<void> {
        QList<ChatRoom> rooms;
        bool failed = false;
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<ChatRoomPage> loading = service->fetchRoomsHead();
          const ChatRoomPage page = co_await std::move(loading);
          // Only the first 50 rooms of the page are offered; the query filters these and does not
          // fetch more.
          rooms = page.rooms.mid(0, 50);
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "the rooms were not read; the sheet shows the failure",
                                       ran.failure());
          failed = true;
        }
        if (!*alive) co_return;
        self->rooms_ = rooms;
        self->roomsFailed_ = failed;
        // Set after a failure too: the room list is then empty, and emptyText() can tell a failed
        // read from one still running.
        self->roomsLoaded_ = true;
        self->rebuild();
      }(std::move(service), alive_, this),
      QStringLiteral("[share] rooms"));
  rebuild();
}

// Forgets the picks of the previous share. The three containers share their keys and have to be
// cleared together. The query is left alone, and a suggested room waits in preselect_ until the
// query is blank.
void ShareTargets::reset(const std::optional<QString>& room) {
  picked_.clear();
  names_.clear();
  targets_.clear();
  preselect_.clear();
  limitHit_ = false;
  if (room) preselect_.append(QStringLiteral("room:") + *room);
}

void ShareTargets::rebuild() {
  if (!sheet_.started()) return;
  const auto lookup = [this](const QString& key, const QMap<QString, QString>& args) {
    QVariantMap values;
    for (auto it = args.begin(); it != args.end(); ++it) values.insert(it.key(), it.value());
    return sheet_.text(key, values);
  };
  QHash<QString, QString> peopleNames;
  for (const contacts::DirectoryEntry& p : people_) peopleNames.insert(p.userId, p.name);
  const auto roomTitle = [&](const ChatRoom& r) {
    // A direct chat takes the colleague's name from the directory; with no entry, or an empty
    // name, the general room title is used.
    if (r.isDirect() && r.peerUserId && !peopleNames.value(*r.peerUserId).isEmpty())
      return peopleNames.value(*r.peerUserId);
    return roomDisplayTitle(
        r, [&](const QString& id) { return peopleNames.value(id); }, lookup);
  };
  const auto textOf = [this](const QString& key, const QVariantMap& args) { return sheet_.text(key, args); };
  QList<ShareTargetRow> rows = shareTargetRows(rooms_, people_, myId_, query_, picked_, roomTitle, textOf);
  // A suggested room is picked once, when the list first holds it.
  if (!preselect_.isEmpty() && query_.trimmed().isEmpty() && roomsLoaded_) {
    for (ShareTargetRow& r : rows)
      if (r.kind == u"room" && preselect_.contains(r.key) && picked_.size() < kShareLimit && !picked_.contains(r.key)) {
        // The rows are already built at this point, so the row's own picked mark has to be set
        // along with the three containers.
        picked_.append(r.key);
        names_.insert(r.key, r.title);
        targets_.insert(r.key, ShareTarget{r.key, int(picked_.size()), r.id, std::nullopt});
        r.picked = true;
      }
    // Cleared whether or not a row matched, so a later rebuild does not pick the room again after
    // the user has removed it.
    preselect_.clear();
  }
  try {
    rows_.setItems(rows);
  } catch (const platform::ListModelError&) {
  }
  // The sheet passes this on to both parts' redraw(), so a change to the picks also refreshes
  // canSend.
  emit sheet_.changed();
}

QString ShareTargets::emptyText() const {
  // Nothing is said while the rooms are loading. After that a query without matches takes
  // precedence over the failure text.
  if (!roomsLoaded_ || !rows_.items().isEmpty()) return {};
  if (!query_.trimmed().isEmpty())
    return sheet_.text(QStringLiteral("app.msg3s.no_match"), {{QStringLiteral("query"), query_.trimmed()}});
  return sheet_.text(roomsFailed_ ? QStringLiteral("app.chat_and.share_failed")
                                  : QStringLiteral("app.chat_and.share_no_rooms"));
}

void ShareTargets::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  rebuild();
}

QString ShareTargets::toLine() const {
  if (sheet_.attempted() || picked_.isEmpty()) return {};
  // Up to three picks are named in the order they were picked; from four on only the number is
  // shown.
  if (picked_.size() >= 4)
    return sheet_.text(QStringLiteral("app.msg3s.to_count"), {{QStringLiteral("count"), picked_.size()}});
  QStringList names;
  for (const QString& key : picked_) names.append(names_.value(key));
  return sheet_.text(QStringLiteral("app.msg3s.to"), {{QStringLiteral("name"), names.join(QStringLiteral(", "))}});
}

QList<ShareTarget> ShareTargets::picked() const {
  QList<ShareTarget> out;
  // The order matters for the sender: on a first send with readable files, the first pick gets the
  // upload and the others wait for the forward.
  for (const QString& key : picked_) out.append(targets_.value(key));
  return out;
}

void ShareTargets::toggle(const QString& key) {
  if (sheet_.sending() || sheet_.attempted()) return;
  limitHit_ = false;
  // Removing a pick works from the key alone, so it does not need the row to be in the filtered
  // list; adding one does, because title and id come from the row.
  if (picked_.contains(key)) {
    picked_.removeAll(key);
    names_.remove(key);
    targets_.remove(key);
  } else {
    const auto row =
        std::find_if(rows_.items().begin(), rows_.items().end(), [&](const ShareTargetRow& r) { return r.key == key; });
    if (row == rows_.items().end()) return;
    if (picked_.size() >= kShareLimit) {
      // At the limit nothing is picked; the flag stays up until the next toggle or a reset.
      limitHit_ = true;
    } else {
      picked_.append(key);
      names_.insert(key, row->title);
      ShareTarget target{key, int(picked_.size()), std::nullopt, std::nullopt};
      // One of the two ids is set, never both: the room's for a chat, the user's for a colleague,
      // whose chat may not exist yet.
      if (row->kind == u"room")
        target.roomId = row->id;
      else
        target.userId = row->id;
      targets_.insert(key, target);
    }
  }
  // Comes last because row points into the list that rebuild() replaces.
  rebuild();
}

}  // namespace tarn::chat::hub
