// The forwarding page in the whole app against the stand-in server, by pointer and keyboard: a
// status picked, a call target chosen per caller and condition with its number checked, saved
// and read back after the page is opened again; the office-hours link chosen and saved on its
// own page; the editor not offered for another saved account; the quick presets, the
// forward-to-number dialog, a save that meets a newer version, temporary forwarding, the mobile
// number, making a status current, and a user without statuses. Screenshots: tarn-recents-forwarding-*.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using tarn::test::waitUntil;

namespace {

class ForwardingWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("recents-forwarding"); }
  void openPage() {
    ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding")));
    ASSERT_TRUE(at(QStringLiteral("/settings/forwarding")));
    ASSERT_TRUE(shown(QStringLiteral("fwd-status-st-available")));
    // The explanation above the editor has its height once its answer is in.
    ASSERT_TRUE(shown(QStringLiteral("fwd-preview-line-0-0")));
    ASSERT_TRUE(settle());
  }
  void leavePage() {
    ASSERT_TRUE(shell->router().pop());
    ASSERT_TRUE(gone(QStringLiteral("forwarding-page")));
  }
  // From the forwarding page's app bar, by pointer.
  void openOfficePage() {
    ASSERT_NO_FATAL_FAILURE(openPage());
    click(QStringLiteral("fwd-open-schedule"));
    ASSERT_TRUE(at(QStringLiteral("/settings/forwarding/office-hours")));
    ASSERT_TRUE(shown(QStringLiteral("sched-save")));
    ASSERT_TRUE(settle());
  }
  QString officeMessage() {
    return showsNow(QStringLiteral("sched-message"))
               ? item(QStringLiteral("sched-message"))->property("message").toString()
               : QString();
  }
  bool selected(const QString& name) {
    QQuickItem* i = item(name);
    return i && i->property("selected").toBool();
  }
  // The error line of the text field whose input is `input`.
  QString errorOf(const QString& input) {
    for (QQuickItem* p = item(input); p; p = p->parentItem())
      if (p->property("error").isValid()) return p->property("error").toString();
    return QStringLiteral("<no field>");
  }
  // Scrolls the page so that the item is in the window (the pointer only reaches what is shown).
  void scrollTo(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    for (QQuickItem* p = target->parentItem(); p; p = p->parentItem())
      if (p->property("contentY").isValid() && p->property("contentHeight").isValid()) {
        const qreal y = target->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        p->setProperty("contentY", std::max<qreal>(0, y - 100));
        EXPECT_TRUE(settle());
        return;
      }
  }
  void clearField(int characters) {
    for (int i = 0; i < characters; ++i) QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_TRUE(settle());
  }
};

}  // namespace

namespace {

// The last request of a method whose path ends with `tail`, {} when none.
QJsonObject lastRequest(tarn::test::DevServerProcess& server, const QString& method, const QString& tail) {
  QJsonObject found;
  for (const QJsonValue& v : server.requests()) {
    const QJsonObject o = v.toObject();
    if (o.value("method").toString() == method && o.value("path").toString().endsWith(tail)) found = o;
  }
  return found;
}

QJsonObject bodyOf(const QJsonObject& request) {
  return QJsonDocument::fromJson(request.value("body_text").toString().toUtf8()).object();
}

}  // namespace

