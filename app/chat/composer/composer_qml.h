/*
 * Makes the sticker panel's state and its four parts known to QML. Markup can create the state
 * itself, while the parts are types it can name but not instantiate.
 */
#pragma once
// The composer tray's state object as a QML type, and its parts.
#include "app/chat/composer/gif_grid.h"
#include "app/chat/composer/sticker_cells.h"
#include "app/chat/composer/sticker_library.h"
#include "app/chat/composer/sticker_panel.h"
#include "app/chat/composer/sticker_search.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

// Adds nothing but the registration, under the base class's name.
class StickerPanelStateQml : public StickerPanelState {
  Q_OBJECT
  QML_NAMED_ELEMENT(StickerPanelState)
 public:
  // QML creates elements through a default constructor, so parent must keep its default.
  explicit StickerPanelStateQml(QObject* parent = nullptr) : StickerPanelState(parent) {}
};

// A foreign registration keeps the QML macros out of the class it names; the struct itself carries
// no data.
struct GifGridForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::GifGrid)
  QML_NAMED_ELEMENT(GifGrid)
  QML_UNCREATABLE("given by the sticker panel")
};

struct StickerSearchForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::StickerSearch)
  QML_NAMED_ELEMENT(StickerSearch)
  QML_UNCREATABLE("given by the sticker panel")
};

struct StickerCellsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::StickerCells)
  QML_NAMED_ELEMENT(StickerCells)
  QML_UNCREATABLE("given by the sticker panel")
};

struct StickerLibraryForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::StickerLibrary)
  QML_NAMED_ELEMENT(StickerLibrary)
  QML_UNCREATABLE("given by the sticker panel")
};

}  // namespace tarn::chat
