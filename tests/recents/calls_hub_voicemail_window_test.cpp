// The calls tab's voice messages (CallsHubVoicemail) in the whole app against the stand-in
// server: their rows and pane, playing them by pointer and by keyboard, the segment's count and
// its failure, the menu's moves, blocking and Jira issues, and the row to the agents' messages.
#include "app/shell/shell_navigation.h"
#include "tests/recents/recents_window.h"

using tarn::recents::test::jiraProfile;
using tarn::recents::test::RecentsWindow;
using tarn::test::waitUntil;

TEST_F(RecentsWindow, VoicemailRowsAndTheirPane) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("calls-seg-voicemail");
  // The user's own mailbox only, newest first; the shared mailbox has its own screen.
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  EXPECT_TRUE(shown("calls-vm-vm-3"));
  EXPECT_TRUE(gone("calls-vm-vm-s1"));
  EXPECT_EQ(item("calls-vm-vm-1")->property("title").toString(), QStringLiteral("Voicemail from Oliver Grant"));
  // The finished transcript's line follows the message's urgency.
  ASSERT_TRUE(waitUntil([&] {
    return item("calls-vm-vm-1")
        ->property("subtitle")
        .toString()
        .endsWith(QString::fromUtf8(" · Urgent · “Hello, this is Oliver. Please call me back about the order.”"));
  })) << item("calls-vm-vm-1")->property("subtitle").toString().toStdString();
  // A message without a transcript has no line.
  EXPECT_FALSE(item("calls-vm-vm-3")->property("subtitle").toString().contains(u'\u201C'));
  EXPECT_EQ(item("calls-vm-vm-2")->property("title").toString(), QString::fromUtf8("Voicemail from Inès Moreau"));
  EXPECT_EQ(item("calls-vm-vm-3")->property("title").toString(), QStringLiteral("Voicemail from Unknown"));

  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_EQ(textOf("calls-vm-detail-title"), QStringLiteral("Oliver Grant"));
  // Among the detail's neutral actions the delete looks like them, only its label in red.
  {
    QQuickItem* menu = tarn::test::visibleItem(window->contentItem(), "calls-vm-detail-menu-vm-1");
    ASSERT_NE(menu, nullptr);
    QQuickItem* remove = tarn::test::visibleItem(menu, "calls-vm-delete-vm-1");
    ASSERT_NE(remove, nullptr);
    QQuickItem* other = nullptr;
    for (QQuickItem* c : menu->childItems())
      if (c != remove && c->isVisible() && c->property("destructive").isValid()) other = c;
    ASSERT_NE(other, nullptr);
    const auto colourOf = [](QQuickItem* button, const char* part) {
      QQuickItem* p = button->findChild<QQuickItem*>(QLatin1String(part));
      return p ? p->property("color").value<QColor>() : QColor();
    };
    EXPECT_EQ(colourOf(remove, "tarn-button-background"), colourOf(other, "tarn-button-background"));
    EXPECT_NE(colourOf(remove, "tarn-button-label"), colourOf(other, "tarn-button-label"));
  }
  click("calls-vm-detail-transcript-vm-1");
  ASSERT_TRUE(waitUntil([&] {
    return item("calls-vm-detail-transcript-vm-1")
        ->property("subtitle")
        .toString()
        .contains(QStringLiteral("call me back"));
  }));
  // A message in the "new" folder offers heard and keep, not new.
  EXPECT_TRUE(shown("calls-vm-listened-vm-1"));
  EXPECT_TRUE(shown("calls-vm-keep-vm-1"));
  EXPECT_TRUE(gone("calls-vm-new-vm-1"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-detail-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("calls-vm-detail-call");
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+441632960123"}; }));

  // Heard: the server moves it and the pane closes.
  click("calls-vm-listened-vm-1");
  ASSERT_TRUE(gone("calls-vm-detail-vm-1"));
  ASSERT_TRUE(waitUntil([&] {
    return server.control("GET", QStringLiteral("state"))
               .toObject()
               .value(QStringLiteral("vm.folders"))
               .toObject()
               .value(QStringLiteral("vm-1"))
               .toString() == QStringLiteral("old");
  }));

  // Narrow: the pane as a page; a message without a number offers no call back.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("calls-vm-vm-3"));
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  EXPECT_TRUE(gone("calls-vm-detail-call"));
  click("call-detail-back");
  ASSERT_TRUE(gone("calls-vm-detail-vm-3"));
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-detail-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
}

namespace {
// 16-bit PCM at 8 kHz: two channels of a 440 Hz tone.
QByteArray stereoToneWav(int ms) {
  const int frames = ms * 8;
  QByteArray out(44 + 4 * frames, '\0');
  auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); };
  out.replace(0, 4, "RIFF");
  put32(4, quint32(out.size() - 8));
  out.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, 8000);
  put32(28, 32000);
  put16(32, 4);
  put16(34, 16);
  out.replace(36, 4, "data");
  put32(40, quint32(4 * frames));
  for (int i = 0; i < 2 * frames; ++i)
    put16(44 + 2 * i, quint16(qint16(std::lround(9000 * std::sin(2 * M_PI * 440 * (i / 2) / 8000.0)))));
  return out;
}
}  // namespace

