// The Drive picker's search against the stand-in server on a fake clock: asked 400 ms after
// the last change of the text, once for the typing in between.
#include "app/chat/hub/drive_picker.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using platform::Millis;
using tarn::test::waitUntil;

namespace {

// The fixture runs the picker on a session whose timers come from a fake clock, so the typing
// pause passes only when a test advances it. Server replies still take real time and are awaited
// with waitUntil. searches() reads from the server's log what was asked, and shownIds() reads what
// the picker lists.
class DriveSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    session = std::make_unique<chat::test::ChatSession>(
        server, QStringLiteral("a1"), std::vector<platform::Override>{core::timersProvider.overrideWithValue(&clock)});
    picker = std::make_unique<hub::DriveFilePickerState>();
    picker->setContainer(session->container.get());
  }
  // The picker holds a raw pointer to the session's container, so it has to go first.
  void TearDown() override {
    picker.reset();
    session.reset();  // before the clock it reads
  }
  QStringList searches() {
    QStringList texts;
    for (const QJsonObject& r : chat::test::loggedRequests(server, QStringLiteral("GET")))
      if (r.value("path").toString() == u"/api/v1/chat/google/drive/files")
        texts.append(QUrlQuery(r.value("query").toString()).queryItemValue(QStringLiteral("q")));
    return texts;
  }
  QStringList shownIds() {
    QStringList ids;
    for (const hub::DriveFileRow& row : picker->rowList().items()) ids.append(row.id);
    return ids;
  }

  tarn::test::DevServerProcess server;
  platform::FakeClock clock;
  std::unique_ptr<chat::test::ChatSession> session;
  std::unique_ptr<hub::DriveFilePickerState> picker;
};

TEST_F(DriveSearch, TheSearchWaitsForThePauseInTyping) {
  picker->open();
  ASSERT_TRUE(waitUntil([&] { return shownIds().contains("f-plan"); }));
  ASSERT_EQ(searches().size(), 1);  // the opening's search
  picker->setQuery(QStringLiteral("bud"));
  clock.advance(Millis(399));
  picker->setQuery(QStringLiteral("budget"));
  clock.advance(Millis(399));
  // By now 798 ms have passed since "bud", well over the pause, yet nothing was sent: the change
  // to "budget" started the wait again.
  EXPECT_EQ(searches().size(), 1);
  EXPECT_TRUE(shownIds().contains("f-plan"));
  clock.advance(Millis(1));
  ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"f-budget"}; }));
  // Skipping the opening's search leaves a single entry, so "bud" never reached the server.
  EXPECT_EQ(searches().mid(1), QStringList{"budget"});
}

}  // namespace
