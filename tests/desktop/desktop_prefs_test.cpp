/*
 * Checks how the desktop options become one JSON text and come back, and how they are kept in a
 * text store. DesktopPrefs does the conversion; DesktopExtras holds the current options and loads
 * and saves them through a pair of coroutines, here working on a map in memory. A second
 * DesktopExtras over the same store shows what was really written, since it shares nothing else
 * with the first. The last test holds the reads back at a gate, so that a save can overlap a load
 * in a known order.
 */
#include "app/desktop/prefs/desktop_prefs.h"
#include "tests/support/gate.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QMap>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

using namespace tarn::desktop;
using tarn::recents::TextStore;
using tarn::test::runTask;

// A value of the wrong type is not converted; that field alone keeps its default. In the case with
// "focusOnIncoming":"false", the text leaves the switch on, the real false turns the hot keys off,
// and the number 5 leaves the link empty.
TEST(DesktopExtras, StoredRecordsFallBackFieldByField) {
  const DesktopPrefs defaults;
  struct Case {
    std::optional<QString> stored;
    DesktopPrefs want;
  } cases[] = {
      {std::nullopt, defaults},
      {QString(), defaults},
      {QStringLiteral("not json"), defaults},
      {QStringLiteral("[true]"), defaults},
      {QStringLiteral(R"({"autoAnswer":"true"})"), defaults},
      {QStringLiteral(R"({"focusOnIncoming":"false","hotkeys":false,"externalUrl":5})"),
       DesktopPrefs{true, false, false, false, true, {}}},
      {QStringLiteral(R"({"headset":null,"autoAnswer":1,"intercomAutoAnswer":"yes"})"), defaults},
      {QStringLiteral(R"({"autoAnswer":true,"intercomAutoAnswer":true,"externalUrl":"https://crm.example/{number}"})"),
       DesktopPrefs{true, true, true, true, true, QStringLiteral("https://crm.example/{number}")}},
  };
  // A missing record is printed as "-", which tells it from an empty one when a case fails.
  for (const auto& c : cases)
    EXPECT_EQ(DesktopPrefs::fromStored(c.stored), c.want) << c.stored.value_or("-").toStdString();

  EXPECT_EQ(defaults.toJson(),
            QStringLiteral(R"({"focusOnIncoming":true,"autoAnswer":false,"intercomAutoAnswer":false,)"
                           R"("hotkeys":true,"headset":true,"externalUrl":""})"));
  // Every switch is the opposite of its default and the link is not empty, so a field lost on the
  // way would show. The quotes in the link check the escaping.
  DesktopPrefs p{false, true, true, false, false, QStringLiteral("https://x.example/\"q\"")};
  EXPECT_EQ(DesktopPrefs::fromStored(p.toJson()), p);
}

// One record for the computer: the answering choices too, whichever account is signed in.
TEST(DesktopExtras, TheOptionsAreTheComputersOneRecord) {
  QMap<QString, QString> values;
  TextStore store{[&](QString key) -> QCoro::Task<std::optional<QString>> {
                    if (!values.contains(key)) co_return std::nullopt;
                    co_return values.value(key);
                  },
                  [&](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                    values.insert(key, value.value_or(QString()));
                    co_return;
                  }};
  DesktopExtras extras(store);
  DesktopPrefs p;
  p.autoAnswer = true;
  p.hotkeys = false;
  runTask(extras.save(p));
  EXPECT_EQ(values.keys(), QStringList{"velk.desktop.extras"});
  EXPECT_EQ(values.value("velk.desktop.extras"),
            QStringLiteral(R"({"focusOnIncoming":true,"autoAnswer":true,"intercomAutoAnswer":false,)"
                           R"("hotkeys":false,"headset":true,"externalUrl":""})"));
  DesktopExtras later(store);
  runTask(later.load());
  EXPECT_EQ(later.prefs(), p);
}

// A choice saved while the options are still being read stays: the read that began before it
// does not put the older stored record back.
TEST(DesktopExtras, ASaveDuringARunningReadIsKept) {
  QMap<QString, QString> values{{QStringLiteral("velk.desktop.extras"), QStringLiteral(R"({"hotkeys":true})")}};
  tarn::test::Gate gate;  // the store's reads wait until it opens
  int waiting = 0;
  int answered = 0;
  TextStore store{[&](QString key) -> QCoro::Task<std::optional<QString>> {
                    // The text is copied before the wait, so this read answers with the record
                    // from before the save, even though the map has changed by then.
                    const std::optional<QString> found =
                        values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
                    ++waiting;
                    auto opened = qCoro(&gate, &tarn::test::Gate::opened);
                    co_await std::move(opened);
                    --waiting;
                    ++answered;
                    co_return found;
                  },
                  [&](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                    values.insert(key, value.value_or(QString()));
                    co_return;
                  }};
  DesktopExtras extras(store);
  // The task runs at once up to the gate, so the read has begun before the save below.
  QCoro::Task<void> reading = extras.load();
  DesktopPrefs chosen;
  chosen.hotkeys = false;
  chosen.intercomAutoAnswer = true;
  // Not waited for here: the read is still held, and both tasks are finished only after it is
  // answered.
  QCoro::Task<void> saving = extras.save(chosen);
  const auto answerRead = [&] {
    ASSERT_TRUE(tarn::test::waitUntil([&] { return waiting == 1; }));
    // Compared with the count so far because this helper is used twice: the first use goes from 0
    // to 1, the second from 1 to 2.
    const int before = answered;
    gate.open();
    ASSERT_TRUE(tarn::test::waitUntil([&] { return answered > before; }));
  };
  answerRead();  // the record as it was before the save
  runTask(std::move(reading));
  runTask(std::move(saving));
  // The held read answered with the hot keys on, so an old record put back would show here.
  EXPECT_EQ(extras.prefs(), chosen);
  // A read after it finds what was saved.
  DesktopExtras later(store);
  // This read stops at the gate as well, so it must be answered before it is run to its end.
  QCoro::Task<void> readingLater = later.load();
  answerRead();
  runTask(std::move(readingLater));
  EXPECT_EQ(later.prefs(), chosen);
}