TEST_F(RecentsWindow, VoicemailPanePlaysPausesSeeksAndShowsWhatCannotBePlayed) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  server.setState(
      QJsonObject{{QStringLiteral("vm.audio"),
                   QJsonObject{{QStringLiteral("vm-1"), QString::fromLatin1(stereoToneWav(8000).toBase64())},
                               {QStringLiteral("vm-3"), QStringLiteral("PGh0bWw+")}}}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("calls-seg-voicemail");
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  QQuickItem* bar = item("calls-vm-detail-scrub-vm-1");
  ASSERT_NE(bar, nullptr);
  // Before it plays, the bar shows the message's own length.
  EXPECT_EQ(bar->property("duration").toReal(), 42000);
  EXPECT_EQ(bar->property("position").toReal(), 0);
  EXPECT_EQ(item("calls-vm-detail-play")->property("label").toString(), QStringLiteral("Play"));

  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return bar->property("playing").toBool() && bar->property("position").toReal() > 200; },
                        std::chrono::seconds(10)));
  EXPECT_NEAR(bar->property("duration").toReal(), 8000, 50);
  EXPECT_EQ(item("calls-vm-detail-play")->property("label").toString(), QStringLiteral("Pause"));
  // Paused by the bar's own button, then moved to the middle by a click on the track.
  click("tarn-audio-play");
  ASSERT_TRUE(waitUntil([&] { return !bar->property("playing").toBool(); }));
  EXPECT_EQ(item("calls-vm-detail-play")->property("label").toString(), QStringLiteral("Play"));
  EXPECT_GT(bar->property("position").toReal(), 0);
  click("tarn-audio-slider");
  ASSERT_TRUE(waitUntil([&] { return std::abs(bar->property("position").toReal() - 4000) < 150; }))
      << bar->property("position").toReal();
  // Playing a new message marks it heard.
  ASSERT_TRUE(waitUntil([&] {
    return server.control("GET", QStringLiteral("state"))
               .toObject()
               .value(QStringLiteral("vm.folders"))
               .toObject()
               .value(QStringLiteral("vm-1"))
               .toString() == QStringLiteral("old");
  }));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-paused-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // Resumed, it plays to its end and the bar goes back to the start.
  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return bar->property("playing").toBool(); }));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-playing-%1-1440").arg(dark ? "dark" : "light"),
               std::chrono::milliseconds(150));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  ASSERT_TRUE(waitUntil([&] { return !bar->property("playing").toBool(); }, std::chrono::seconds(10)));
  EXPECT_EQ(bar->property("position").toReal(), 0);
  EXPECT_TRUE(gone("calls-vm-detail-play-error"));

  // Leaving a message that plays stops it: back on it, its bar is at rest.
  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return bar->property("playing").toBool(); }));
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  QQuickItem* again = item("calls-vm-detail-scrub-vm-1");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->property("playing").toBool());
  EXPECT_EQ(again->property("position").toReal(), 0);

  // What is not a recording shows its text in the pane.
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return textOf("calls-vm-detail-play-error") != QString(); }));
  EXPECT_EQ(textOf("calls-vm-detail-play-error"), QStringLiteral("This file is not a sound recording."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-play-error-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
}

TEST_F(RecentsWindow, AVoicemailRowPlaysAndPausesItsMessageByPointerAndKeyboard) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  server.setState(
      QJsonObject{{QStringLiteral("vm.audio"),
                   QJsonObject{{QStringLiteral("vm-2"), QString::fromLatin1(stereoToneWav(8000).toBase64())},
                               {QStringLiteral("vm-3"), QStringLiteral("PGh0bWw+")}}}});
  signIn();
  click("shell-tab-calls");
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-play-vm-2"));
  // A new message stands out.
  EXPECT_EQ(item("calls-vm-vm-1")->property("titleStyle").toString(), QStringLiteral("headline"));
  EXPECT_EQ(item("calls-vm-vm-2")->property("titleStyle").toString(), QStringLiteral("bodyLarge"));
  // The button is read out by its label, which says what a press does.
  const auto tooltipOf = [&](const QString& name) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(item(name));
    return spoken && spoken->role() == QAccessible::Button ? spoken->text(QAccessible::Name) : QString();
  };
  EXPECT_EQ(tooltipOf("calls-vm-play-vm-2"), QStringLiteral("Play"));
  EXPECT_EQ(item("calls-vm-play-vm-2")->width(), 44);
  EXPECT_EQ(item("calls-vm-play-vm-2")->height(), 44);

  // By pointer: the button plays and pauses the message; the row's detail does not open.
  click("calls-vm-play-vm-2");
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Pause"; }, std::chrono::seconds(10)));
  EXPECT_FALSE(showsNow("calls-vm-detail-vm-2"));
  screenshots(QStringLiteral("voicemail-row-playing"));
  click("calls-vm-play-vm-2");
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Play"; }));

  // By keyboard: Return on the focused button resumes, again pauses.
  QQuickItem* play = item("calls-vm-play-vm-2");
  ASSERT_NE(play, nullptr);
  play->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("calls-vm-play-vm-2"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Pause"; }, std::chrono::seconds(10)));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Play"; }));

  // What is not a recording says so in a toast.
  click("calls-vm-play-vm-3");
  ASSERT_TRUE(toastSays(QStringLiteral("This file is not a sound recording.")));
  EXPECT_EQ(tooltipOf("calls-vm-play-vm-3"), QStringLiteral("Play"));
}

