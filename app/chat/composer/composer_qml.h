#pragma once
// The composer tray's state object as a QML type.
#include "app/chat/composer/sticker_panel.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

class StickerPanelStateQml : public StickerPanelState {
  Q_OBJECT
  QML_NAMED_ELEMENT(StickerPanelState)
 public:
  explicit StickerPanelStateQml(QObject* parent = nullptr) : StickerPanelState(parent) {}
};

struct GifGridForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::GifGrid)
  QML_NAMED_ELEMENT(GifGrid)
  QML_UNCREATABLE("given by the sticker panel")
};

}  // namespace tarn::chat
