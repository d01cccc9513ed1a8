#include "app/desktop/prefs/desktop_prefs.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QMap>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

using namespace tarn::desktop;
using tarn::recents::TextStore;
using tarn::test::runTask;

TEST(DesktopExtras, StoredRecordsFallBackFieldByField) {
  const DesktopPrefs defaults;
  struct Case {
    std::optional<QString> device;
    std::optional<QString> account;
    DesktopPrefs want;
  } cases[] = {
      {std::nullopt, std::nullopt, defaults},
      {QStringLiteral("not json"), QStringLiteral("[1]"), defaults},
      {QStringLiteral("[true]"), QStringLiteral("7"), defaults},
      {QStringLiteral(R"({"focusOnIncoming":"false","hotkeys":false})"), std::nullopt,
       DesktopPrefs{true, false, false, false, true, {}}},
      {QStringLiteral(R"({"externalUrl":5,"headset":null})"), QStringLiteral(R"({"autoAnswer":1})"), defaults},
      {QStringLiteral(R"({"externalUrl":"https://crm.example/{number}"})"), QStringLiteral(R"({"autoAnswer":true})"),
       DesktopPrefs{true, true, false, true, true, QStringLiteral("https://crm.example/{number}")}},
      // Answering in the device record does not count: it is the account's choice.
      {QStringLiteral(R"({"autoAnswer":true,"intercomAutoAnswer":true})"), std::nullopt, defaults},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DesktopPrefs::fromStored(c.device, c.account), c.want) << c.device.value_or("-").toStdString();

  EXPECT_EQ(defaults.deviceJson(),
            QStringLiteral(R"({"focusOnIncoming":true,"autoAnswer":false,"intercomAutoAnswer":false,)"
                           R"("hotkeys":true,"headset":true,"externalUrl":""})"));
  DesktopPrefs p{false, true, true, false, false, QStringLiteral("https://x.example/\"q\"")};
  EXPECT_EQ(DesktopPrefs::fromStored(p.deviceJson(), p.accountJson()), p);
}

TEST(DesktopExtras, AnsweringIsKeptPerAccount) {
  QMap<QString, QString> values;
  QString account = QStringLiteral("velk.acct.a1.desktop.auto_answer");
  TextStore store{[&](QString key) -> QCoro::Task<std::optional<QString>> {
                    if (!values.contains(key)) co_return std::nullopt;
                    co_return values.value(key);
                  },
                  [&](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                    values.insert(key, value.value_or(QString()));
                    co_return;
                  }};
  DesktopExtras extras(store, [&] { return account; });
  DesktopPrefs p;
  p.autoAnswer = true;
  p.hotkeys = false;
  runTask(extras.save(p));
  account = QStringLiteral("velk.acct.a2.desktop.auto_answer");
  DesktopExtras other(store, [&] { return account; });
  runTask(other.load());
  EXPECT_FALSE(other.prefs().autoAnswer);  // the other account does not answer by itself
  EXPECT_FALSE(other.prefs().hotkeys);     // the device's options hold for every account
  account = QStringLiteral("velk.acct.a1.desktop.auto_answer");
  runTask(other.load());
  EXPECT_TRUE(other.prefs().autoAnswer);
}

// A choice saved while the options are still being read (a sign-in reads them again) stays:
// the read that began before it does not put the older stored record back.
TEST(DesktopExtras, ASaveDuringARunningReadIsKept) {
  QMap<QString, QString> values{{QStringLiteral("velk.desktop.extras"), QStringLiteral(R"({"hotkeys":true})")}};
  QObject gate;  // the store's reads wait for its name to change
  int waiting = 0;
  int answered = 0;
  TextStore store{[&](QString key) -> QCoro::Task<std::optional<QString>> {
                    const std::optional<QString> found =
                        values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
                    ++waiting;
                    auto opened = qCoro(&gate, &QObject::objectNameChanged);
                    co_await std::move(opened);
                    --waiting;
                    ++answered;
                    co_return found;
                  },
                  [&](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                    values.insert(key, value.value_or(QString()));
                    co_return;
                  }};
  DesktopExtras extras(store, [] { return QStringLiteral("velk.acct.a1.desktop.auto_answer"); });
  QCoro::Task<void> reading = extras.load();
  DesktopPrefs chosen;
  chosen.hotkeys = false;
  chosen.intercomAutoAnswer = true;
  QCoro::Task<void> saving = extras.save(chosen);
  const auto answerRead = [&](const char* name) {
    ASSERT_TRUE(tarn::test::waitUntil([&] { return waiting == 1; }));
    const int before = answered;
    gate.setObjectName(QString::fromLatin1(name));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return answered > before; }));
  };
  answerRead("device");  // the device record as it was before the save
  answerRead("account");
  runTask(std::move(reading));
  runTask(std::move(saving));
  EXPECT_EQ(extras.prefs(), chosen);
  // A read after it finds what was saved.
  DesktopExtras later(store, [] { return QStringLiteral("velk.acct.a1.desktop.auto_answer"); });
  QCoro::Task<void> readingLater = later.load();
  answerRead("device again");
  answerRead("account again");
  runTask(std::move(readingLater));
  EXPECT_EQ(later.prefs(), chosen);
}