TEST_F(ForwardingWindow, AStatusFormIsEditedCheckedSavedAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  // The status in force is the one edited; the stand-in's statuses send voicemail on no answer.
  EXPECT_TRUE(selected(QStringLiteral("fwd-status-st-available")));
  EXPECT_TRUE(selected(QStringLiteral("fwd-kind-internal.no_answer-voicemail")));
  EXPECT_TRUE(selected(QStringLiteral("fwd-kind-external.busy-none")));
  EXPECT_FALSE(item(QStringLiteral("fwd-save"))->isEnabled());
  screenshots(QStringLiteral("page"));

  click(QStringLiteral("fwd-status-st-away"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-status-st-away")); }));
  scrollTo(QStringLiteral("fwd-kind-external.busy-extension"));
  click(QStringLiteral("fwd-kind-external.busy-extension"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-number-external.busy")));
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("fwd-number-external.busy"), QStringLiteral("20a")));
  EXPECT_TRUE(item(QStringLiteral("fwd-save"))->isEnabled());
  EXPECT_TRUE(shown(QStringLiteral("fwd-preview-unsaved")));
  // A number that is not an extension stops the save and says why.
  scrollTo(QStringLiteral("fwd-save"));
  click(QStringLiteral("fwd-save"));
  ASSERT_TRUE(waitUntil([&] { return !errorOf(QStringLiteral("fwd-number-external.busy")).isEmpty(); }));
  EXPECT_EQ(errorOf(QStringLiteral("fwd-number-external.busy")),
            QStringLiteral("Enter an extension of up to 16 digits."));
  scrollTo(QStringLiteral("fwd-number-external.busy"));
  screenshots(QStringLiteral("number-error"));

  scrollTo(QStringLiteral("fwd-number-external.busy"));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("fwd-number-external.busy")));
  QTest::keyClick(window, Qt::Key_End);
  clearField(3);
  typeKeys(QStringLiteral("201"));
  ASSERT_TRUE(waitUntil([&] { return errorOf(QStringLiteral("fwd-number-external.busy")).isEmpty(); }));
  scrollTo(QStringLiteral("fwd-save"));
  click(QStringLiteral("fwd-save"));
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("fwd-save"))->isEnabled(); }));

  // Opened again, the page reads the saved rule from the server; other rules kept.
  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(QStringLiteral("fwd-status-st-away"));
  scrollTo(QStringLiteral("fwd-kind-external.busy-extension"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-kind-external.busy-extension")); }));
  EXPECT_TRUE(selected(QStringLiteral("fwd-kind-internal.no_answer-voicemail")));
  EXPECT_EQ(item(QStringLiteral("fwd-number-external.busy"))->property("text").toString(), QStringLiteral("201"));
  // The status left alone has no such rule.
  scrollTo(QStringLiteral("fwd-status-st-available"));
  click(QStringLiteral("fwd-status-st-available"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-kind-external.busy-none")); }));
}

TEST_F(ForwardingWindow, TheOfficeHoursLinkIsChosenAndSavedOnItsOwnPage) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_NO_FATAL_FAILURE(openOfficePage());
  // No link yet: said so, the automatic schedule and "keep" everywhere.
  ASSERT_TRUE(shown(QStringLiteral("sched-none")));
  EXPECT_TRUE(gone(QStringLiteral("sched-remove")));
  EXPECT_TRUE(selected(QStringLiteral("sched-office-none")));
  EXPECT_TRUE(selected(QStringLiteral("sched-holiday-none")));
  EXPECT_EQ(item(QStringLiteral("sched-holiday-none"))->property("label").toString(), QStringLiteral("Keep my status"));
  // A save without any status chosen is refused here, the switch on or off.
  server.clearRequests();
  click(QStringLiteral("sched-enabled"));
  scrollTo(QStringLiteral("sched-save"));
  click(QStringLiteral("sched-save"));
  ASSERT_TRUE(waitUntil([&] { return officeMessage() == u"Choose a status for at least one office state."; }));
  EXPECT_TRUE(lastRequest(server, "PUT", "/me/status/schedule").isEmpty());
  scrollTo(QStringLiteral("sched-enabled"));
  click(QStringLiteral("sched-enabled"));

  click(QStringLiteral("sched-office-sch-main"));
  scrollTo(QStringLiteral("sched-closed-st-away"));
  click(QStringLiteral("sched-closed-st-away"));
  scrollTo(QStringLiteral("sched-holiday-st-dnd"));
  click(QStringLiteral("sched-holiday-st-dnd"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("sched-holiday-st-dnd")); }));
  screenshots(QStringLiteral("office-hours"));
  scrollTo(QStringLiteral("sched-save"));
  click(QStringLiteral("sched-save"));
  ASSERT_TRUE(waitUntil([&] { return officeMessage() == u"Saved"; }));
  // The first link is sent against version 0; the page then offers its removal.
  EXPECT_EQ(lastRequest(server, "PUT", "/me/status/schedule").value("headers").toObject().value("if-match"),
            QStringLiteral("\"v0\""));
  ASSERT_TRUE(shown(QStringLiteral("sched-remove")));
  EXPECT_TRUE(gone(QStringLiteral("sched-none")));

  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(gone(QStringLiteral("office-hours-page")));
  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_NO_FATAL_FAILURE(openOfficePage());
  scrollTo(QStringLiteral("sched-holiday-st-dnd"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("sched-holiday-st-dnd")); }));
  EXPECT_TRUE(selected(QStringLiteral("sched-office-sch-main")));
  EXPECT_TRUE(selected(QStringLiteral("sched-closed-st-away")));
  EXPECT_TRUE(selected(QStringLiteral("sched-open-none")));
  // A failed read on the page says so and retries.
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), true}});
  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding/office-hours")));
  ASSERT_TRUE(shown(QStringLiteral("sched-load-failed")));
  EXPECT_TRUE(gone(QStringLiteral("sched-save")));
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), false}});
  click(QStringLiteral("panel-retry"));
  ASSERT_TRUE(shown(QStringLiteral("sched-save")));
  ASSERT_TRUE(shell->router().pop());

  // The forwarding page reads only the statuses: a failing link leaves it whole.
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), true}});
  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_TRUE(gone(QStringLiteral("fwd-load-failed")));
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), false}});

  // For an id that names no saved account nothing is read or offered.
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding?account=other")));
  ASSERT_TRUE(at(QStringLiteral("/settings/forwarding?account=other"))) << location().toStdString();
  // Whether the page reads is settled as it is made: a read it started would show its spinner,
  // and its panel would be made, at once.
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the page of an unknown account"), [&] {
    QList<QQuickItem*> pages;
    tarn::test::allVisible(window->contentItem(), QStringLiteral("forwarding-page"), pages);
    QObject* scope = pages.isEmpty() ? nullptr : pages.last()->findChild<QObject*>(QStringLiteral("fwd-scope"));
    return scope && scope->property("unknownAccount").toBool();
  }));
  EXPECT_TRUE(gone(QStringLiteral("fwd-loading")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-statuses")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-preview")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-load-failed")));
}

