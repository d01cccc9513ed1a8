/*
 * Searches chat messages through the rooms service and turns the hits into list rows. Typed text
 * waits in one timer, then searchNow records it as query_ and starts a coroutine; the reply fills
 * hits_ and cursor_, and rebuild() derives the rows from the hits. query_ doubles as the ticket of
 * a request: a reply whose text differs from it leaves the hits alone. A coroutine can outlive the
 * object, so it holds alive_ and tests it before touching a member again.
 */
#include "app/chat/hub/chat_finder_state.h"

#include "app/chat/hub/hub_items.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_directory_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarn::chat::hub {

namespace {

constexpr qsizetype kLead = 30;
constexpr qsizetype kWindow = 120;
const QString kEllipsis = QStringLiteral("…");

QString fromCodePoints(const QList<uint>& cps, qsizetype from, qsizetype to) {
  QString out;
  for (qsizetype i = from; i < to; ++i) out.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cps[i]), 1));
  return out;
}

// "14:05" today, the day and month this year, else with the year.
QString timeLabel(const QDateTime& at) {
  const QDateTime local = at.toLocalTime();
  const QDate today = platform::systemClock().now().date();
  if (local.date() == today) return local.toString(QStringLiteral("HH:mm"));
  if (local.date().year() == today.year()) return QLocale::c().toString(local.date(), QStringLiteral("d MMM"));
  return QLocale::c().toString(local.date(), QStringLiteral("d MMM yyyy"));
}

}  // namespace

// Works in code points because the highlight offsets do; QString indexes would drift after a
// character outside the BMP. Example: a body of 200 code points with nothing to fold and one match
// at 50 to 55 gives a window of 20 to 140, so the runs are an ellipsis, 20 to 50 plain, 50 to 55
// marked, 55 to 140 plain and an ellipsis.
QList<SnippetRun> hubSnippetRuns(const QString& body, const QList<SearchHighlight>& highlights) {
  static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  const QString folded = QString(body).replace(space, QStringLiteral(" "));
  const QList<uint> cps = folded.toUcs4();
  const qsizetype count = cps.size();
  QList<SearchHighlight> kept;
  // Two blanks between "a" and "b" fold from 4 code points to 3, which shifts the offsets after
  // them; then no highlight is kept and the window starts at 0. A single newline becomes one blank
  // and shifts nothing.
  if (count == body.toUcs4().size()) {
    for (const SearchHighlight& h : highlights)
      if (h.start >= 0 && h.start < h.end && h.end <= count) kept.append(h);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SearchHighlight& a, const SearchHighlight& b) { return a.start < b.start; });
  }
  qsizetype a = !kept.isEmpty() && kept.first().start > kLead ? kept.first().start - kLead : 0;
  const qsizetype end = std::min(count, a + kWindow);
  QList<SnippetRun> runs;
  if (a > 0) runs.append({kEllipsis, false});
  for (const SearchHighlight& h : kept) {
    // a moves to the end of each marked piece. After a match 10 to 20, an overlapping 15 to 25
    // marks just 20 to 25, and a nested 12 to 18 is skipped.
    const qsizetype from = std::max<qsizetype>(h.start, a);
    const qsizetype to = std::min<qsizetype>(h.end, end);
    if (from >= to) continue;
    if (a < from) runs.append({fromCodePoints(cps, a, from), false});
    runs.append({fromCodePoints(cps, from, to), true});
    a = to;
  }
  if (a < end) runs.append({fromCodePoints(cps, a, end), false});
  if (end < count) runs.append({kEllipsis, false});
  return runs;
}

QString snippetRichText(const QList<SnippetRun>& runs, const QColor& highlightColor, const QColor& highlightBackground,
                        const QColor& surface) {
  const auto opaque = [&surface](const QColor& c) {
    // Without a valid surface there is nothing to blend with, and the colour's alpha is dropped.
    // Otherwise each channel is mixed: at alpha 0.2, 200 over 100 gives 200 * 0.2 + 100 * 0.8 =
    // 120.
    if (c.alpha() == 255 || !surface.isValid()) return c.name(QColor::HexRgb);
    const double a = c.alphaF();
    const auto mix = [a](int top, int under) { return int(std::lround(top * a + under * (1.0 - a))); };
    return QColor(mix(c.red(), surface.red()), mix(c.green(), surface.green()), mix(c.blue(), surface.blue()))
        .name(QColor::HexRgb);
  };
  QString out;
  for (const SnippetRun& r : runs) {
    const QString text = r.text.toHtmlEscaped();
    if (!r.highlighted) {
      out += text;
      continue;
    }
    // The three-argument arg() fills all places in one pass, so a "%1" typed in a message stays
    // text instead of being replaced.
    out += QStringLiteral("<span style=\"font-weight:600; color:%1; background-color:%2\">%3</span>")
               .arg(opaque(highlightColor), opaque(highlightBackground), text);
  }
  return out;
}

