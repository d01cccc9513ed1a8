/*
 * Loads the call history page by page and turns it, with the device's own records and the voice
 * messages, into the rows of the list model. loadPage stores the server's answer in items_ and
 * cursor_; rebuild then derives shown_ and the rows from the stored state, so setters change a
 * field and rebuild instead of editing rows. refresh raises generation_ before it loads, and
 * loadPage compares its own number after waiting. buildHubRows picks by index, so rebuild must
 * read the very lists it passed.
 */
#include "app/recents/calls_hub.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>

namespace tarn::recents {

// The calls must come newest first: the last one is taken as the oldest loaded, and "missed"
// returns them in the order given.
QList<HubPick> buildHubRows(CallsSegment segment, const QList<CallRecord>& calls, bool hasMore,
                            const QList<voicemail::VoicemailMessage>& messages) {
  QList<HubPick> picks;
  if (segment != CallsSegment::voicemail) {
    QSet<QString> answeredByMessage;
    if (segment == CallsSegment::all)
      for (const voicemail::VoicemailMessage& m : messages)
        if (m.callId && !m.callId->isEmpty()) answeredByMessage.insert(*m.callId);
    picks.reserve(calls.size());
    for (qsizetype i = 0; i < calls.size(); ++i)
      // An outbound or internal call keeps its row even when a message names it.
      if (calls[i].direction != u"inbound" || !answeredByMessage.contains(calls[i].id)) picks.append({false, i});
    if (segment == CallsSegment::missed) return picks;
  }
  // Example: the oldest loaded call began at 10:00 and more pages remain, so a message from 10:00
  // is picked and one from 09:30 waits. Without calls there is no cutoff and every message is
  // picked.
  const std::optional<QDateTime> cutoff = segment == CallsSegment::all && hasMore && !calls.isEmpty()
                                              ? std::optional(calls.back().startTime)
                                              : std::nullopt;
  for (qsizetype i = 0; i < messages.size(); ++i)
    if (!cutoff || messages[i].receivedAt >= *cutoff) picks.append({true, i});
  const auto timeOf = [&](const HubPick& p) {
    return p.voicemail ? messages[p.index].receivedAt : calls[p.index].startTime;
  };
  // Stable, so at equal times a call stays ahead of a message, because the calls were appended
  // first.
  std::stable_sort(picks.begin(), picks.end(),
                   [&](const HubPick& a, const HubPick& b) { return timeOf(a) > timeOf(b); });
  return picks;
}

namespace {
std::vector<platform::ListRole<HubRow>> hubRoles() {
  using platform::listRole;
  return {listRole("rowKey", &HubRow::key),
          listRole("rowType", &HubRow::rowType),
          listRole("recordId", &HubRow::recordId),
          listRole("label", &HubRow::label),
          listRole("number", &HubRow::number),
          listRole("shownNumber", &HubRow::shownNumber),
          listRole("directionLabel", &HubRow::directionLabel),
          listRole("kind", &HubRow::kind),
          listRole("timeText", &HubRow::timeText),
          listRole("day", &HubRow::day),
          listRole("firstOfDay", &HubRow::firstOfDay),
          listRole("local", &HubRow::local),
          listRole("canCallBack", &HubRow::canCallBack),
          listRole("summary", &HubRow::summary),
          listRole("spokenName", &HubRow::spokenName),
          listRole("messageId", &HubRow::messageId),
          listRole("title", &HubRow::title),
          listRole("detail", &HubRow::detail),
          listRole("folder", &HubRow::folder),
          platform::ListRole<HubRow>{"labelIsNumber",
                                     [](const HubRow& r) { return QVariant(historyTitleIsNumber(r.label)); }}};
}
}  // namespace

CallsHub::CallsHub(Sources sources, CallsSegment segment, QObject* parent)
    : QObject(parent),
      sources_(std::move(sources)),
      segment_(segment),
      rows_([](const HubRow& r) { return r.key; }, hubRoles()) {
  // Without a text source the key itself is shown, so rebuild can pass sources_.text on with no
  // check.
  if (!sources_.text) sources_.text = [](const QString& key) { return key; };
  if (sources_.localLog) connect(sources_.localLog, &LocalCallLog::changed, this, &CallsHub::rebuild);
  if (sources_.hidden) connect(sources_.hidden, &HiddenCalls::changed, this, &CallsHub::rebuild);
}

// Searches the calls on show, not all that were loaded: one that is deleted here, filtered out by
// the search or replaced by its message's row gives nothing.
std::optional<CallRecord> CallsHub::recordOf(const QString& key) const {
  for (const CallRecord& r : shown_)
    if (QStringLiteral("call:") + r.id == key) return r;
  return std::nullopt;
}

QCoro::Task<void> CallsHub::setFilter(CallsSegment segment) {
  if (segment == segment_) co_return;
  const bool wasMissed = segment_ == CallsSegment::missed;
  segment_ = segment;
  // Shows the new segment at once from the calls already loaded, before any request.
  rebuild();
  // The missed segment asks the server another question; all <-> voicemail reloads nothing.
  if (wasMissed != (segment == CallsSegment::missed)) {
    QCoro::Task<void> restarting = refresh();
    co_await std::move(restarting);
  }
}

QCoro::Task<void> CallsHub::refresh() {
  // A load under way is not stopped, its result is dropped: if it carries 3, the current number
  // becomes 4 and loadPage finds them unequal when it resumes. userId_ is kept, so the user is not
  // asked for again.
  const int generation = ++generation_;
  items_.clear();
  cache_.clear();  // rows are made again with the texts of now
  cursor_.reset();
  loaded_ = false;
  error_.clear();
  rebuild();
  QCoro::Task<void> loading = loadPage(std::nullopt, generation);
  co_await std::move(loading);
}

QCoro::Task<void> CallsHub::loadMore() {
  // After a failed later page the cursor is still there, so this asks for the same page again.
  // After a failed first page there is none, and it takes a refresh to start over.
  if (!cursor_ || loading_) co_return;
  QCoro::Task<void> loading = loadPage(cursor_, generation_);
  co_await std::move(loading);
}

QCoro::Task<void> CallsHub::loadPage(std::optional<QString> cursor, int generation) {
  QPointer<CallsHub> self(this);
  loading_ = true;
  emit changed();
  const bool missedOnly = segment_ == CallsSegment::missed;
  // ApiFailure or a reply that does not decode: the list shows the failed-calls view.
  QCoro::Task<std::optional<std::optional<CallRecordPage>>> reading = platform::valueOrNothing(
      [&]() -> QCoro::Task<std::optional<CallRecordPage>> {
        const std::shared_ptr<CallHistoryRepository> repo = sources_.repository();
        // When this request fails userId_ stays empty, and the next load asks again.
        if (!userId_) {
          QCoro::Task<CallHistoryRepository::Me> asking = repo->currentUser();
          const CallHistoryRepository::Me me = co_await std::move(asking);
          if (!self) co_return std::nullopt;
          userId_ = me.userId;
          myExtension_ = me.extension;
        }
        QCoro::Task<CallRecordPage> fetching = repo->fetchCallPage(*userId_, cursor, missedOnly);
        co_return co_await std::move(fetching);
      },
      "recents", "the calls page was not read; the list shows the failure");
  // The outer optional is empty when the read failed, the inner one when the hub went away during
  // the user request. Only the first counts as a failure.
  const std::optional<std::optional<CallRecordPage>> read = co_await std::move(reading);
  const std::optional<CallRecordPage> page = read ? *read : std::nullopt;
  const QString failure = read ? QString() : QStringLiteral("app.polish.failed_calls");
  // An older load leaves loading_ alone, since the flag now belongs to the newer load that set it.
  if (!self || generation != generation_) co_return;
  loading_ = false;
  if (page) {
    // A record already listed (a page boundary that moved) is replaced in place.
    for (const CallRecord& r : page->items) {
      const auto same = std::find_if(items_.begin(), items_.end(), [&](const CallRecord& c) { return c.id == r.id; });
      if (same != items_.end())
        *same = r;
      else
        items_.append(r);
    }
    cursor_ = page->nextCursor;
    error_.clear();
    loaded_ = true;
  } else {
    error_ = failure;  // the rows loaded so far stay; the cursor stays for a retry
  }
  rebuild();
}

void CallsHub::setNameLookup(NameLookup names) {
  names_ = std::move(names);
  cache_.clear();
  rebuild();
}

void CallsHub::setSearchText(const QString& text) {
  if (text == search_) return;
  search_ = text;
  rebuild();
}

void CallsHub::setSearchVisible(bool visible) {
  if (visible == searchVisible_) return;
  searchVisible_ = visible;
  if (!visible) search_.clear();
  rebuild();
}

void CallsHub::hide(const QString& key) {
  // Cuts off the five characters of "call:", so "call:42" hides id 42. The row goes when
  // HiddenCalls reports the change, which runs rebuild.
  if (sources_.hidden && key.startsWith(u"call:")) sources_.hidden->hide(key.mid(5));
}

void CallsHub::unhide(const QString& key) {
  if (sources_.hidden && key.startsWith(u"call:")) sources_.hidden->unhide(key.mid(5));
}

void CallsHub::setVoicemails(QList<voicemail::VoicemailMessage> messages, QList<HubRow> rows) {
  // A pick uses one index for both lists: with 3 messages and 2 rows, index 2 would read past the
  // end of the rows, so lists of unequal length are both dropped.
  if (messages.size() != rows.size()) rows.clear(), messages.clear();
  messages_ = std::move(messages);
  messageRows_ = std::move(rows);
  if (segment_ == CallsSegment::all) rebuild();
}

void CallsHub::rebuild() {
  QList<HubRow> rows;
  shown_.clear();
  if (segment_ != CallsSegment::voicemail) {
    const bool serverFailed = !error_.isEmpty();
    // After a failed page the device's records are merged as if no page were left, while
    // buildHubRows below still goes by the cursor and holds older messages back.
    const bool more = cursor_.has_value() && !serverFailed;
    QList<LocalCallRecord> local;
    if (sources_.localLog)
      local = filterLocalCalls(sources_.localLog->records(),
                               sources_.activeAccountId ? sources_.activeAccountId() : std::nullopt);
    const QList<CallRecord> merged = mergeLocalCalls(items_, local, more, segment_ == CallsSegment::missed);
    localOnly_ = serverFailed && items_.isEmpty() && !merged.isEmpty();
    QList<CallRecord> kept;
    kept.reserve(merged.size());
    for (const CallRecord& r : merged)
      if (!sources_.hidden || !sources_.hidden->contains(r.id)) kept.append(r);
    const QList<voicemail::VoicemailMessage> noMessages;
    const bool withMessages = segment_ == CallsSegment::all;
    for (const HubPick& pick :
         buildHubRows(segment_, kept, cursor_.has_value(), withMessages ? messages_ : noMessages)) {
      const HubRow& row = pick.voicemail ? messageRows_[pick.index]
                                         : cache_.rowOf(kept[pick.index], sources_.text, myExtension_, names_);
      if (searchVisible_ && !rowMatchesSearch(row, search_)) continue;
      if (!pick.voicemail) shown_.append(kept[pick.index]);
      rows.append(row);
      // Compared with the last row that passed the search, so days 5, 5, 4 give true, false, true.
      // It is set on the copy in rows, not on the cached or stored row.
      rows.back().firstOfDay = rows.size() == 1 || rows[rows.size() - 2].day != row.day;
    }
    cache_.sweep();
  } else {
    localOnly_ = false;
  }
  rows_.setItems(std::move(rows));
  emit changed();
}

}  // namespace tarn::recents
