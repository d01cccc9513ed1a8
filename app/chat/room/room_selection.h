#pragma once
// RoomSelection: the room screen's selection mode (room.selection in QML): the messages picked
// (in the order picked), the bar's buttons for them, the single picked message's own
// reactions, and what the bar does with them (copy, delete, a sticker's favourite). Messages gone
// from the room leave it; its toasts go out through the screen's.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/chat/model/chat_message.h"
#include "app/platform/async/alive.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class ChatRoomScreen;

class RoomSelection : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool selecting READ selecting NOTIFY changed)
  Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY changed)
  // The bar's buttons for the picked messages: [{id, labelKey, enabled}].
  Q_PROPERTY(QVariantList bar READ bar NOTIFY changed)
  Q_PROPERTY(QStringList selectedReactions READ selectedReactions NOTIFY changed)
  // Bumped on every change of the selection (bindings that ask isSelected read it).
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  explicit RoomSelection(ChatRoomScreen& screen);
  ~RoomSelection() override;

  bool selecting() const { return !selected_.isEmpty(); }
  const QStringList& selectedIds() const { return selected_; }
  QVariantList bar() const;
  QStringList selectedReactions() const;
  int revision() const { return revision_; }
  Q_INVOKABLE bool isSelected(const QString& id) const { return selected_.contains(id); }
  // The single picked message carries the user's own reaction with this emoji.
  Q_INVOKABLE bool selectedHasReaction(const QString& emoji) const { return selectedReactions().contains(emoji); }
  // Starts selection mode with the message (a message that cannot be picked: a toast).
  Q_INVOKABLE void start(const QString& id);
  // Adds or removes a message; the last one removed ends selection mode.
  Q_INVOKABLE void toggle(const QString& id);
  Q_INVOKABLE void close();
  // The picked messages in room order.
  Q_INVOKABLE QStringList inOrder() const;
  // The copy text of the picked messages (""; nothing to copy); selection mode ends.
  Q_INVOKABLE QString copyPicked();
  // Deletes the picked messages one after another (after the screen's question); the first
  // failure stops and keeps the selection.
  Q_INVOKABLE void deletePicked();
  // Adds the sticker of a sticker message to the favourites, or takes it out.
  Q_INVOKABLE void toggleStickerFavourite(const QString& id);

  // The screen's own steps: its room changed (messages gone leave the selection), what the bar
  // offers changed, the screen left its room.
  void followRoom();
  void redraw() { emit changed(); }
  void end() { selected_.clear(); }

 signals:
  void changed();

 private:
  QList<ChatMessage> selectedMessages() const;
  // Reads the sticker collection once a single sticker message is picked.
  void ensureStickers();
  void pick(QStringList ids);
  QCoro::Task<void> runDeletePicked(QStringList ids);
  QCoro::Task<void> runStickerFavourite(ChatGif gif);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  QStringList selected_;
  int revision_ = 0;
  bool watchingStickers_ = false;
  bool stickersAsked_ = false;
  QStringList favouriteStickers_;
};

}  // namespace tarn::chat
