// The calls tab's detail pane (CallsHubDetails) in the whole app against the stand-in server:
// beside the list and as a page when narrow, the captions kept of a call, the server's transcript
// and the assistant's screening, by pointer and by keyboard.
#include "tests/recents/recents_window.h"

using tarn::recents::test::historyCall;
using tarn::recents::test::RecentsWindow;
using tarn::test::waitUntil;

// Captions the device kept of a call belong to that call's detail: the same party, started
// within two minutes of the record; a call of another party has none. (This host cannot
// summarise on the device, so the detail offers no summary of them.)
TEST_F(RecentsWindow, ACallsDetailFindsTheCaptionsKeptOfIt) {
  server.control("POST", QStringLiteral("calls/live"),
                 QJsonObject{{"sip_call_id", "sip-ines"}, {"call_id", "srv-ines"}, {"direction", "inbound"}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  const auto detail = [&](const char* id) {
    QQuickItem* pane = item(QStringLiteral("call-detail-") + QLatin1String(id));
    return pane ? pane->property("d").value<tarn::recents::CallDetail>() : tarn::recents::CallDetail();
  };
  EXPECT_EQ(detail("cdr-1001").captionTranscript, QString());

  // Inès's call, captioned by the server, ends: the device keeps its captions.
  auto* root = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(root, nullptr);
  const std::shared_ptr<tarn::call::captions::CaptionsController> captions =
      root->read(tarn::call::captions::captionsControllerProvider);
  ASSERT_TRUE(captions);
  tarn::call::CallInfo call;
  call.id = QStringLiteral("sip-ines");
  call.direction = tarn::call::CallDirection::incoming;
  call.state = tarn::call::CallState::active;
  call.remoteNumber = QStringLiteral("+49 30 123456");
  call.startedAt = QDateTime::fromString(QStringLiteral("2026-12-01T09:15:40Z"), Qt::ISODate);
  tarn::test::runTask(captions->start(call, QStringLiteral("en-GB")));
  tarn::call::captions::LiveCaptions* live = captions->captionsOf(call.id);
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(waitUntil([&] { return live->state().on && !live->state().starting; }));
  server.control("POST", QStringLiteral("events/publish"),
                 QJsonObject{{"type", "caption.line"},
                             {"data", QJsonObject{{"call_id", "srv-ines"},
                                                  {"seq", 0},
                                                  {"channel", 0},
                                                  {"text", "About the support contract"},
                                                  {"is_final", true}}}});
  ASSERT_TRUE(waitUntil([&] { return live->state().lines.size() == 1; }));
  captions->syncCalls({});
  ASSERT_EQ(captions->recentTranscripts().size(), 1);

  EXPECT_TRUE(waitUntil([&] { return detail("cdr-1001").captionTranscript == "sip-ines"; }));
  EXPECT_FALSE(detail("cdr-1001").onDeviceSummary);
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_EQ(detail("cdr-1003").captionTranscript, QString());
}

TEST_F(RecentsWindow, CallDetailBesideTheList) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // Wide: the newest call is offered as the detail until the user picks one.
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  EXPECT_EQ(textOf("call-detail-title"), QString::fromUtf8("Inès Moreau"));
  // The assistant's summary of a call stands under its row's meta line; a call without one has none.
  EXPECT_EQ(
      textOf("call-summary-cdr-1001"),
      QString::fromUtf8("Assistant: Inès asked for the updated support contract; a copy goes out by e-mail today."));
  EXPECT_TRUE(gone("call-summary-cdr-1003"));
  // The avatar opens the detail too, and calls no one.
  click("call-person-cdr-1004");
  ASSERT_TRUE(shown("call-detail-cdr-1004"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  // A colleague known from the directory is named in the pane as in the list.
  EXPECT_TRUE(waitUntil([&] { return textOf("call-detail-title") == textOf("call-title-cdr-1004"); }))
      << textOf("call-detail-title").toStdString() << " / " << textOf("call-title-cdr-1004").toStdString();
  EXPECT_NE(textOf("call-detail-title"), QStringLiteral("Ext. 204"));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_EQ(textOf("call-detail-title"), QStringLiteral("+1 555 555 0100"));
  screenshots(QStringLiteral("call-detail"));
  // The narrow look built the section anew: pick the call again.
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  ASSERT_TRUE(shown("call-detail-call"));
  click("call-detail-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+15555550100"}; }));
  click("call-detail-copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+15555550100"));
}

