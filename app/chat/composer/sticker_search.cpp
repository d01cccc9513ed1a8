/*
 * Holds the search field's text and turns it into a query after a pause; started and settled tell
 * the panel to rebuild.
 */
#include "app/chat/composer/sticker_search.h"

#include "app/chat/composer/sticker_panel.h"
#include "app/core/support/clock_providers.h"

namespace tarn::chat {

namespace {

constexpr platform::Millis kSearchSettle{350};

}  // namespace

StickerSearch::StickerSearch(StickerPanelState& panel) : QObject(&panel), panel_(panel) {
  connect(&panel, &StickerPanelState::changed, this, &StickerSearch::changed);
}

void StickerSearch::clear() {
  searching_ = false;
  typed_.clear();
  query_.clear();
}

void StickerSearch::cancel() {
  debounce_.cancel();
  clear();
}

void StickerSearch::start() {
  if (!panel_.hasProvider() || searching_) return;
  searching_ = true;
  emit started();
}

void StickerSearch::end() {
  if (!searching_) return;
  // The query is emptied before settled goes out, so listeners rebuild without it.
  cancel();
  emit settled();
}

void StickerSearch::typeQuery(const QString& text) {
  typed_ = text;
  debounce_ = panel_.container().read(core::timersProvider)->singleShot(kSearchSettle, [this] {
    if (!panel_.isOpen()) return;
    // The latest text is read when the timer fires; going from "cat" to "cat " leaves the query as
    // it is and emits nothing.
    const QString q = typed_.trimmed();
    if (q == query_) return;
    query_ = q;
    emit settled();
  });
}

}  // namespace tarn::chat
