/*
 * Lists who reacted to a message, with a tab for each emoji and pages of people fetched on demand.
 * Each emoji has its own page state: the people so far, the cursor, and the loading, failed and
 * done flags. Selecting a tab or nearing the end of the list starts the loads, and each change
 * emits changed, which rebuilds both list models from that state. Construction fetches nothing, so
 * the owner must ask for the first load. A shared open flag lets answers that arrive after closing
 * be dropped.
 */
#include "app/chat/message/reactors_sheet.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::chat {

ReactorsSheet::ReactorsSheet(QList<ChatReaction> reactions, Fetch fetch, QString myUserId,
                             std::optional<QString> initialEmoji, QObject* parent)
    : QObject(parent),
      fetch_(std::move(fetch)),
      myUserId_(std::move(myUserId)),
      tabs_(std::make_unique<platform::KeyedListModel<ReactorTab>>(
          [](const ReactorTab& t) { return t.key; },
          std::vector<platform::ListRole<ReactorTab>>{platform::listRole("tabKey", &ReactorTab::key),
                                                      platform::listRole("emoji", &ReactorTab::emoji),
                                                      platform::listRole("reactions", &ReactorTab::count),
                                                      platform::listRole("chosen", &ReactorTab::selected)})),
      rows_(std::make_unique<platform::KeyedListModel<ReactorRow>>(
          [](const ReactorRow& r) { return r.key; },
          std::vector<platform::ListRole<ReactorRow>>{
              platform::listRole("rowKey", &ReactorRow::key), platform::listRole("emoji", &ReactorRow::emoji),
              platform::listRole("userId", &ReactorRow::userId), platform::listRole("reactorName", &ReactorRow::name),
              platform::listRole("mine", &ReactorRow::mine)})) {
  // Connected first, so the lists are in before any view hears of the change.
  connect(this, &ReactorsSheet::changed, this, &ReactorsSheet::show);
  // Drops reactions nobody holds and repeated emoji, keeping the first. Each reaction kept gets a
  // page entry here, which later lookups by emoji rely on.
  for (const ChatReaction& r : reactions) {
    if (r.count <= 0 || pages_.contains(r.emoji)) continue;
    reactions_.append(r);
    pages_.insert(r.emoji, Page{});
  }
  if (initialEmoji)
    selected_ = initialEmoji;
  else if (reactions.size() == 1)
    selected_ = reactions.first().emoji;
  show();
}

// The flag is shared with running loads, which hold their own reference to it and so can still
// read it once the sheet is gone.
ReactorsSheet::~ReactorsSheet() { *open_ = false; }

const ReactorsSheet::Page* ReactorsSheet::page(const QString& emoji) const {
  const auto it = pages_.constFind(emoji);
  return it == pages_.constEnd() ? nullptr : &*it;
}

// No selection stands for the "all" tab, where every emoji is visible.
bool ReactorsSheet::visible(const QString& emoji) const { return !selected_ || *selected_ == emoji; }

void ReactorsSheet::show() {
  QList<ReactorTab> tabs;
  // A single reaction gets no "all" tab, as it would show the same people. With counts of 3 and 2
  // the tab shows 5, a sum of reactions, so a person who used both emoji counts twice.
  if (reactions_.size() >= 2) {
    qint64 sum = 0;
    for (const ChatReaction& r : reactions_) sum += r.count;
    tabs.append({QStringLiteral("all"), QString(), sum, !selected_.has_value()});
  }
  for (const ChatReaction& r : reactions_) tabs.append({r.emoji, r.emoji, r.count, selected_ == r.emoji});
  QList<ReactorRow> rows;
  for (const ChatReaction& r : reactions_) {
    if (!visible(r.emoji)) continue;
    // The key joins emoji and user id, so one person keeps a separate row for each emoji used.
    for (const Reactor& u : pages_.value(r.emoji).users)
      rows.append({r.emoji + u' ' + u.userId, r.emoji, u.userId, u.displayName, u.userId == myUserId_});
  }
  tabs_->setItems(tabs);
  // A person the server lists on two pages is shown once.
  rows_->setItems(platform::firstOfEachKey(std::move(rows), &ReactorRow::key));
}

// Merges the visible pages into one state, the most pressing first: a running load hides a
// failure, and a failure hides that more can be fetched. The result is empty once everything is
// loaded and there are people to show.
QString ReactorsSheet::footer() const {
  bool loading = false, failed = false, more = false, any = false;
  for (const ChatReaction& r : reactions_) {
    if (!visible(r.emoji)) continue;
    const Page& p = pages_[r.emoji];
    loading = loading || p.loading;
    failed = failed || p.failed;
    more = more || !p.done;
    any = any || !p.users.isEmpty();
  }
  if (loading) return QStringLiteral("loading");
  if (failed) return QStringLiteral("retry");
  if (more) return QStringLiteral("more");
  if (!any) return QStringLiteral("empty");
  return {};
}

void ReactorsSheet::loadSelection() {
  for (const ChatReaction& r : reactions_)
    if (visible(r.emoji)) loadNext(r.emoji);
}

// An empty emoji selects all, and one without a page is ignored. Choosing the current tab again
// still calls loadSelection, so it also fetches the next page or retries a failed one.
void ReactorsSheet::select(const QString& emoji) {
  if (emoji.isEmpty())
    selected_.reset();
  else if (pages_.contains(emoji))
    selected_ = emoji;
  else
    return;
  emit changed();
  loadSelection();
}

void ReactorsSheet::nearEnd() {
  bool more = false;
  for (const ChatReaction& r : reactions_) {
    if (!visible(r.emoji)) continue;
    const Page& p = pages_[r.emoji];
    // Waits until all visible pages have settled, so repeated scroll events while one emoji is
    // loading don't fetch further pages of the others.
    if (p.loading) return;
    more = more || !p.done;
  }
  if (more) loadSelection();
}

// Nothing sets the flag back, so after this no new load starts and a late answer is thrown away.
void ReactorsSheet::close() { *open_ = false; }

void ReactorsSheet::loadNext(const QString& emoji) {
  auto it = pages_.find(emoji);
  // Callers may ask freely, because finished pages, running loads and a closed sheet are all
  // turned away here.
  if (it == pages_.end() || it->done || it->loading || !*open_) return;
  // Set before the load starts, so a listener that reacts to changed cannot start the same page
  // twice.
  it->loading = true;
  it->failed = false;
  emit changed();
  platform::detach(runLoad(emoji, it->cursor), QStringLiteral("chat reactors page"));
}

QCoro::Task<void> ReactorsSheet::runLoad(QString emoji, std::optional<QString> cursor) {
  // The sheet may be gone when the answer comes: only the shared flag is read then.
  const std::shared_ptr<bool> open = open_;
  std::optional<ReactorsPage> answer;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ReactorsPage> fetching = fetch_(emoji, cursor);
    answer = co_await std::move(fetching);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.message", "the reactors page was not read", ran.failure());
    // An empty answer marks the failure for the code below, where it becomes the retry state.
    answer.reset();
  }
  if (!*open) co_return;
  Page& p = pages_[emoji];
  p.loading = false;
  if (answer) {
    p.users.append(answer->items);
    p.cursor = answer->nextCursor;
    // An empty page ends the list even if it carries a cursor, which would otherwise keep the
    // sheet asking for more without showing anyone new.
    p.done = !answer->nextCursor || answer->items.isEmpty();
  } else {
    // The cursor and the people already loaded are untouched, so the next try asks for the same
    // page again.
    p.failed = true;
  }
  emit changed();
}

}  // namespace tarn::chat
