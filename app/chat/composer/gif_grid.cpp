/*
 * Pages GIF search results into one growing list. show, retry and nearEnd all lead to loadMore,
 * which starts at most one loadPage per generation at a time; raising generation_ disowns a reply
 * still on its way.
 */
#include "app/chat/composer/gif_grid.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QSet>

namespace tarn::chat {

GifGrid::GifGrid(QObject* parent) : QObject(parent) {}

// The pointer goes into items_, so it is good only until the list next changes.
const GifItem* GifGrid::item(const QString& id) const {
  for (const GifItem& item : items_)
    if (item.id == id) return &item;
  return nullptr;
}

void GifGrid::show(std::shared_ptr<GifSearchClient> client, GifKind kind, const QString& query) {
  if (shown_ && client == client_ && kind == kind_ && query == query_) return;
  client_ = std::move(client);
  kind_ = kind;
  query_ = query;
  shown_ = true;
  restart();
  emit changed();
}

void GifGrid::drop() {
  if (!shown_) return;
  shown_ = false;
  // Disowns the pending reply; clearing loading_ here is needed because that reply will no longer
  // do it.
  ++generation_;
  loading_ = false;
  emit changed();
}

void GifGrid::restart() {
  ++generation_;
  items_.clear();
  nextOffset_ = 0;
  loading_ = false;
  failed_ = false;
  started_ = true;
  loadMore();
}

void GifGrid::loadMore() {
  // Tests whether an offset exists, not its value, so the first page at 0 passes.
  if (!client_ || !nextOffset_ || loading_) return;
  loading_ = true;
  failed_ = false;
  platform::detach(loadPage(generation_, *nextOffset_), QStringLiteral("gif page"));
}

void GifGrid::nearEnd() {
  if (!shown_ || loading_ || !nextOffset_) return;
  loadMore();
  emit changed();
}

void GifGrid::retry() {
  if (!shown_) return;
  restart();
  emit changed();
  emit cellsChanged();
}

QCoro::Task<void> GifGrid::loadPage(int generation, int offset) {
  // The guard and the copies are taken before the first suspension, as the grid may be gone or
  // show another query afterwards.
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<GifSearchClient> client = client_;
  const GifKind kind = kind_;
  const QString query = query_;
  QCoro::Task<std::optional<GifPage>> pageTask = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<GifPage>> {
        QCoro::Task<GifPage> fetching = client->fetch(kind, query, offset);
        co_return co_await std::move(fetching);
      },
      std::optional<GifPage>(), "gifs", "a page was not read");
  const std::optional<GifPage> page = co_await std::move(pageTask);
  // A grid that is gone, or one started again since, takes nothing of this reply.
  if (!alive || generation != generation_) co_return;
  // Must follow the check above, or a stale reply would clear the flag of a newer request.
  loading_ = false;
  if (!page) {
    // nextOffset_ stays, so nearing the end again asks for the same page.
    failed_ = true;
  } else {
    QSet<QString> ids;
    for (const GifItem& item : items_) ids.insert(item.id);
    for (const GifItem& item : page->items) {
      if (ids.contains(item.id)) continue;
      ids.insert(item.id);
      items_.append(item);
    }
    // An empty page ends the paging even if it names a further offset.
    nextOffset_ = page->items.isEmpty() ? std::nullopt : page->nextOffset;
  }
  emit changed();
  emit cellsChanged();
}

}  // namespace tarn::chat
