#include "app/chat/hub/share_sheet_state.h"

#include "app/chat/composer/composer_rules.h"
#include "app/chat/hub/hub_items.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/collab_replies.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"
#include "app/registry/shell_services.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::chat::hub {

namespace {

// Larger files are not read into memory; they are named as too large.
constexpr qint64 kShareReadMax = 100LL * 1024 * 1024;

bool resumable(const std::optional<ShareOutcome>& o) {
  return o && !o->failed && !o->cancelled && !o->forwardFailed && o->selection && !o->selection->complete() &&
         !o->selection->textFailed;
}

QString glyphOf(const QString& kind, const QString& mime) {
  if (kind == u"image") return QStringLiteral("image");
  if (kind == u"video" || mime.startsWith(u"video/")) return QStringLiteral("video");
  if (mime.startsWith(u"audio/")) return QStringLiteral("audio");
  return QStringLiteral("file");
}

}  // namespace

QString foldForSearch(const QString& text) {
  static const QString from = QStringLiteral("áàâäãåāéèêëēíìîïīóòôöõōúùûüūñçýÿ");
  static const QString to = QStringLiteral("aaaaaaaeeeeeiiiiioooooouuuuuncyy");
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
  const QString q = foldForSearch(query).trimmed();
  QList<ChatRoom> chats;
  QSet<QString> peers;
  for (const ChatRoom& r : rooms) {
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
    seen.insert(p.userId);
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
  std::stable_sort(persons.begin(), persons.end(), [](const ShareTargetRow& a, const ShareTargetRow& b) {
    return foldForSearch(a.title) < foldForSearch(b.title);
  });
  if (!rows.isEmpty()) rows.first().sectionStart = true;
  if (!persons.isEmpty()) persons.first().sectionStart = true;
  rows.append(persons);
  return rows;
}

QList<SharePreviewTile> sharePreviewTiles(const shell::IncomingShare& share, const QSet<int>& problems,
                                          const QLocale& locale) {
  QList<SharePreviewTile> tiles;
  for (int i = 0; i < share.files.size(); ++i) {
    const shell::IncomingFile& f = share.files.at(i);
    const QFileInfo info(f.path);
    const bool readable = info.isFile() && info.isReadable();
    const qint64 size = readable ? info.size() : 0;
    const QString kind = attachmentKindOf(f.mime, f.name);
    tiles.append({QString::number(i), f.path, f.name, kind, glyphOf(kind, f.mime),
                  size > 0 ? shortFileSize(size, locale) : QString(), readable, problems.contains(i)});
  }
  return tiles;
}

QString routeAfterShare(const QList<ShareOutcome>& outcomes) {
  QStringList rooms;
  for (const ShareOutcome& o : outcomes)
    if (o.roomId) rooms.append(*o.roomId);
  return rooms.size() == 1 ? QStringLiteral("/chat/") + rooms.first() : QStringLiteral("/home");
}

ShareSheetState::ShareSheetState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ShareTargetRow>>(
          [](const ShareTargetRow& r) { return r.key; },
          std::vector<platform::ListRole<ShareTargetRow>>{
              platform::listRole("rowKey", &ShareTargetRow::key), platform::listRole("kind", &ShareTargetRow::kind),
              platform::listRole("itemId", &ShareTargetRow::id),
              platform::listRole("section", &ShareTargetRow::section),
              platform::listRole("rowTitle", &ShareTargetRow::title),
              platform::listRole("rowSubtitle", &ShareTargetRow::subtitle),
              platform::listRole("picked", &ShareTargetRow::picked),
              platform::listRole("sectionStart", &ShareTargetRow::sectionStart)})),
      tiles_(std::make_unique<platform::KeyedListModel<SharePreviewTile>>(
          [](const SharePreviewTile& t) { return t.key; },
          std::vector<platform::ListRole<SharePreviewTile>>{
              platform::listRole("tileKey", &SharePreviewTile::key),
              platform::listRole("path", &SharePreviewTile::path), platform::listRole("name", &SharePreviewTile::name),
              platform::listRole("kind", &SharePreviewTile::kind),
              platform::listRole("glyph", &SharePreviewTile::glyph),
              platform::listRole("sizeText", &SharePreviewTile::sizeText),
              platform::listRole("readable", &SharePreviewTile::readable),
              platform::listRole("problem", &SharePreviewTile::problem)})) {}