TEST_F(ForwardingWindow, PresetsTemporaryForwardingTheMobileNumberAndMakingCurrent) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  const auto message = [&] {
    if (!showsNow(QStringLiteral("fwd-message"))) return QString();
    QQuickItem* notice = item(QStringLiteral("fwd-message"));
    return notice ? notice->property("message").toString() : QString();
  };
  const auto presetOn = [&](const char* key) {
    QQuickItem* row = item(QStringLiteral("fwd-preset-") + QLatin1String(key));
    return row && row->property("trailing").value<QObject*>() != nullptr;
  };

  // The mobile preset saves at once, with the version the status was read at.
  server.clearRequests();
  click(QStringLiteral("fwd-preset-mobile"));
  ASSERT_TRUE(waitUntil([&] { return message() == u"Saved"; }));
  ASSERT_TRUE(waitUntil([&] { return presetOn("mobile"); }));
  const QJsonObject put = lastRequest(server, "PUT", "/me/statuses/st-available");
  EXPECT_EQ(put.value("headers").toObject().value("if-match").toString(), QStringLiteral("\"v1\""));
  EXPECT_TRUE(bodyOf(put).value("also_ring_mobile").toBool());
  // The preview on the page asks again once the save is in.
  ASSERT_TRUE(waitUntil([&] { return !lastRequest(server, "GET", "/me/forwarding/preview").isEmpty(); }));

  // The forward preset asks for the number; the dialog's save waits for a whole number.
  click(QStringLiteral("fwd-preset-forward"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-preset-dialog")));
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("fwd-preset-number"), QStringLiteral("12")));
  EXPECT_FALSE(item(QStringLiteral("fwd-preset-number-ok"))->isEnabled());
  EXPECT_EQ(errorOf(QStringLiteral("fwd-preset-number")),
            QStringLiteral("Enter a number of 3 to 20 digits, + first if needed."));
  screenshots(QStringLiteral("forward-dialog"));
  typeKeys(QStringLiteral(" 345-67"));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("fwd-preset-number-ok"))->isEnabled(); }));
  QTest::keyClick(window, Qt::Key_Return);  // by keyboard
  ASSERT_TRUE(waitUntil([&] { return presetOn("forward"); }));
  ASSERT_TRUE(gone(QStringLiteral("fwd-preset-dialog")));
  const QJsonArray rules = bodyOf(lastRequest(server, "PUT", "/me/statuses/st-available")).value("rules").toArray();
  int forwarded = 0;
  for (const QJsonValue& r : rules)
    if (r.toObject().value("when").toString() == u"always") {
      EXPECT_EQ(r.toObject().value("target").toObject().value("number").toString(), QStringLiteral("1234567"));
      ++forwarded;
    }
  EXPECT_EQ(forwarded, 2);
  EXPECT_EQ(item(QStringLiteral("fwd-preset-forward"))->property("subtitle").toString(), QStringLiteral("1234567"));
  screenshots(QStringLiteral("presets"));

  // Changed elsewhere meanwhile: the save says so and the typed name stays.
  const QByteArray token = server.signIn();
  int version = 0;
  for (const QJsonValue& s : QJsonDocument::fromJson(server.plain("GET", "/api/v1/me/status", {}, token).body)
                                 .object()
                                 .value("statuses")
                                 .toArray())
    if (s.toObject().value("id").toString() == u"st-available") version = s.toObject().value("version").toInt();
  ASSERT_EQ(server
                .plain("PUT", "/api/v1/me/statuses/st-available", R"({"name":"Elsewhere"})", token,
                       {{"If-Match", "\"v" + QByteArray::number(version) + '"'}})
                .status,
            200);
  scrollTo(QStringLiteral("fwd-name"));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("fwd-name")));
  QTest::keyClick(window, Qt::Key_End);
  typeKeys(QStringLiteral(" here"));
  scrollTo(QStringLiteral("fwd-save"));
  click(QStringLiteral("fwd-save"));
  ASSERT_TRUE(waitUntil([&] { return message().startsWith(u"This was changed elsewhere"); }));
  EXPECT_EQ(item(QStringLiteral("fwd-name"))->property("text").toString(), QStringLiteral("Available here"));
  EXPECT_EQ(lastRequest(server, "PUT", "/me/statuses/st-available").value("headers").toObject().value("if-match"),
            QStringLiteral("\"v%1\"").arg(version));

  // Temporary forwarding for a day, and its end.
  scrollTo(QStringLiteral("fwd-temp-start"));
  click(QStringLiteral("fwd-temp-status-st-dnd"));
  click(QStringLiteral("fwd-temp-duration-1440"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-temp-duration-1440")); }));
  click(QStringLiteral("fwd-temp-start"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-temp-active")));
  EXPECT_EQ(bodyOf(lastRequest(server, "PATCH", "/me/status")),
            (QJsonObject{{"temporary", QJsonObject{{"duration_secs", 86400}, {"status_id", "st-dnd"}}}}));
  EXPECT_TRUE(
      item(QStringLiteral("fwd-temp-active"))->property("text").toString().startsWith(u"Do not disturb until "));
  scrollTo(QStringLiteral("fwd-temp-end"));
  screenshots(QStringLiteral("temporary"));
  click(QStringLiteral("fwd-temp-end"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-temp-start")));
  EXPECT_EQ(bodyOf(lastRequest(server, "PATCH", "/me/status")), (QJsonObject{{"temporary", QJsonValue::Null}}));

  // A mobile number that is no number is refused under its field; an empty one removes it.
  scrollTo(QStringLiteral("fwd-mobile-save"));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("fwd-mobile-number")));
  QTest::keyClick(window, Qt::Key_End);
  clearField(12);
  typeKeys(QStringLiteral("12"));
  server.clearRequests();
  click(QStringLiteral("fwd-mobile-save"));
  ASSERT_TRUE(waitUntil([&] { return !errorOf(QStringLiteral("fwd-mobile-number")).isEmpty(); }));
  EXPECT_TRUE(lastRequest(server, "PATCH", "/me/status").isEmpty());
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("fwd-mobile-number")));
  QTest::keyClick(window, Qt::Key_End);
  clearField(2);
  click(QStringLiteral("fwd-mobile-save"));
  ASSERT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("fwd-mobile"))->property("text").toString().endsWith(u"none on file"); }));
  EXPECT_EQ(bodyOf(lastRequest(server, "PATCH", "/me/status")), (QJsonObject{{"mobile_number", QJsonValue::Null}}));
  // Without a number on file, turning the mobile preset on asks for one first (it is off now:
  // the reload after the conflict read the status as saved elsewhere).
  scrollTo(QStringLiteral("fwd-preset-mobile"));
  if (presetOn("mobile")) {
    click(QStringLiteral("fwd-preset-mobile"));
    ASSERT_TRUE(waitUntil([&] { return !presetOn("mobile") && message() == u"Saved"; }));
  }
  click(QStringLiteral("fwd-preset-mobile"));
  ASSERT_TRUE(waitUntil([&] { return message() == u"Add your mobile number first."; }));

  // Another status made the current one.
  click(QStringLiteral("fwd-status-st-away"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-make-current")));
  click(QStringLiteral("fwd-make-current"));
  ASSERT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("fwd-status-st-away"))->property("label").toString() == u"Away (current)"; }));
  EXPECT_TRUE(gone(QStringLiteral("fwd-make-current")));
  EXPECT_EQ(bodyOf(lastRequest(server, "PATCH", "/me/status")), (QJsonObject{{"status_id", "st-away"}}));

  // The greeting is part of the profile.
  scrollTo(QStringLiteral("fwd-greeting-away"));
  click(QStringLiteral("fwd-greeting-away"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-greeting-away")); }));
  scrollTo(QStringLiteral("fwd-save"));
  click(QStringLiteral("fwd-save"));
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("fwd-save"))->isEnabled(); }));
  EXPECT_EQ(bodyOf(lastRequest(server, "PUT", "/me/statuses/st-away")).value("voicemail_greeting").toString(),
            QStringLiteral("away"));
}

