// The call screen as a screen reader reads it over AT-SPI, in the demo world's directory: a
// colleague's number dialled on a line whose far end rings and never answers. The call screen
// names the colleague as the directory does, the call's state is read, and each call control is
// one button; a busy colleague's notice names them too. Screenshots: tarn-call-reader-<step>-<width>.png.
#include "app/call/phone/phone_controller.h"
#include "app/platform/state/view_model.h"
#include "tests/call/engine/engine_fixture.h"
#include "tests/call/lines/phone_on_line.h"
#include "tests/support/screen_reader_window_test.h"

using namespace std::chrono_literals;
using tarn::call::CallState;
using tarn::call::test::replyTo;
using tarn::sip::SipMessage;
using tarn::test::waitUntil;

namespace {

// The call controls shown (their "usable" property sets them apart from the other buttons).
void controlLabels(QQuickItem* i, QStringList& out) {
  if (!i->isVisible()) return;
  if (i->property("usable").isValid() && i->property("reason").isValid()) out << i->property("label").toString();
  for (QQuickItem* child : i->childItems()) controlLabels(child, out);
}

class CallScreenReader : public tarn::test::ScreenReaderWindowTest {
 protected:
  CallScreenReader() : ScreenReaderWindowTest({QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}) {}
  void SetUp() override {
    shotPrefix = QStringLiteral("call-reader");
    tarn::core::SipDevOverrides line;
    line.webSocketUrl = peer.url();
    testOverrides = [line] { return std::vector<tarn::platform::Override>{tarn::call::test::phoneOnLine(line)}; };
    // Registers, is busy on 602 and rings for every other call without ever answering.
    peer.handler = [this](const SipMessage& m) {
      if (!m.isRequest()) return;
      if (m.method() == u"REGISTER")
        peer.reply(replyTo(m, 200, QStringLiteral("OK"),
                           *m.header(u"contact") + QStringLiteral(";expires=") + *m.header(u"expires")));
      else if (m.method() == u"INVITE" && m.requestUri().startsWith(QStringLiteral("sip:602@")))
        peer.reply(replyTo(m, 486, QStringLiteral("Busy Here")));
      else if (m.method() == u"INVITE")
        peer.reply(replyTo(m, 180, QStringLiteral("Ringing")));
      else if (m.method() != u"ACK")
        peer.reply(replyTo(m, 200, QStringLiteral("OK")));
    };
  }
  tarn::call::PhoneController& phone() {
    return tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::call::phoneControllerProvider);
  }
  bool ringing() {
    const auto& calls = phone().state().calls;
    return calls.size() == 1 && calls.front().state == CallState::ringing;
  }
  tarn::sip::test::LoopbackSipPeer peer;
};

}  // namespace

TEST_F(CallScreenReader, TheRingingCallNamesTheColleagueReadsItsStateAndEachControlOnce) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s));
  tarn::test::runTask(phone().actions().dial(QStringLiteral("600")), 10s);
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(waitUntil([&] { return ringing(); }, 15s));
  // Known to the directory: its name, as the recents give it.
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("call-party")) == QStringLiteral("Echo Test"); }))
      << textOf(QStringLiteral("call-party")).toStdString();

  const tarn::test::Tree tree = check(QStringLiteral("ringing"));
  QStringList read;
  for (const QJsonValue& n : tree.nodes) read << n.toObject().value("name").toString();
  EXPECT_FALSE(read.filter(QRegularExpression(QStringLiteral("^Ringing"))).isEmpty()) << read.join(" | ").toStdString();
  EXPECT_TRUE(read.contains(QStringLiteral("Echo Test (Ext. 600)"))) << read.join(" | ").toStdString();
  QStringList labels;
  controlLabels(window->contentItem(), labels);
  ASSERT_GE(labels.size(), 3);
  const QStringList buttons = tree.names(QStringLiteral("push button"));
  for (const QString& label : labels)
    EXPECT_EQ(buttons.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(label))).size(), 1)
        << label.toStdString() << ": " << buttons.join(" | ").toStdString();

  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 15s));

  // A busy colleague is named in the notice too.
  tarn::test::runTask(phone().actions().dial(QStringLiteral("602")), 10s);
  EXPECT_TRUE(toastSays(QStringLiteral("Bea Busy is busy."), 20s));
}