ShareSheetState::~ShareSheetState() {
  *alive_ = false;
  releaseSubscriptions();
}

QString ShareSheetState::text(const QString& key, const QVariantMap& args) const {
  if (shell::ShellServices* s = shell::shellServices()) return s->text(key, 0, args);
  return key;
}

void ShareSheetState::start() {
  if (started_) return;
  started_ = true;
  watch(shell::pendingShareProvider, [this](const std::optional<shell::IncomingShare>& share) {
    // A new share replaces the one shown until a send begins; clearing it leaves the screen as is.
    if (share && !attempted_ && (!incoming_ || incoming_->serial != share->serial)) takeShare(share);
  });
  watch(hubCurrentUserIdProvider, [this](const QString& id) {
    myId_ = id;
    rebuildRows();
  });
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    people_ = s.entries;
    rebuildRows();
  });
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  platform::detach(
      [](std::shared_ptr<ChatRoomsService> service, std::shared_ptr<bool> alive,
         ShareSheetState* self) -> QCoro::Task<void> {
        QList<ChatRoom> rooms;
        bool failed = false;
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<ChatRoomPage> loading = service->fetchRoomsHead();
          const ChatRoomPage page = co_await std::move(loading);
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
        self->roomsLoaded_ = true;
        self->rebuildRows();
      }(std::move(service), alive_, this),
      QStringLiteral("[share] rooms"));
  rebuildRows();
}

void ShareSheetState::takeShare(const std::optional<shell::IncomingShare>& share) {
  incoming_ = share;
  picked_.clear();
  names_.clear();
  targets_.clear();
  preselect_.clear();
  limitHit_ = false;
  if (share && share->room) preselect_.append(QStringLiteral("room:") + *share->room);
  message_ = share && share->text ? share->text->trimmed() : QString();
  rebuildTiles();
  rebuildRows();
}

void ShareSheetState::rebuildTiles() {
  QSet<int> problems;
  for (const ShareOutcome& o : outcomes_)
    if (o.selection) problems.unite(o.selection->failed).unite(o.selection->tooLarge);
  try {
    tiles_->setItems(incoming_ ? sharePreviewTiles(*incoming_, problems, QLocale()) : QList<SharePreviewTile>());
  } catch (const platform::ListModelError&) {
  }
  emit changed();
}

void ShareSheetState::rebuildRows() {
  if (!started_) return;
  const auto lookup = [this](const QString& key, const QMap<QString, QString>& args) {
    QVariantMap values;
    for (auto it = args.begin(); it != args.end(); ++it) values.insert(it.key(), it.value());
    return text(key, values);
  };
  QHash<QString, QString> peopleNames;
  for (const contacts::DirectoryEntry& p : people_) peopleNames.insert(p.userId, p.name);
  const auto roomTitle = [&](const ChatRoom& r) {
    if (r.isDirect() && r.peerUserId && !peopleNames.value(*r.peerUserId).isEmpty())
      return peopleNames.value(*r.peerUserId);
    return roomDisplayTitle(
        r, [&](const QString& id) { return peopleNames.value(id); }, lookup);
  };
  const auto textOf = [this](const QString& key, const QVariantMap& args) { return text(key, args); };
  QList<ShareTargetRow> rows = shareTargetRows(rooms_, people_, myId_, query_, picked_, roomTitle, textOf);
  // A suggested room is picked once, when the list first holds it.
  if (!preselect_.isEmpty() && query_.trimmed().isEmpty() && roomsLoaded_) {
    for (ShareTargetRow& r : rows)
      if (r.kind == u"room" && preselect_.contains(r.key) && picked_.size() < kShareLimit && !picked_.contains(r.key)) {
        picked_.append(r.key);
        names_.insert(r.key, r.title);
        targets_.insert(r.key, ShareTarget{r.key, int(picked_.size()), r.id, std::nullopt});
        r.picked = true;
      }
    preselect_.clear();
  }
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
  }
  emit changed();
}