// A call's server transcript shows in its detail (its summary, action items and words); a call
// without one shows no section, and a read the server fails or refuses hides it too.
TEST_F(RecentsWindow, ACallsDetailShowsTheServersTranscriptOfIt) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  ASSERT_TRUE(shown("call-detail-transcript"));
  const auto line = [&](const char* name) {
    QQuickItem* i = item(QLatin1String(name));
    return i ? i->property("title").toString() : QString();
  };
  EXPECT_EQ(line("call-detail-transcript-summary"),
            QString::fromUtf8("Inès asked for the updated support contract; a copy goes out by e-mail today."));
  EXPECT_TRUE(line("call-detail-transcript-item").contains(QStringLiteral("Send the updated support contract")));
  const QString first = line("call-detail-transcript-segment");
  EXPECT_TRUE(first.startsWith(QStringLiteral("0:00")) &&
              first.endsWith(QString::fromUtf8("Hello, this is Inès Moreau from Moreau Conseil.")))
      << first.toStdString();
  screenshots(QStringLiteral("call-detail-transcript"));
  // The detail is read again at each change of the hub; the lines it still shows stay the same
  // items (a new list made every line anew, losing the screen reader's place).
  QPointer<QQuickItem> summary = item("call-detail-transcript-summary");
  QObject* hub = item("call-detail-cdr-1001")->property("hub").value<QObject*>();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(hub, "changed"));
  tarn::test::drainEvents();
  EXPECT_TRUE(summary && summary == item("call-detail-transcript-summary"));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_FALSE(showsNow("call-detail-transcript"));

  const auto asked = [&](const char* id) {
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() ==
          QStringLiteral("/api/v1/me/calls/%1/transcript").arg(QLatin1String(id)))
        return true;
    return false;
  };
  const QJsonObject some{{"id", "tr-x"},
                         {"call_id", QJsonValue()},
                         {"source", "call"},
                         {"status", "done"},
                         {"summary", "Kept"},
                         {"summary_status", "done"},
                         {"action_items", QJsonArray()},
                         {"segments", QJsonArray()},
                         {"text", ""},
                         {"updated_at", "2026-12-01T09:20:00Z"}};
  server.setState(QJsonObject{{"calls.transcripts", QJsonObject{{"cdr-1004", some}, {"cdr-1007", some}}},
                              {"calls.transcript_fail", 4}});
  click("call-info-cdr-1004");
  ASSERT_TRUE(shown("call-detail-cdr-1004"));
  ASSERT_TRUE(waitUntil([&] { return asked("cdr-1004"); }));
  EXPECT_FALSE(showsNow("call-detail-transcript"));
  server.setState(QJsonObject{{"calls.transcript_fail", 0}, {"calls.transcript_forbidden", true}});
  click("call-info-cdr-1007");
  ASSERT_TRUE(shown("call-detail-cdr-1007"));
  ASSERT_TRUE(waitUntil([&] { return asked("cdr-1007"); }));
  EXPECT_FALSE(showsNow("call-detail-transcript"));
}

TEST_F(RecentsWindow, CallDetailAsAPageWhenNarrow) {
  signIn();
  window->resize(420, 860);
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  EXPECT_TRUE(gone("call-detail-cdr-1001"));  // no detail beside the list
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-page"));
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_EQ(textOf("call-detail-title"), QStringLiteral("+1 555 555 0100"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-detail-page-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("call-detail-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+15555550100"}; }));
  click("call-detail-video");
  EXPECT_TRUE(waitUntil([&] { return placer->videoDialled == QStringList{"+15555550100"}; }));
  // Back by pointer, then again by Esc.
  click("call-detail-back");
  ASSERT_TRUE(gone("call-detail-page"));
  click("call-info-cdr-1001");
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("call-detail-page"));
  EXPECT_EQ(rowCount(), 9);
}

