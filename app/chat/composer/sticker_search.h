#pragma once
// StickerSearch: the search field of the sticker panel (panel.search in QML), offered while the
// server has the outside GIF provider. The query follows 350 ms after the last change, trimmed;
// the panel shows the provider's grid for it. Opening the field on the stickers tab shows the
// provider's stickers.
// Threading: event loop only.

#include "app/platform/async/clock.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat {

class StickerPanelState;

class StickerSearch : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool searching READ searching NOTIFY changed)
  Q_PROPERTY(QString query READ query NOTIFY changed)

 public:
  explicit StickerSearch(StickerPanelState& panel);

  bool searching() const { return searching_; }
  QString query() const { return query_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void end();
  // Typing in the search field.
  Q_INVOKABLE void typeQuery(const QString& text);

  // The panel opens: no search and nothing typed (a query still settling goes on).
  void clear();
  // The panel closes: the same, and the query still settling is dropped.
  void cancel();
  // The provider went: the field closes, the query stays.
  void hide() { searching_ = false; }

 signals:
  void changed();
  // The field opened; then, the search ended or its query settled (the panel shows it).
  void started();
  void settled();

 private:
  StickerPanelState& panel_;
  bool searching_ = false;
  QString typed_;
  QString query_;
  platform::Timer debounce_;  // the search, once the typing stops
};

}  // namespace tarn::chat