QStringList ShareSheetState::unreadable() const {
  QStringList names;
  for (const SharePreviewTile& t : tiles_->items())
    if (!t.readable) names.append(t.name);
  return names;
}

QString ShareSheetState::emptyText() const {
  if (!roomsLoaded_ || !rows_->items().isEmpty()) return {};
  if (!query_.trimmed().isEmpty())
    return text(QStringLiteral("app.msg3s.no_match"), {{QStringLiteral("query"), query_.trimmed()}});
  return text(roomsFailed_ ? QStringLiteral("app.chat_and.share_failed")
                           : QStringLiteral("app.chat_and.share_no_rooms"));
}

void ShareSheetState::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  rebuildRows();
}

void ShareSheetState::setMessage(const QString& m) {
  if (m == message_ || attempted_ || sending_) return;
  message_ = m;
  emit changed();
}

QString ShareSheetState::toLine() const {
  if (attempted_ || picked_.isEmpty()) return {};
  if (picked_.size() >= 4)
    return text(QStringLiteral("app.msg3s.to_count"), {{QStringLiteral("count"), picked_.size()}});
  QStringList names;
  for (const QString& key : picked_) names.append(names_.value(key));
  return text(QStringLiteral("app.msg3s.to"), {{QStringLiteral("name"), names.join(QStringLiteral(", "))}});
}

void ShareSheetState::toggle(const QString& key) {
  if (sending_ || attempted_) return;
  limitHit_ = false;
  if (picked_.contains(key)) {
    picked_.removeAll(key);
    names_.remove(key);
    targets_.remove(key);
  } else {
    const auto row = std::find_if(rows_->items().begin(), rows_->items().end(),
                                  [&](const ShareTargetRow& r) { return r.key == key; });
    if (row == rows_->items().end()) return;
    if (picked_.size() >= kShareLimit) {
      limitHit_ = true;
    } else {
      picked_.append(key);
      names_.insert(key, row->title);
      ShareTarget target{key, int(picked_.size()), std::nullopt, std::nullopt};
      if (row->kind == u"room")
        target.roomId = row->id;
      else
        target.userId = row->id;
      targets_.insert(key, target);
    }
  }
  rebuildRows();
}

bool ShareSheetState::anyFailed() const {
  return std::any_of(outcomes_.begin(), outcomes_.end(), [](const ShareOutcome& o) { return !o.success(); });
}

bool ShareSheetState::canRetry() const {
  return !sending_ && std::any_of(outcomes_.begin(), outcomes_.end(), [](const ShareOutcome& o) {
    // A target whose only problem is a file too large gains nothing from a second try.
    if (o.success()) return false;
    return o.failed || o.forwardFailed || !o.selection || o.selection->textFailed || !o.selection->failed.isEmpty();
  });
}

bool ShareSheetState::canSend() const {
  if (!incoming_ || picked_.isEmpty() || sending_ || attempted_) return false;
  const bool readableFile =
      std::any_of(tiles_->items().begin(), tiles_->items().end(), [](const SharePreviewTile& t) { return t.readable; });
  return readableFile || !message_.trimmed().isEmpty();
}