HitRoomLabel hubHitRoomLabel(const ChatSearchHit& hit, const QList<ChatRoom>& rooms,
                             const std::function<QString(const QString&)>& colleagueName) {
  if (!hit.roomName.isEmpty()) return {hit.roomName, {}};
  if (hit.roomKind != u"direct") return {{}, QStringLiteral("app.chat.group")};
  for (const ChatRoom& room : rooms) {
    if (room.id != hit.message.roomId) continue;
    // The translator returns the key itself, so a title that is only a fallback text key keeps its
    // "app." prefix and is turned down below in favour of the generic direct label.
    const QString title =
        roomDisplayTitle(room, colleagueName, [](const QString& key, const QMap<QString, QString>&) { return key; });
    if (!title.isEmpty() && !title.startsWith(u"app.")) return {title, {}};
    break;
  }
  return {{}, QStringLiteral("app.chat.direct")};
}

ChatFinderState::ChatFinderState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<FinderRow>>(
          [](const FinderRow& r) { return r.key; },
          std::vector<platform::ListRole<FinderRow>>{
              platform::listRole("rowKey", &FinderRow::key), platform::listRole("messageId", &FinderRow::messageId),
              platform::listRole("roomLabel", &FinderRow::roomLabel),
              platform::listRole("roomLabelKey", &FinderRow::roomLabelKey),
              platform::listRole("snippet", &FinderRow::snippet), platform::listRole("time", &FinderRow::time)})) {}

// Clearing the shared flag first makes a coroutine that resumes later stop before it uses the
// destroyed object.
ChatFinderState::~ChatFinderState() {
  *alive_ = false;
  pause_.cancel();
  releaseSubscriptions();
}

// The colours are written into the snippets' rich text, so a change with hits present needs new
// rows; rebuild() emits changed itself.
void ChatFinderState::setColour(QColor& field, const QColor& value) {
  if (field == value) return;
  field = value;
  if (hits_)
    rebuild();
  else
    emit changed();
}

void ChatFinderState::setRoomId(const QString& id) {
  if (id == roomId_) return;
  roomId_ = id;
  emit changed();
}

void ChatFinderState::setText(const QString& text) {
  pause_.cancel();
  if (closed_) return;
  platform::TimerService& timers = timers_ ? *timers_ : platform::systemTimers();
  std::weak_ptr<bool> alive = alive_;
  pause_ = timers.singleShot(kFinderPause, [this, alive, text] {
    if (alive.lock() && *alive.lock()) searchNow(text);
  });
}

void ChatFinderState::searchNow(const QString& text) {
  pause_.cancel();
  if (closed_) return;
  const QString q = text.trimmed().left(kFinderTextLimit);
  if (q.isEmpty()) {
    // An unset hits_ means nothing was searched, unlike an empty list, which means a search found
    // nothing. Clearing query_ also makes a reply still under way be dropped.
    hits_.reset();
    cursor_.reset();
    query_.clear();
    busy_ = false;
    failed_ = false;
    rebuild();
    return;
  }
  if (q == query_ && hits_ && !failed_) return;
  if (busy_ && q == query_) return;
  busy_ = true;
  failed_ = false;
  // Must be set before the request starts, since runSearch compares its own text with query_ when
  // the reply comes.
  query_ = q;
  emit changed();
  platform::detach(runSearch(q), QStringLiteral("[chat] finder search"));
}

