#pragma once
// StickerLibrary: what the user changes in the sticker collection from the panel (panel.library
// in QML). A long press on a provider sticker or a listed sticker changes its favourite; on an
// own sticker it asks for the sticker's menu (favourite, delete). An own sticker is made from a
// picture (sticker_maker.h); the panel then shows the user's own.
// Threading: event loop only; work that lands after the panel is gone changes nothing.

#include "app/chat/model/stickers.h"
#include "app/platform/async/alive.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class StickerPanelState;

class StickerLibrary : public QObject {
  Q_OBJECT

 public:
  explicit StickerLibrary(StickerPanelState& panel);

  Q_INVOKABLE void holdGif(const QString& id);
  Q_INVOKABLE void holdSticker(const QString& cellKey);
  Q_INVOKABLE void ownMenuChoice(const QString& cellKey, const QString& choice);
  // Makes an own sticker of the first picture picked (local files only).
  Q_INVOKABLE void createSticker(const QList<QUrl>& files);

 signals:
  // The own sticker's menu: "app.msg3g.fav_remove" or "app.msg3g.fav_add" by its state.
  void ownMenuRequested(const QString& cellKey, const QString& favouriteKey);

 private:
  QCoro::Task<void> toggleFavourite(ChatGif gif);
  QCoro::Task<void> deleteOwn(MySticker sticker);
  QCoro::Task<void> make(QUrl file);

  StickerPanelState& panel_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat
