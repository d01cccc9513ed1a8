// The collaboration sheets' rules: the send-later presets and their mornings across weekdays,
// months and years, the poll form's check and the toast of a failed action by code.
#include "app/chat/room/room_collab.h"

#include <gtest/gtest.h>

namespace tarn::chat {
namespace {

QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

TEST(SendLater, MorningsAndPresets) {
  struct Case {
    QDateTime now, tomorrow, monday;
  };
  const QList<Case> cases{
      // Monday 08:00: next week's Monday, not today.
      {local(2026, 3, 2, 8, 0), local(2026, 3, 3, 9, 0), local(2026, 3, 9, 9, 0)},
      // Sunday: the next day.
      {local(2026, 3, 8, 22, 0), local(2026, 3, 9, 9, 0), local(2026, 3, 9, 9, 0)},
      // 31 December: into the next year.
      {local(2026, 12, 31, 10, 0), local(2027, 1, 1, 9, 0), local(2027, 1, 4, 9, 0)},
      // End of February in a leap year.
      {local(2028, 2, 28, 23, 59), local(2028, 2, 29, 9, 0), local(2028, 3, 6, 9, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tomorrowMorning(c.now), c.tomorrow) << c.now.toString().toStdString();
    EXPECT_EQ(nextMondayMorning(c.now), c.monday) << c.now.toString().toStdString();
  }
  const QList<LaterPreset> presets = sendLaterPresets(local(2026, 3, 2, 8, 0));
  ASSERT_EQ(presets.size(), 3);
  EXPECT_EQ(presets.at(0).rowKey, "chat-later-later_1h");
  EXPECT_EQ(presets.at(0).at, local(2026, 3, 2, 9, 0));
  EXPECT_EQ(presets.at(1).key, "app.chat_collab.later_tomorrow");
  EXPECT_EQ(presets.at(2).rowKey, "chat-later-later_monday");
}

TEST(PollForm, TheFormIsCheckedBeforeItGoes) {
  struct Case {
    QString question;
    QStringList options;
    QString problem;
  };
  QStringList eleven;
  for (int i = 0; i < 11; ++i) eleven.append(QString::number(i));
  const QList<Case> cases{{"Lunch?", {"Pizza", "Soup"}, ""},
                          {"  ", {"Pizza", "Soup"}, "app.chat_collab.poll_need_question"},
                          {"Lunch?", {"Pizza", "  "}, "app.chat_collab.poll_need_options"},
                          {"Lunch?", eleven, "app.chat_collab.poll_too_many"},
                          {"Lunch?", {"Pizza", " Pizza "}, "app.chat_collab.poll_repeated"}};
  for (const Case& c : cases) EXPECT_EQ(pollDraftOf(c.question, c.options).problemKey, c.problem);
  const PollDraft d = pollDraftOf(" Lunch? ", {" Pizza", "", "Soup "});
  EXPECT_EQ(d.question, "Lunch?");
  EXPECT_EQ(d.options, (QStringList{"Pizza", "Soup"}));
}

TEST(ChatActionError, ByCodeElseByKind) {
  auto error = [](std::optional<QString> code, ChatErrorKind kind) {
    ChatError e;
    e.code = code;
    e.kind = kind;
    return e;
  };
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-POLL-INVALID", ChatErrorKind::fileRefused)),
            "app.chat_collab.err_poll_invalid");
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-SCHEDULE-INVALID", ChatErrorKind::generic)),
            "app.chat_collab.err_schedule");
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-REMINDER-INVALID", ChatErrorKind::generic)),
            "app.chat_collab.err_reminder");
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-ANNOUNCEMENT-READ-ONLY", ChatErrorKind::forbidden)),
            "app.chat_rich.not_allowed");
  EXPECT_EQ(chatActionErrorKey(error("VELK-OTHER", ChatErrorKind::busy)), "app.chat.err.busy");
  EXPECT_EQ(chatActionErrorKey(error(std::nullopt, ChatErrorKind::forbidden)), "app.chat.err.forbidden");
  EXPECT_EQ(chatActionErrorKey(error(std::nullopt, ChatErrorKind::generic)), "app.chat.err.generic");
}

}  // namespace
}  // namespace tarn::chat