// The voicemail segment counts the new messages without losing the keyboard's place when the
// count changes; a message's tap calls its caller back (its detail opens when there is no number),
// its info button opens it; the same by keyboard.
TEST_F(RecentsWindow, TheVoicemailSegmentCountsNewMessagesAndARowOpensByPointerAndKeyboard) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // The count shown after the segment's label ("" when none).
  const auto badge = [&] {
    QQuickItem* segment = item("calls-seg-voicemail");
    if (!segment) return QStringLiteral("?");
    std::function<QString(QQuickItem*)> find = [&](QQuickItem* in) {
      const QString text = in->property("text").toString();
      if (in->isVisible() && text.startsWith(QStringLiteral("  "))) return text.trimmed();
      for (QQuickItem* c : in->childItems())
        if (const QString found = find(c); !found.isEmpty()) return found;
      return QString();
    };
    return find(segment);
  };
  // Read in the segment "all" already: one message is new.
  ASSERT_TRUE(waitUntil([&] { return badge() == u"1"; })) << badge().toStdString();
  QQuickItem* all = item("calls-seg-all");
  ASSERT_NE(all, nullptr);
  all->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  ASSERT_TRUE(focused("calls-seg-voicemail"));
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  screenshots(QStringLiteral("voicemail-rows"));
  // Heard elsewhere: at the next refresh the count goes, the segment keeps the keyboard.
  server.setState(
      QJsonObject{{QStringLiteral("vm.folders"), QJsonObject{{QStringLiteral("vm-1"), QStringLiteral("old")}}}});
  auto& counter =
      tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::recents::recentsRefreshCounterProvider);
  counter.setState(counter.state() + 1);
  ASSERT_TRUE(waitUntil([&] { return badge().isEmpty(); })) << badge().toStdString();
  EXPECT_TRUE(focused("calls-seg-voicemail"));
  key(Qt::Key_Left);
  EXPECT_TRUE(focused("calls-seg-missed"));
  EXPECT_TRUE(gone("calls-vm-list"));
  key(Qt::Key_Right);
  ASSERT_TRUE(shown("calls-vm-vm-1"));

  // The search narrows the messages by caller and number.
  shell->navigation()->postShellAction(QStringLiteral("callsSearch"));
  ASSERT_TRUE(shown("calls-search"));
  click("calls-search-input");
  typeKeys(QStringLiteral("204"));
  ASSERT_TRUE(waitUntil([&] { return gone("calls-vm-vm-1"); }));
  EXPECT_TRUE(shown("calls-vm-vm-2"));
  typeKeys(QStringLiteral("9"));
  ASSERT_TRUE(shown("calls-vm-empty"));
  EXPECT_EQ(titleOf("calls-vm-empty"), QStringLiteral("No calls match \u201C2049\u201D"));
  shell->navigation()->postShellAction(QStringLiteral("callsSearch"));
  ASSERT_TRUE(gone("calls-search"));
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  EXPECT_TRUE(shown("calls-vm-vm-3"));

  // The row names the caller, the day stands above the day's first message, the time at the end.
  EXPECT_EQ(titleOf("calls-vm-vm-1"), QStringLiteral("Voicemail from Oliver Grant"));
  // Its meta line starts with the voicemail icon, which call rows do not carry.
  EXPECT_NE(tarn::test::visibleItem(item("calls-vm-vm-1"), QStringLiteral("tarn-list-tile-subtitle-icon")), nullptr);
  EXPECT_EQ(titleOf("calls-vm-vm-3"), QStringLiteral("Voicemail from Unknown"));
  EXPECT_TRUE(item("calls-vm-vm-1")->property("subtitle").toString().startsWith(QString::fromUtf8("0:42 · Urgent")))
      << item("calls-vm-vm-1")->property("subtitle").toString().toStdString();
  EXPECT_TRUE(shown("calls-vm-day-vm-1"));
  EXPECT_TRUE(shown("calls-vm-day-vm-2"));
  EXPECT_EQ(textOf("calls-vm-time-vm-1"),
            QDateTime::fromString(QStringLiteral("2026-12-01T08:41:00Z"), Qt::ISODate).toLocalTime().toString("HH:mm"));
  EXPECT_EQ(item("calls-vm-info-vm-1")->property("tooltip").toString(), QStringLiteral("Message details"));

  // By pointer: a tap opens the message and calls nobody; its call button calls back.
  click("calls-vm-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_TRUE(placer->dialled.isEmpty()) << placer->dialled.join(',').toStdString();
  click("calls-vm-detail-call");
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+441632960123"}; }))
      << placer->dialled.join(',').toStdString();
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  EXPECT_EQ(placer->dialled.size(), 1);
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_EQ(placer->dialled.size(), 1);

  // By keyboard: Return on a row opens it, as does Return on its info button.
  QQuickItem* list = item("calls-vm-list");
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus(Qt::TabFocusReason);
  list->setProperty("currentIndex", 0);
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("calls-vm-detail-vm-2"));
  EXPECT_EQ(placer->dialled.size(), 1);
  QQuickItem* info = item("calls-vm-info-vm-2");
  ASSERT_NE(info, nullptr);
  info->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("calls-vm-info-vm-2"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("calls-vm-detail-vm-2"));
  EXPECT_EQ(placer->dialled.size(), 1);

  // Narrow: the detail is a page named for a message.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("calls-vm-info-vm-1"));
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_TRUE(shown("call-detail-back"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-page-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
}

// Voicemail that cannot be read: the segment says so with a retry (the calls stay); the retry
// reads it again, by keyboard while it still fails, by pointer once it is back.
TEST_F(RecentsWindow, VoicemailThatCannotBeReadShowsItsFailureAndARetry) {
  server.setState(QJsonObject{{QStringLiteral("vm.unavailable"), true}});
  signIn();
  click("shell-tab-calls");
  // Without the messages every call shows as a call, Oliver's missed call too.
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 7; })) << rowCount();
  EXPECT_TRUE(shown("call-cdr-1002"));
  EXPECT_TRUE(gone("calls-error-panel"));
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-error-panel"));
  EXPECT_EQ(titleOf("calls-error-panel"), QStringLiteral("Your voicemail could not be loaded."));
  EXPECT_TRUE(gone("calls-vm-empty"));
  screenshots(QStringLiteral("voicemail-failed"));
  QQuickItem* retry = item("calls-error-retry");
  ASSERT_NE(retry, nullptr);
  retry->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("calls-error-retry"));
  const auto mailboxReads = [&] {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == u"/api/v1/voicemail/mailboxes") ++n;
    return n;
  };
  const int readsBefore = mailboxReads();
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the retry's read of the mailboxes"),
                                  [&] { return mailboxReads() > readsBefore; }));
  EXPECT_TRUE(shown("calls-error-panel"));
  // The calls' segment is not touched by the messages' failure.
  click("calls-seg-all");
  EXPECT_TRUE(gone("calls-error-panel"));
  ASSERT_TRUE(shown("calls-list"));
  // Showing the segment again reads the messages again: that read meets the failing server
  // before it recovers, or its answer could take the error (and the retry) away first.
  const int readsOnReturn = mailboxReads();
  click("calls-seg-voicemail");
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the segment's read of the mailboxes"),
                                  [&] { return mailboxReads() > readsOnReturn; }));
  ASSERT_TRUE(shown("calls-error-panel"));
  server.setState(QJsonObject{{QStringLiteral("vm.unavailable"), false}});
  click("calls-error-retry");
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  EXPECT_TRUE(gone("calls-error-panel"));
}

