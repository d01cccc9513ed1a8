// Who reacted: the tabs, which pages are asked for and when, failures, the sheet closed
// while a page is on its way. The server is a stand-in whose answers the case releases.
#include "app/chat/message/reactors_sheet.h"

#include "tests/support/gate.h"
#include "tests/support/qt_test_support.h"

#include <QtTest/QSignalSpy>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace tarn::chat;

struct Asked {
  QString emoji;
  std::optional<QString> cursor;
  tarn::test::Gate gate;  // opened to release the answer
  std::optional<ReactorsPage> answer;
};

struct Server {
  QList<std::shared_ptr<Asked>> asked;
  void answer(int i, QList<QString> users, std::optional<QString> next) {
    ReactorsPage page;
    page.emoji = asked.at(i)->emoji;
    for (const QString& u : users) page.items.append(Reactor{.displayName = u.toUpper(), .userId = u});
    page.nextCursor = std::move(next);
    asked.at(i)->answer = page;
    asked.at(i)->gate.open();
    tarn::test::spin();
  }
  void fail(int i) {
    asked.at(i)->gate.open();
    tarn::test::spin();
  }
};

QCoro::Task<ReactorsPage> fetchFrom(std::shared_ptr<Server> server, QString emoji, std::optional<QString> cursor) {
  auto a = std::make_shared<Asked>();
  a->emoji = emoji;
  a->cursor = cursor;
  server->asked.append(a);
  co_await qCoro(&a->gate, &tarn::test::Gate::opened);
  if (!a->answer) throw std::runtime_error("server down");
  co_return *a->answer;
}

ChatReaction reaction(const QString& emoji, qint64 count, bool mine = false) {
  ChatReaction r;
  r.emoji = emoji;
  r.count = count;
  r.mine = mine;
  return r;
}

struct Sheet {
  std::shared_ptr<Server> server = std::make_shared<Server>();
  std::unique_ptr<ReactorsSheet> sheet;
  explicit Sheet(QList<ChatReaction> reactions, std::optional<QString> initial = std::nullopt) {
    std::shared_ptr<Server> s = server;
    sheet = std::make_unique<ReactorsSheet>(
        std::move(reactions),
        [s](QString e, std::optional<QString> c) { return fetchFrom(s, std::move(e), std::move(c)); },
        QStringLiteral("me"), std::move(initial));
  }
  // The server goes down with the sheet: the requests still waiting fail, so no fetch is left
  // suspended after the test.
  ~Sheet() {
    sheet.reset();
    for (const auto& a : server->asked) a->gate.open();
    tarn::test::spin();
  }
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;
  QList<QString> tabKeys() const {
    QList<QString> out;
    for (const ReactorTab& t : sheet->tabs().items()) out.append(t.key);
    return out;
  }
  QList<QString> rowKeys() const {
    QList<QString> out;
    for (const ReactorRow& r : sheet->rows().items()) out.append(r.emoji + "-" + r.userId);
    return out;
  }
  QList<QString> askedEmojis() const {
    QList<QString> out;
    for (const auto& a : server->asked) out.append(a->emoji);
    return out;
  }
};

TEST(ReactorsSheet, TabsAndTheFirstSelection) {
  // One reaction: opened on it, without an "all" tab.
  Sheet one({reaction("👍", 2)});
  EXPECT_EQ(one.sheet->selected(), "👍");
  EXPECT_EQ(one.tabKeys(), QList<QString>{"👍"});
  one.sheet->loadSelection();
  EXPECT_EQ(one.askedEmojis(), QList<QString>{"👍"});
  EXPECT_EQ(one.server->asked.at(0)->cursor, std::nullopt);

  // Several: "all" first with the sum, no tab and no page for a count of 0, every emoji at once.
  Sheet three({reaction("👍", 3), reaction("😂", 0), reaction("❤️", 1), reaction("🎉", 2)});
  EXPECT_EQ(three.sheet->selected(), "");
  EXPECT_EQ(three.tabKeys(), (QList<QString>{"all", "👍", "❤️", "🎉"}));
  EXPECT_EQ(three.sheet->tabs().at(0).count, 6);
  EXPECT_TRUE(three.sheet->tabs().at(0).selected);
  EXPECT_EQ(three.sheet->page("😂"), nullptr);
  three.sheet->loadSelection();
  EXPECT_EQ(three.askedEmojis(), (QList<QString>{"👍", "❤️", "🎉"}));
  EXPECT_EQ(three.sheet->footer(), "loading");

  // An emoji asked for: only it loads; "all" then loads the others.
  Sheet chosen({reaction("👍", 3), reaction("❤️", 1)}, QStringLiteral("❤️"));
  EXPECT_EQ(chosen.sheet->selected(), "❤️");
  chosen.sheet->loadSelection();
  EXPECT_EQ(chosen.askedEmojis(), QList<QString>{"❤️"});
  chosen.sheet->select(QString());
  EXPECT_EQ(chosen.askedEmojis(), (QList<QString>{"❤️", "👍"}));
}