QCoro::Task<void> ChatFinderState::runSearch(QString text) {
  std::shared_ptr<bool> alive = alive_;
  const std::optional<QString> room = roomId_.isEmpty() ? std::nullopt : std::optional<QString>(roomId_);
  std::optional<ChatSearchPage> page;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
    QCoro::Task<ChatSearchPage> searching = service->directory().searchChatMessages(text, room);
    page = co_await std::move(searching);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qWarning().noquote() << "[chat] finder search failed:" << qUtf8Printable(platform::describeError(ran.failure()));
  }
  // alive is tested first because the other two read members. A reply for an older text leaves
  // busy_ alone, as that now speaks for the newer search.
  if (!*alive || closed_ || query_ != text) co_return;
  busy_ = false;
  if (page) {
    hits_ = page->items;
    cursor_ = page->nextCursor;
  } else {
    failed_ = true;
  }
  rebuild();
}

void ChatFinderState::loadMore() {
  // While a search runs, cursor_ still belongs to the earlier result, so paging waits for it.
  if (closed_ || !cursor_ || loadingMore_ || busy_) return;
  loadingMore_ = true;
  emit changed();
  platform::detach(runMore(query_, *cursor_), QStringLiteral("[chat] finder more"));
}

QCoro::Task<void> ChatFinderState::runMore(QString text, QString cursor) {
  std::shared_ptr<bool> alive = alive_;
  const std::optional<QString> room = roomId_.isEmpty() ? std::nullopt : std::optional<QString>(roomId_);
  std::optional<ChatSearchPage> page;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
    QCoro::Task<ChatSearchPage> searching = service->directory().searchChatMessages(text, room, cursor);
    page = co_await std::move(searching);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qWarning().noquote() << "[chat] finder page failed:" << qUtf8Printable(platform::describeError(ran.failure()));
  }
  if (!*alive || closed_) co_return;
  // Cleared even when the page is for an older text; otherwise loadMore would stay blocked for the
  // new one.
  loadingMore_ = false;
  if (page && query_ == text && hits_) {
    hits_->append(page->items);
    cursor_ = page->nextCursor;
  }
  rebuild();
}

void ChatFinderState::close() {
  closed_ = true;
  pause_.cancel();
}

FinderHit ChatFinderState::hit(const QString& messageId) const {
  // The prefix must match the key that rebuild() builds.
  const int row = rows_->indexOf(QStringLiteral("chat-hit-") + messageId);
  if (row < 0) return {};
  const FinderRow& r = rows_->at(row);
  return {r.messageId, r.roomId, r.seq};
}

void ChatFinderState::rebuild() {
  QList<FinderRow> rows;
  if (hits_) {
    // Direct rooms are named as the room list names them, when the list and names are known.
    QList<ChatRoom> rooms;
    QHash<QString, QString> names;
    // The rooms and names only improve the labels; when reading either throws, the hits are still
    // listed and direct rooms that cannot be named get the generic label.
    try {
      rooms = container().read(chatRoomsProvider).rooms;
      for (const contacts::DirectoryEntry& e : container().read(contacts::colleagueDirectoryProvider).entries)
        names.insert(e.userId, e.name);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[chat] finder: the room list is not known:" << e.what();
    }
    const auto colleague = [&names](const QString& id) { return names.value(id); };
    for (const ChatSearchHit& h : *hits_) {
      FinderRow r;
      r.key = QStringLiteral("chat-hit-") + h.message.id;
      // A message id seen twice, for instance on two pages, keeps its first row; a repeated key
      // would make setItems refuse the whole list.
      if (std::any_of(rows.begin(), rows.end(), [&](const FinderRow& x) { return x.key == r.key; })) continue;
      r.messageId = h.message.id;
      r.roomId = h.message.roomId;
      r.seq = h.message.seq;
      // A search in one room shows no room labels.
      if (roomId_.isEmpty()) {
        const HitRoomLabel label = hubHitRoomLabel(h, rooms, colleague);
        r.roomLabel = label.text;
        r.roomLabelKey = label.key;
      }
      r.snippet = snippetRichText(hubSnippetRuns(h.message.body, h.highlights), highlightColor_, highlightBackground_,
                                  surfaceColor_);
      r.time = timeLabel(h.message.createdAt.dateTime());
      rows.append(std::move(r));
    }
  }
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated id: the rows stay as they were.
  }
  // Emitted even when the rows were refused, because busy, failed or the cursor may have changed.
  emit changed();
}

}  // namespace tarn::chat::hub