QString ShareSheetState::failureText() const {
  if (!anyFailed()) return {};
  QStringList lines;
  QStringList failedNames;
  int notSent = 0;
  QSet<int> tooLarge;
  for (const ShareOutcome& o : outcomes_) {
    if (!o.success()) failedNames.append(names_.value(o.target.key));
    if (o.selection) {
      notSent += int(o.selection->failed.size()) + (o.selection->textFailed ? 1 : 0);
      tooLarge.unite(o.selection->tooLarge);
    }
  }
  if (!failedNames.isEmpty())
    lines.append(text(QStringLiteral("app.msg3s.failed_to"),
                      {{QStringLiteral("names"), failedNames.join(QStringLiteral(", "))}}));
  if (notSent > 0) lines.append(text(QStringLiteral("app.msg3s.not_sent"), {{QStringLiteral("count"), notSent}}));
  QList<int> large = tooLarge.values();
  std::sort(large.begin(), large.end());
  for (int i : large)
    if (incoming_ && i < incoming_->files.size())
      lines.append(
          text(QStringLiteral("app.msg3s.too_large"), {{QStringLiteral("name"), incoming_->files.at(i).name}}));
  return lines.join(u'\n');
}

void ShareSheetState::runSend(bool retryFailedOnly) {
  if (!incoming_ || picked_.isEmpty() || sending_) return;
  if (!retryFailedOnly && attempted_) return;
  if (retryFailedOnly && !canRetry()) return;
  sending_ = true;
  attempted_ = true;
  emit changed();
  platform::detach(sendAll(retryFailedOnly), QStringLiteral("[share] send"));
}

QCoro::Task<void> ShareSheetState::sendAll(bool retryFailedOnly) {
  std::shared_ptr<bool> alive = alive_;
  auto delivery = std::make_shared<ShareDelivery>(ShareDelivery::from(container()));
  std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  const shell::IncomingShare share = *incoming_;
  // The files are read now, once; what cannot be read is named and left out.
  SharedPayload payload;
  const QString trimmed = message_.trimmed();
  if (!trimmed.isEmpty()) payload.text = trimmed;
  QSet<int> tooBig;
  bool hasFiles = false;
  for (int i = 0; i < share.files.size(); ++i) {
    const shell::IncomingFile& f = share.files.at(i);
    SharedFile file{f.name, {}, false};
    QFile in(f.path);
    const QFileInfo info(f.path);
    if (info.isFile() && info.size() > kShareReadMax) {
      tooBig.insert(i);
    } else if (info.isFile() && in.open(QIODevice::ReadOnly)) {
      file.bytes = in.readAll();
      file.readable = in.error() == QFileDevice::NoError;
    }
    hasFiles = hasFiles || file.readable;
    payload.files.append(file);
  }
  QHash<QString, ShareOutcome> previous;
  if (retryFailedOnly)
    for (const ShareOutcome& o : outcomes_) previous.insert(o.target.key, o);
  QList<ShareTarget> recipients;
  for (const QString& key : picked_) recipients.append(targets_.value(key));
  QList<ShareTarget> toSend;
  for (const ShareTarget& t : recipients)
    if (!previous.contains(t.key) || !previous.value(t.key).success()) toSend.append(t);
  progressDone_ = 0;
  progressTotal_ = int(toSend.size());
  emit changed();

  QHash<QString, ShareOutcome> results;
  QList<QString> collected;
  QString uploader;
  QList<ShareTarget> waiting;
  for (const ShareTarget& t : toSend) {
    const std::optional<ShareOutcome> prev =
        previous.contains(t.key) ? std::optional<ShareOutcome>(previous.value(t.key)) : std::nullopt;
    const bool now = resumable(prev) || !hasFiles || uploader.isEmpty();
    if (!now) {
      waiting.append(t);
      continue;
    }
    const bool uploading = hasFiles && !resumable(prev) && uploader.isEmpty();
    if (uploading) uploader = t.key;
    QCoro::Task<ShareOutcome> sending = delivery->deliverToTarget(t, prev, payload, uploading ? &collected : nullptr);
    ShareOutcome outcome = co_await std::move(sending);
    if (outcome.selection) outcome.selection->tooLarge.unite(tooBig);
    results.insert(t.key, outcome);
    if (!*alive) co_return;
    ++progressDone_;
    emit changed();
  }
  if (!waiting.isEmpty()) {
    const ShareOutcome first = results.value(uploader);
    bool forwarded = false;
    QList<ForwardResult> items;
    if (!uploader.isEmpty() && first.success() && first.roomId && !collected.isEmpty()) {
      QList<QString> toRooms;
      QList<QString> toUsers;
      for (const ShareTarget& w : waiting) {
        const std::optional<QString> room =
            previous.contains(w.key) && previous.value(w.key).roomId ? previous.value(w.key).roomId : w.roomId;
        if (room)
          toRooms.append(*room);
        else if (w.userId)
          toUsers.append(*w.userId);
      }
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        QCoro::Task<QList<ForwardResult>> forwarding =
            collab->forwardMessages(*first.roomId, collected, toRooms, toUsers);
        items = co_await std::move(forwarding);
        forwarded = true;
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        platform::noteHandledFailure("chat.hub", "the shared messages were not forwarded", ran.failure());
      }
      if (!*alive) co_return;
    }
    for (const ShareTarget& w : waiting) {
      ShareOutcome outcome;
      outcome.target = w;
      outcome.roomId = w.roomId;
      outcome.forwardFailed = true;
      if (forwarded) {
        const auto item = std::find_if(items.begin(), items.end(), [&](const ForwardResult& r) {
          return w.roomId ? r.roomId == w.roomId : (w.userId && r.userId == w.userId);
        });
        if (item != items.end()) {
          outcome.forwardFailed = item->code.has_value() && !item->code->isEmpty();
          if (item->roomId) outcome.roomId = item->roomId;
        }
      }
      results.insert(w.key, outcome);
      ++progressDone_;
    }
  }
  QList<ShareOutcome> outcomes;
  for (const ShareTarget& t : recipients)
    outcomes.append(results.contains(t.key) ? results.value(t.key) : previous.value(t.key));
  outcomes_ = outcomes;
  sending_ = false;
  progressDone_ = 0;
  progressTotal_ = 0;
  rebuildTiles();  // says changed
  if (!anyFailed()) {
    finishIntake();
    if (!takeWaitingShare()) emit leave(routeAfterShare(outcomes_));
  }
}

