#pragma once
// RoomScrollPosition: what the room's list view reports of where it is scrolled (room.scroll in
// QML): the sticky day header over the list, the day of the row at the list's top edge, shown
// while the list scrolls (hidden 1.4 s after it stops, and while a day's own separator is right
// at the top); and whether the list is away from the newest message, with how many messages of
// others arrived below what was seen since.
// Threading: event loop only.

#include "app/chat/room/room_rows.h"
#include "app/platform/async/clock.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat {

class ChatRoomScreen;

class RoomScrollPosition : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString stickyDayKey READ stickyDayKey NOTIFY stickyDayChanged)
  Q_PROPERTY(QString stickyDayText READ stickyDayText NOTIFY stickyDayChanged)
  Q_PROPERTY(bool stickyDayShown READ stickyDayShown NOTIFY stickyDayChanged)
  // The list is scrolled more than 320 px away from the newest message (told by the view).
  Q_PROPERTY(bool awayFromLatest READ awayFromLatest WRITE setAwayFromLatest NOTIFY latestChanged)
  Q_PROPERTY(int newBelow READ newBelow NOTIFY latestChanged)

 public:
  explicit RoomScrollPosition(ChatRoomScreen& screen);
  ~RoomScrollPosition() override;

  QString stickyDayKey() const { return stickyDay_.key; }
  QString stickyDayText() const { return stickyDay_.text; }
  bool stickyDayShown() const { return stickyDayShown_; }
  bool awayFromLatest() const { return awayFromLatest_; }
  void setAwayFromLatest(bool away);
  int newBelow() const { return newBelow_; }

  // After a scroll: the row at the list's top edge and the row 44 px below it (model rows, -1
  // for none) with how far each one's top lies below the edge.
  Q_INVOKABLE void followTopRows(int topRow, double topOffset, int nearRow, double nearOffset);
  // The room's messages changed: those of others past the newest seen count below.
  void countNewBelow();

 signals:
  void stickyDayChanged();
  void latestChanged();

 private:
  ChatRoomScreen& screen_;
  DayLabel stickyDay_;
  bool stickyDayShown_ = false;
  platform::Timer stickyHide_;  // hides the sticky day once the scrolling stops
  bool awayFromLatest_ = false;
  qint64 newestSeenSeq_ = 0;
  int newBelow_ = 0;
};

}  // namespace tarn::chat