TEST_F(RecentsWindow, AScreenedCallsDetailLinksToItsScreeningByPointerAndKeyboard) {
  QJsonObject outbound = historyCall(QStringLiteral("cdr-o1"), 0);
  outbound.insert(QStringLiteral("direction"), QStringLiteral("outbound"));
  outbound.insert(QStringLiteral("start_time"), QStringLiteral("2026-11-30T08:00:00Z"));
  const auto screening = [](const QString& id, const QString& callId) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("call_id"), callId},
                       {QStringLiteral("peer"), QStringLiteral("+4930123456")},
                       {QStringLiteral("peer_name"), QStringLiteral("Ines Moreau")},
                       {QStringLiteral("matched_contact"), QString()},
                       {QStringLiteral("intent"), QStringLiteral("delivery")},
                       {QStringLiteral("summary"), QStringLiteral("A parcel needs a signature.")},
                       {QStringLiteral("action_taken"), QStringLiteral("take_message")},
                       {QStringLiteral("connected"), false},
                       {QStringLiteral("duration_secs"), 41},
                       {QStringLiteral("started_at"), QStringLiteral("2026-12-01T09:15:00Z")},
                       {QStringLiteral("is_read"), true},
                       {QStringLiteral("feedback"), QJsonValue()}};
  };
  server.setState(
      QJsonObject{{QStringLiteral("calls.records"), QJsonArray{historyCall(QStringLiteral("cdr-s1"), 0), outbound}},
                  // The outbound call has a screening too: the detail never asks for an outbound call's.
                  {QStringLiteral("assistant.sessions"),
                   QJsonArray{screening(QStringLiteral("scr 1"), QStringLiteral("cdr-s1")),
                              screening(QStringLiteral("scr-2"), QStringLiteral("cdr-o1")),
                              screening(QStringLiteral("scr-3"), QStringLiteral("cdr-1002"))}}});
  signIn();
  click("shell-tab-calls");
  // The two calls and the mailbox's three messages.
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 5; })) << rowCount();
  click("call-info-cdr-s1");
  ASSERT_TRUE(shown("screened-link-cdr-s1"));
  EXPECT_EQ(titleOf("screened-link-cdr-s1"), QStringLiteral("Screened by your assistant"));
  EXPECT_EQ(item("screened-link-cdr-s1")->property("subtitle").toString(),
            QStringLiteral("Delivery \u00b7 A parcel needs a signature."));
  screenshots(QStringLiteral("call-detail-screened"));

  click("call-info-cdr-o1");
  ASSERT_TRUE(shown("call-detail-cdr-o1"));
  EXPECT_FALSE(showsNow("screened-link-cdr-o1"));
  for (const QJsonValue& v : server.requests()) {
    const QJsonObject r = v.toObject();
    if (r.value(QStringLiteral("path")).toString() == u"/api/v1/me/assistant/sessions") {
      EXPECT_FALSE(r.value(QStringLiteral("query")).toString().contains(QStringLiteral("cdr-o1")));
    }
  }

  // By pointer: the screening's page, its id as one segment.
  click("call-info-cdr-s1");
  click("screened-link-cdr-s1");
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr%201"))) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return location() != u"/assistant/screened/scr%201"; }));

  // By keyboard: Return on the focused link.
  click("call-info-cdr-s1");
  QQuickItem* link = item("screened-link-cdr-s1");
  ASSERT_NE(link, nullptr);
  link->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("screened-link-cdr-s1"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr%201"))) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return location() != u"/assistant/screened/scr%201"; }));

  // A voice message's transcript comes with the screening of the message's call.
  click("calls-seg-voicemail");
  click("calls-vm-info-vm-1");
  click("calls-vm-detail-transcript-vm-1");
  ASSERT_TRUE(shown("screened-link-vm-1"));
  EXPECT_EQ(item("screened-link-vm-1")->property("subtitle").toString(),
            QStringLiteral("Delivery \u00b7 A parcel needs a signature."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-screened-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("screened-link-vm-1");
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr-3"))) << location().toStdString();
}