void ShareSheetState::finishIntake() {
  if (!incoming_) return;
  auto& pending = container().readNotifier(shell::pendingShareProvider);
  const std::optional<shell::IncomingShare> held = container().read(shell::pendingShareProvider);
  if (held && held->serial == incoming_->serial) pending.setState(std::nullopt);
  if (incoming_->files.isEmpty()) return;
  // The host may want to release what it handed over; no host here answers, which is fine.
  const QVariantMap args{{QStringLiteral("path"), incoming_->files.first().path}};
  platform::detach(
      [](QVariantMap args) -> QCoro::Task<void> {
        const platform::MethodChannel voip(QStringLiteral("com.quorvane.velk/voip"));
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<QVariant> telling = voip.invokeOr(QStringLiteral("shareDone"), args, QVariant());
          co_await std::move(telling);
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "the host was not told the share is done", ran.failure());
        }
      }(args),
      QStringLiteral("[share] done"));
}

bool ShareSheetState::takeWaitingShare() {
  const std::optional<shell::IncomingShare> waiting = container().read(shell::pendingShareProvider);
  if (!waiting || (incoming_ && waiting->serial == incoming_->serial)) return false;
  attempted_ = false;
  outcomes_.clear();
  takeShare(waiting);
  return true;
}

void ShareSheetState::cancel() {
  if (sending_) return;
  finishIntake();
  if (!takeWaitingShare()) emit leave(QStringLiteral("/home"));
}

void ShareSheetState::done() {
  if (sending_ || !attempted_) return;
  finishIntake();
  if (!takeWaitingShare()) emit leave(routeAfterShare(outcomes_));
}

}  // namespace tarn::chat::hub