TEST_F(RecentsWindow, AMessageRowsMenuMovesItAndACallWithoutANumberOpensItsDetail) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // The recorded number of this call fails the check: a tap shows the call, it dials nothing.
  click("call-cdr-1006");
  ASSERT_TRUE(shown("call-detail-cdr-1006"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  // A new message offers heard and keep; kept, it offers new instead of keep.
  rightClick("calls-vm-vm-1");
  ASSERT_TRUE(shown("call-row-menu"));
  ASSERT_TRUE(shown("calls-vm-listened-vm-1"));
  EXPECT_TRUE(gone("call-menu-new"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-menu-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("calls-vm-keep-vm-1");
  ASSERT_TRUE(gone("call-row-menu"));
  ASSERT_TRUE(waitUntil([&] {
    rightClick("calls-vm-vm-1");
    if (!shown("call-row-menu")) return false;
    const bool moved = showsNow("call-menu-new");
    key(Qt::Key_Escape);
    EXPECT_TRUE(gone("call-row-menu"));
    return moved;
  }));
  EXPECT_TRUE(gone("call-row-menu"));
  // Narrow, the same menu over the list.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  rightClick("calls-vm-vm-1");
  ASSERT_TRUE(shown("call-menu-new"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-menu-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // The menu's delete removes the message on the server and says so.
  click("calls-vm-delete-vm-1");
  EXPECT_TRUE(gone("calls-vm-vm-1"));
  EXPECT_TRUE(toastSays(QStringLiteral("Message deleted")));
  EXPECT_TRUE(shown("calls-vm-vm-2"));
}

TEST_F(RecentsWindow, AVoicemailsCallerIsBlockedAndTheMessageGetsAJiraIssue) {
  server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"), jiraProfile()}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-vm-3"));
  // A message without a number offers no block.
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  EXPECT_TRUE(gone("vm-detail-block"));

  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  click("vm-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Jira issue SUP-101 created")));
  const QJsonObject issue = server.control("GET", QStringLiteral("state"))
                                .toObject()
                                .value(QStringLiteral("jira.issues.made"))
                                .toArray()
                                .at(0)
                                .toObject();
  EXPECT_EQ(issue.value(QStringLiteral("source")).toString(), QStringLiteral("voicemail"));
  EXPECT_EQ(issue.value(QStringLiteral("id")).toString(), QStringLiteral("vm-1"));

  // By keyboard: Return on the block row opens the sheet for the caller; Tab to Save.
  pressOnFocused("vm-detail-block");
  ASSERT_TRUE(shown("block-editor"));
  EXPECT_TRUE(textOf("block-number").contains(QStringLiteral("1632960123"))) << textOf("block-number").toStdString();
  ASSERT_TRUE(tabTo(QStringLiteral("block-save"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("block-editor"));
  ASSERT_TRUE(toastSays(QStringLiteral("Number blocked")));
  auto* root = tarn::platform::ViewModel::defaultContainer();
  const QList<tarn::recents::CallBlock> blocks =
      tarn::test::runTask(root->read(tarn::core::apiClientProvider)->group<tarn::recents::CallBlocksApi>().list());
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0].pattern, QStringLiteral("+441632960123"));
}

namespace {

QJsonObject takenMessage(const QString& id, const QString& caller, const QJsonValue& readAt) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("call_id"), QStringLiteral("call-") + id},
                     {QStringLiteral("message"), QStringLiteral("Please call back about the invoice")},
                     {QStringLiteral("created_at"), QStringLiteral("2026-12-01T09:15:00Z")},
                     {QStringLiteral("caller_name"), caller},
                     {QStringLiteral("caller_number"), QStringLiteral("+15550142")},
                     {QStringLiteral("callback_number"), QStringLiteral("+15550199")},
                     {QStringLiteral("read_at"), readAt}};
}