TEST(ReactorsSheet, PagesOnNearTheEndOnceAtATimeUntilDone) {
  Sheet s({reaction("👍", 3), reaction("❤️", 1, true)});
  s.sheet->loadSelection();
  s.server->answer(0, {"ann", "bob"}, QStringLiteral("c2"));
  s.server->answer(1, {"me"}, std::nullopt);
  EXPECT_EQ(s.rowKeys(), (QList<QString>{"👍-ann", "👍-bob", "❤️-me"}));
  EXPECT_TRUE(s.sheet->rows().at(2).mine);
  EXPECT_FALSE(s.sheet->rows().at(0).mine);
  EXPECT_EQ(s.sheet->footer(), "more");

  s.sheet->nearEnd();
  ASSERT_EQ(s.server->asked.size(), 3);
  EXPECT_EQ(s.server->asked.at(2)->emoji, "👍");
  EXPECT_EQ(s.server->asked.at(2)->cursor, "c2");
  // Scrolling on while it loads asks nothing more.
  s.sheet->nearEnd();
  s.sheet->loadSelection();
  EXPECT_EQ(s.server->asked.size(), 3);

  // A page without people ends the emoji even with a cursor.
  s.server->answer(2, {}, QStringLiteral("c3"));
  EXPECT_TRUE(s.sheet->page("👍")->done);
  EXPECT_EQ(s.sheet->footer(), "");
  s.sheet->nearEnd();
  EXPECT_EQ(s.server->asked.size(), 3);
}

TEST(ReactorsSheet, APageMoreAddsItsRowsAndAPersonListedTwiceIsShownOnce) {
  Sheet s({reaction("👍", 4)});
  s.sheet->loadSelection();
  s.server->answer(0, {"ann", "bob"}, QStringLiteral("c2"));
  QSignalSpy inserted(&s.sheet->rows(), &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&s.sheet->rows(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(&s.sheet->rows(), &QAbstractItemModel::dataChanged);
  s.sheet->nearEnd();
  s.server->answer(1, {"bob", "cy"}, std::nullopt);
  EXPECT_EQ(s.rowKeys(), (QList<QString>{"👍-ann", "👍-bob", "👍-cy"}));
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 2);
  EXPECT_EQ(inserted[0][2].toInt(), 2);
  EXPECT_EQ(changed.size(), 0);
  EXPECT_EQ(reset.size(), 0);
}

TEST(ReactorsSheet, AFailedPageKeepsItsRowsAndRetriesFromTheSameCursor) {
  Sheet s({reaction("👍", 3), reaction("❤️", 1)});
  s.sheet->loadSelection();
  s.server->answer(0, {"ann"}, QStringLiteral("c2"));
  s.server->answer(1, {"bob"}, std::nullopt);
  s.sheet->loadSelection();
  ASSERT_EQ(s.server->asked.size(), 3);
  s.server->fail(2);
  EXPECT_TRUE(s.sheet->page("👍")->failed);
  EXPECT_FALSE(s.sheet->page("❤️")->failed);
  EXPECT_EQ(s.rowKeys(), (QList<QString>{"👍-ann", "❤️-bob"}));
  EXPECT_EQ(s.sheet->footer(), "retry");
  // On the "❤️" tab alone nothing failed and nothing is left.
  s.sheet->select(QStringLiteral("❤️"));
  EXPECT_EQ(s.sheet->footer(), "");
  EXPECT_EQ(s.server->asked.size(), 3);
  s.sheet->select(QString());
  ASSERT_EQ(s.server->asked.size(), 4);
  EXPECT_EQ(s.server->asked.at(3)->cursor, "c2");
  EXPECT_FALSE(s.sheet->page("👍")->failed);
}

TEST(ReactorsSheet, AnAnswerAfterTheSheetClosedChangesNothing) {
  Sheet s({reaction("👍", 1)});
  s.sheet->loadSelection();
  s.sheet->close();
  s.server->answer(0, {"ann"}, std::nullopt);
  EXPECT_TRUE(s.rowKeys().isEmpty());
  // Gone altogether before the answer.
  Sheet gone({reaction("👍", 1)});
  gone.sheet->loadSelection();
  gone.sheet.reset();
  gone.server->answer(0, {"ann"}, std::nullopt);
}

TEST(ReactorsSheet, NoReactionsSaysSo) {
  Sheet s({reaction("👍", 0)});
  EXPECT_TRUE(s.tabKeys().isEmpty());
  s.sheet->loadSelection();
  EXPECT_TRUE(s.server->asked.isEmpty());
  EXPECT_EQ(s.sheet->footer(), "empty");
}

}  // namespace