TEST_F(ForwardingWindow, AUserWithoutStatusesSeesTheEmptyState) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  server.setState(QJsonObject{{QStringLiteral("status.no_statuses"), true}});
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding")));
  ASSERT_TRUE(shown(QStringLiteral("fwd-empty")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-form")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-load-failed")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-presets")));
  screenshots(QStringLiteral("empty"));
}

TEST_F(ForwardingWindow, AFailedSaveKeepsTheFormAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  scrollTo(QStringLiteral("fwd-name"));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("fwd-name")));
  QTest::keyClick(window, Qt::Key_End);
  typeKeys(QStringLiteral(" (desk)"));
  struct Case {
    const char* mode;
    int status;
    const char* shown;
  } cases[] = {
      {"fail", 503, "This could not be loaded."},
      {"fail", 403, "You are not allowed to change this."},
      {"fail", 422, "The server refused this choice."},
      // Qt sends a request again once when its connection closes before any answer.
      {"drop", 0, "This could not be loaded."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.status));
    QJsonObject fault{
        {"method", "PUT"}, {"path", "/api/v1/me/statuses/st-available"}, {"mode", c.mode}, {"count", c.status ? 1 : 2}};
    if (c.status) fault.insert("status", c.status);
    server.addFault(fault);
    scrollTo(QStringLiteral("fwd-save"));
    click(QStringLiteral("fwd-save"));
    QString shown;
    EXPECT_TRUE(waitUntil([&] {
      shown = showsNow(QStringLiteral("fwd-message"))
                  ? item(QStringLiteral("fwd-message"))->property("message").toString()
                  : QString();
      return shown == QString::fromUtf8(c.shown);
    })) << shown.toStdString();
    EXPECT_EQ(item(QStringLiteral("fwd-name"))->property("text").toString(), QStringLiteral("Available (desk)"));
    EXPECT_TRUE(item(QStringLiteral("fwd-save"))->isEnabled());
  }
  screenshots(QStringLiteral("save-failed"));
  // Once the server answers again, the same edits go through.
  click(QStringLiteral("fwd-save"));
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("fwd-save"))->isEnabled(); }));
  EXPECT_EQ(bodyOf(lastRequest(server, "PUT", "/me/statuses/st-available")).value("name").toString(),
            QStringLiteral("Available (desk)"));
}
