#pragma once
// GifGrid: the provider's grid of GIFs or stickers for one query (panel.grid in QML), paged in as
// the list nears its end. A new kind, query or provider starts it again from its first page; a
// reply for a grid started again since, or no longer shown, is dropped. The same item never
// shows twice, whatever the provider's pages repeat.
// Threading: event loop only; a page that comes back after the panel ended changes nothing.

#include "app/chat/composer/gif_search.h"
#include "app/platform/async/alive.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class GifGrid : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // Failed with nothing shown; nothing found.
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)

 public:
  explicit GifGrid(QObject* parent = nullptr);

  bool loading() const { return loading_; }
  bool failed() const { return failed_ && items_.isEmpty(); }
  bool empty() const { return !loading_ && !failed_ && items_.isEmpty() && started_; }
  const QList<GifItem>& items() const { return items_; }
  const GifItem* item(const QString& id) const;
  // The offset of the next page; none once the provider has no more.
  std::optional<int> nextOffset() const { return nextOffset_; }

  // Shows the grid of this kind and query through this client; the one shown stays as it is.
  void show(std::shared_ptr<GifSearchClient> client, GifKind kind, const QString& query);
  // Not shown: the next show starts afresh.
  void drop();
  // The list neared its end (under 400 px left): the next page, when there is one.
  Q_INVOKABLE void nearEnd();
  Q_INVOKABLE void retry();

 signals:
  void changed();
  // A page or a failure came back, or the grid started again: its cells are to be made again.
  void cellsChanged();

 private:
  void restart();
  void loadMore();
  QCoro::Task<void> loadPage(int generation, int offset);

  platform::Lifetime lifetime_;
  std::shared_ptr<GifSearchClient> client_;
  GifKind kind_ = GifKind::gifs;
  QString query_;
  bool shown_ = false;
  bool started_ = false;
  QList<GifItem> items_;
  std::optional<int> nextOffset_;
  bool loading_ = false;
  bool failed_ = false;
  int generation_ = 0;
};

}  // namespace tarn::chat