QJsonObject selfReadProfile() {
  return QJsonObject{
      {QStringLiteral("permissions"), QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("self:read")},
                                                             {QStringLiteral("reach"), QStringLiteral("company")}}}}};
}

}  // namespace

TEST_F(RecentsWindow, TheVoicemailSegmentLeadsToTheMessagesAgentsTookWhichAreMarkedReadByPointerAndKeyboard) {
  server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"), selfReadProfile()},
                              {QStringLiteral("ai.messages"),
                               QJsonArray{takenMessage(QStringLiteral("m1"), QStringLiteral("Rita Moss"), QJsonValue()),
                                          takenMessage(QStringLiteral("m2"), QString(), QJsonValue()),
                                          takenMessage(QStringLiteral("m3"), QStringLiteral("Ola Berg"),
                                                       QStringLiteral("2026-12-01T10:00:00Z"))}}});
  signIn();
  click("shell-tab-calls");
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-agent-messages"));
  ASSERT_TRUE(waitUntil([&] { return item("calls-agent-messages")->property("subtitle").toString() == u"2 unread"; }))
      << item("calls-agent-messages")->property("subtitle").toString().toStdString();
  // Only the voicemail segment has the row.
  click("calls-seg-all");
  ASSERT_TRUE(gone("calls-agent-messages"));
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-agent-messages"));
  screenshots(QStringLiteral("calls-agent-messages-row"));

  click("calls-agent-messages");
  ASSERT_TRUE(at(QStringLiteral("/settings/agent-messages"))) << location().toStdString();
  ASSERT_TRUE(shown("agent-message-m1"));
  EXPECT_EQ(titleOf("agent-message-m1"), QStringLiteral("Rita Moss  \u2022"));
  EXPECT_EQ(titleOf("agent-message-m2"), QStringLiteral("+15550142  \u2022"));
  EXPECT_EQ(titleOf("agent-message-m3"), QStringLiteral("Ola Berg"));
  EXPECT_TRUE(item("agent-message-m1")
                  ->property("subtitle")
                  .toString()
                  .startsWith(QStringLiteral("Please call back about the invoice\nCall back on +15550199\n")));
  screenshots(QStringLiteral("agent-messages"));

  const auto marked = [&] {
    QStringList out;
    for (const QJsonValue& v : server.control("GET", QStringLiteral("state"))
                                   .toObject()
                                   .value(QStringLiteral("ai.messages.marked"))
                                   .toArray())
      out.append(v.toString());
    return out;
  };
  // By pointer: an unread message is marked read and shows so; a read one does nothing.
  click("agent-message-m1");
  ASSERT_TRUE(waitUntil([&] { return titleOf("agent-message-m1") == u"Rita Moss"; }))
      << titleOf("agent-message-m1").toStdString();
  click("agent-message-m3");
  // By keyboard: Return on the focused row.
  pressOnFocused("agent-message-m2");
  ASSERT_TRUE(waitUntil([&] { return titleOf("agent-message-m2") == u"+15550142"; }));
  EXPECT_EQ(marked(), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));

  // The count was read again: back on the calls list the row has no count left.
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return location() != u"/settings/agent-messages"; }));
  ASSERT_TRUE(shown("calls-agent-messages"));
  ASSERT_TRUE(waitUntil([&] { return item("calls-agent-messages")->property("subtitle").toString().isEmpty(); }));

  // A list that cannot be read says so; Retry by keyboard reads it again.
  window->resize(420, 860);
  server.setState(QJsonObject{{QStringLiteral("ai.messages.fail"), 1},
                              {QStringLiteral("ai.messages"),
                               QJsonArray{takenMessage(QStringLiteral("m4"), QStringLiteral("Kim"), QJsonValue())}}});
  click("calls-agent-messages");
  ASSERT_TRUE(at(QStringLiteral("/settings/agent-messages")));
  ASSERT_TRUE(shown("agent-messages-failed"));
  EXPECT_EQ(item("agent-messages-failed")->property("title").toString(),
            QStringLiteral("The messages could not be loaded."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("agent-messages-failed-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  pressOnFocused("agent-messages-retry");
  ASSERT_TRUE(shown("agent-message-m4"));

  // A message the server will not mark stays unread, with a toast.
  server.setState(QJsonObject{{QStringLiteral("ai.messages.refuse_read"), true}});
  click("agent-message-m4");
  ASSERT_TRUE(toastSays(QStringLiteral("The message could not be marked as read.")));
  EXPECT_EQ(titleOf("agent-message-m4"), QStringLiteral("Kim  \u2022"));
}

TEST_F(RecentsWindow, WithoutTheRightToReadItsOwnTheVoicemailSegmentHasNoAgentMessagesRow) {
  signIn();
  click("shell-tab-calls");
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-list"));
  EXPECT_FALSE(showsNow("calls-agent-messages"));
}
