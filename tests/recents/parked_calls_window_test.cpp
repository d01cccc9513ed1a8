// The calls tab's parked calls (ParkedCalls) in the whole app against the stand-in server.
#include "tests/recents/recents_window.h"

using tarn::recents::test::RecentsWindow;
using tarn::test::waitUntil;

TEST_F(RecentsWindow, AParkedCallIsPickedUpFromTheCallsList) {
  server.control("POST", QStringLiteral("calls/park"),
                 QJsonObject{{QStringLiteral("orbit"), 2}, {QStringLiteral("parker"), QStringLiteral("Anna")}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  ASSERT_TRUE(shown("calls-parked"));
  EXPECT_EQ(textOf("calls-parked-text"), QStringLiteral("1 parked call"));
  screenshots(QStringLiteral("calls-parked"));
  // Only the segment of all calls shows it.
  click("calls-seg-missed");
  ASSERT_TRUE(gone("calls-parked"));
  click("calls-seg-all");
  ASSERT_TRUE(shown("calls-parked"));

  // By pointer: the sheet lists the orbit; a choice dials its code.
  click("calls-parked-pick-up");
  ASSERT_TRUE(shown("calls-parked-2"));
  EXPECT_EQ(titleOf("calls-parked-2"), QStringLiteral("Anna"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("calls-parked-sheet-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("calls-parked-2");
  ASSERT_TRUE(gone("calls-parked-sheet"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{QStringLiteral("*12")}; }))
      << placer->dialled.join(u',').toStdString();

  // By keyboard: Return on the button, Tab to the orbit, Return.
  pressOnFocused("calls-parked-pick-up");
  ASSERT_TRUE(shown("calls-parked-sheet"));
  ASSERT_TRUE(tabTo(QStringLiteral("calls-parked-2"), 6)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("calls-parked-sheet"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 2; }));
  EXPECT_EQ(placer->dialled.last(), QStringLiteral("*12"));
}

// An orbit's code comes from the server: only one of digits, "*" and "#" (at most 16, trimmed)
// is dialled when its call is picked up, and a code the server changes is the one dialled next.
TEST_F(RecentsWindow, AParkedCallIsPickedUpOnlyWithADialCode) {
  struct Orbit {
    int orbit;
    QString code;
    bool dialled;
  };
  const QList<Orbit> orbits{{1, QStringLiteral(" *11 "), true},
                            {2, QStringLiteral("*12;reboot"), false},
                            {3, QString(), false},
                            {4, QStringLiteral("12345678901234567"), false},
                            {5, QStringLiteral("1234567890123456"), true},
                            {6, QStringLiteral("#6*"), true}};
  const auto park = [&](int orbit, const QString& code) {
    server.control("POST", QStringLiteral("calls/park"),
                   QJsonObject{{QStringLiteral("orbit"), orbit},
                               {QStringLiteral("parker"), QString()},
                               {QStringLiteral("unpark_dial"), code}});
  };
  for (const Orbit& o : orbits) park(o.orbit, o.code);
  signIn();
  click("shell-tab-calls");
  QQuickItem* list = item("calls-hub");
  ASSERT_NE(list, nullptr);
  auto* hub = qobject_cast<tarn::recents::CallsHubState*>(list->property("hubState").value<QObject*>());
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(waitUntil([&] { return hub->parked()->count() == orbits.size(); })) << hub->parked()->count();
  QStringList expected;
  for (const Orbit& o : orbits) {
    hub->parked()->pickUp(o.orbit);
    if (o.dialled) expected.append(o.code.trimmed());
  }
  // Dials go out in order and the last orbit's is dialled: one refused before it never is.
  ASSERT_TRUE(waitUntil([&] { return !placer->dialled.isEmpty() && placer->dialled.last() == expected.last(); }))
      << placer->dialled.join(u',').toStdString();
  EXPECT_EQ(placer->dialled, expected) << placer->dialled.join(u',').toStdString();

  // The server gives orbit 1 another code while the same calls wait: once the next read is in,
  // a pick-up dials it (the read shows nothing new, so pick-ups are tried until one does).
  park(1, QStringLiteral("*91"));
  const auto reads = [&] {
    qsizetype n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject().value(QStringLiteral("path")).toString() == QStringLiteral("/api/v1/park-slots");
    return n;
  };
  const qsizetype before = reads();
  hub->refresh();
  ASSERT_TRUE(waitUntil([&] { return reads() > before; }));
  qsizetype tried = placer->dialled.size();
  hub->parked()->pickUp(1);
  ASSERT_TRUE(waitUntil([&] {
    if (placer->dialled.size() == tried) return false;  // the last pick-up is still on its way
    if (placer->dialled.last() == QStringLiteral("*91")) return true;
    tried = placer->dialled.size();
    hub->parked()->pickUp(1);
    return false;
  })) << placer->dialled.join(u',').toStdString();
  EXPECT_EQ(placer->dialled.last(), QStringLiteral("*91"));
}
