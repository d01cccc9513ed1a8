// The copilot in the whole app against the stand-in server: the launcher only while the server
// offers the copilot, the chat by keyboard and pointer (the empty state, answers as plain text,
// the 4000-character input, the last 12 turns sent, the AI switched off, one question at a time)
// and the proposals card opening the server's copilot page in the system browser (or saying that
// it could not).
// Screenshots: tarn-copilot-*.png.
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/ai/copilot/copilot_turns.h"
#include "app/ai/public/copilot_controller.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlListReference>

#include <utility>

using tarn::test::waitUntil;

namespace {

class OpenedLinks : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
  Q_INVOKABLE void open(const QUrl& url) { links.append(url); }
};

class CopilotWindow : public tarn::test::SignInWindowTest {
 protected:
  CopilotWindow() { catchBrowserLinks(); }
  explicit CopilotWindow(const QStringList& extraFixtureDirs) : SignInWindowTest(extraFixtureDirs) {
    catchBrowserLinks();
  }
  void catchBrowserLinks() {
    shotPrefix = QStringLiteral("copilot");
    for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, &browser, "open");
  }
  ~CopilotWindow() override {
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  void recheck() { tarn::platform::ViewModel::defaultContainer()->invalidate(tarn::ai::copilotAvailabilityProvider); }
  QJsonArray asks() { return server.state().value("copilot.asks").toArray(); }
  // Types the question into the field and sends it with Enter.
  void ask(const QString& text) {
    ASSERT_NO_FATAL_FAILURE(clickAndType("copilot-chat-input", text));
    key(Qt::Key_Return);
  }
  // A question asked in an empty chat while an earlier one's answer is held: the stand-in holds
  // this one as long, so its answer comes after that one; then the chat shows its two turns only.
  void expectOnlyItsOwnTurns(qsizetype asksThen) {
    ASSERT_NO_FATAL_FAILURE(ask("fresh"));
    ASSERT_TRUE(waitUntil([&] { return asks().size() == asksThen; }));
    ASSERT_TRUE(shown("copilot-chat-typing"));
    ASSERT_TRUE(gone("copilot-chat-typing"));
    EXPECT_TRUE(showsNow("copilot-chat-turn-1"));
    EXPECT_FALSE(showsNow("copilot-chat-turn-2"));
    EXPECT_FALSE(showsNow("copilot-chat-error"));
  }
  OpenedLinks browser;
};

// Two accounts on one server: demo and Kim.
class CopilotTwoAccounts : public CopilotWindow {
 protected:
  CopilotTwoAccounts() : CopilotWindow({QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures")}) {}
};

}  // namespace

// What the proposals card under an answer shows: every change set gets one, even without steps
// (count 0, no summary line); an answer without a change set gets none.
TEST(CopilotProposalCard, EveryChangeSetGetsOneWithItsCountAndFirstSummary) {
  using namespace tarn::ai;
  const auto step = [](const char* summary) {
    ChangeSetStepView s;
    s.summary = QString::fromUtf8(summary);
    return s;
  };
  struct Case {
    const char* name;
    std::optional<ChangeSetView> changeSet;
    QString id;
    int count;
    QString summary;
  } cases[] = {
      {"no change set: no card", std::nullopt, "", 0, ""},
      {"no steps", ChangeSetView{"cs-0", "proposed", {}, false}, "cs-0", 0, ""},
      {"two steps: the first one's summary", ChangeSetView{"cs-2", "proposed", {step("Add"), step("Route")}, true},
       "cs-2", 2, "Add"},
  };
  for (const Case& c : cases) {
    CopilotTurnsModel turns;
    turns.append(
        CopilotTurn{false, QStringLiteral("an answer"), CopilotAnswer{QStringLiteral("an answer"), {}, c.changeSet}});
    const QModelIndex row = turns.index(0);
    EXPECT_EQ(turns.data(row, CopilotTurnsModel::ProposalIdRole).toString(), c.id) << c.name;
    EXPECT_EQ(turns.data(row, CopilotTurnsModel::ProposalCountRole).toInt(), c.count) << c.name;
    EXPECT_EQ(turns.data(row, CopilotTurnsModel::ProposalSummaryRole).toString(), c.summary) << c.name;
  }
}

TEST_F(CopilotWindow, TheLauncherShowsOnlyWhileTheCopilotIsOffered) {
  server.setState({{"copilot.available", false}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(shown("copilot-launcher-hidden"));
  EXPECT_FALSE(showsNow("copilot-launcher-button"));
  server.setState({{"copilot.available", true}});
  recheck();
  ASSERT_TRUE(shown("copilot-launcher-button"));
  ASSERT_NO_FATAL_FAILURE(screenshots("launcher"));
  // By keyboard: Tab reaches it and Space opens the chat.
  ASSERT_TRUE(tabTo("copilot-launcher-button", 40));
  key(Qt::Key_Space);
  ASSERT_TRUE(at("/copilot"));
  ASSERT_TRUE(shown("copilot-chat-empty"));
  ASSERT_TRUE(focused("copilot-chat-input"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/home"));
  server.setState({{"copilot.absent", true}});
  recheck();
  ASSERT_TRUE(shown("copilot-launcher-hidden"));
}

TEST_F(CopilotWindow, TheChatAsksShowsProposalsAndOpensTheConsole) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("copilot-launcher-button");
  ASSERT_TRUE(at("/copilot"));
  ASSERT_TRUE(shown("copilot-chat-empty"));
  ASSERT_NO_FATAL_FAILURE(screenshots("empty"));

  // White space only sends nothing.
  ASSERT_NO_FATAL_FAILURE(ask("   "));
  EXPECT_TRUE(asks().isEmpty());

  // Markup in a question comes back as plain text.
  ASSERT_NO_FATAL_FAILURE(ask("<b>how many queues?</b>"));
  ASSERT_TRUE(shown("copilot-chat-turn-1"));
  EXPECT_EQ(item("copilot-chat-turn-0")->property("objectName").toString(), "copilot-chat-turn-0");
  EXPECT_FALSE(showsNow("copilot-chat-empty"));

  // By pointer: a question that proposes changes gets the card.
  ASSERT_NO_FATAL_FAILURE(clickAndType("copilot-chat-input", "add a support queue"));
  click("copilot-chat-send");
  ASSERT_TRUE(shown("copilot-proposal-cs-1"));
  EXPECT_EQ(textOf("copilot-proposal-summary"), "Add the queue \"Support\" with extension 610");
  ASSERT_NO_FATAL_FAILURE(screenshots("proposal"));
  click("copilot-open-console");
  ASSERT_TRUE(waitUntil([&] { return !browser.links.isEmpty(); }));
  EXPECT_EQ(browser.links.last(), QUrl(server.baseUrl() + "/admin/copilot"));
  // No application takes the link (the handler has no such slot): the card says so.
  for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, &browser, "refuse");
  click("copilot-open-console");
  EXPECT_TRUE(toastSays(QStringLiteral("The web console could not be opened.")));
  ASSERT_NO_FATAL_FAILURE(screenshots("console-not-opened"));
  for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, &browser, "open");

  // The field holds at most 4000 characters.
  QQuickItem* input = item("copilot-chat-input");
  ASSERT_NE(input, nullptr);
  input->setProperty("text", QString(4001, u'x'));
  EXPECT_EQ(input->property("text").toString().size(), 4000);
  input->setProperty("text", QString());

  // Fourteen turns on screen; the next question carries the last twelve.
  for (int i = 0; i < 5; ++i) {
    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("question %1").arg(i)));
    ASSERT_TRUE(waitUntil([&] { return asks().size() == 3 + i; }));
    ASSERT_TRUE(gone("copilot-chat-typing"));
  }
  ASSERT_NO_FATAL_FAILURE(ask("the last one"));
  ASSERT_TRUE(waitUntil([&] { return asks().size() == 8; }));
  const QJsonArray history = asks().last().toObject().value("history").toArray();
  ASSERT_EQ(history.size(), 12);
  EXPECT_TRUE(history.last().toObject().value("text").toString().startsWith("You asked: question 4"));
  EXPECT_EQ(history.first().toObject(), (QJsonObject{{"role", "admin"}, {"text", "add a support queue"}}));

  // The AI switched off: the question stays, no answer, the reason in the error line.
  server.setState({{"copilot.ai_off", true}});
  ASSERT_NO_FATAL_FAILURE(ask("and now?"));
  ASSERT_TRUE(shown("copilot-chat-error"));
  EXPECT_EQ(textOf("copilot-chat-error"), "The copilot's AI is switched off on the server.");
  ASSERT_NO_FATAL_FAILURE(screenshots("ai-off"));
  // Any other failure has the general text; a new question clears the line first.
  server.setState({{"copilot.ai_off", false}, {"copilot.available", false}});
  ASSERT_NO_FATAL_FAILURE(ask("once more"));
  ASSERT_TRUE(waitUntil([&] { return textOf("copilot-chat-error") == "The copilot could not answer. Try again."; }));
}

TEST_F(CopilotWindow, OneQuestionAtATimeAndNothingAfterTheChatCloses) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  click("copilot-launcher-button");
  ASSERT_TRUE(at("/copilot"));
  server.setState({{"copilot.hold_ms", 1500}});
  ASSERT_NO_FATAL_FAILURE(ask("slow one"));
  ASSERT_TRUE(shown("copilot-chat-typing"));
  EXPECT_FALSE(item("copilot-chat-send")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(ask("while busy"));
  ASSERT_NO_FATAL_FAILURE(screenshots("typing"));
  ASSERT_TRUE(shown("copilot-chat-turn-1"));
  EXPECT_EQ(asks().size(), 1);
  // Closed while the next answer is on its way: nothing is left behind, a new chat is empty.
  ASSERT_NO_FATAL_FAILURE(ask("closing"));
  ASSERT_TRUE(shown("copilot-chat-typing"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(waitUntil([&] { return asks().size() == 2; }));
  click("copilot-launcher-button");
  ASSERT_TRUE(at("/copilot"));
  ASSERT_TRUE(shown("copilot-chat-empty"));
  // The late answer lands on no page: the new chat holds only its own question and answer.
  ASSERT_NO_FATAL_FAILURE(expectOnlyItsOwnTurns(3));
}

// The chat has a transition of its own: it rises from 6 % of its height in 200 ms over the
// page below and sinks back in 260 ms when closed (by keyboard and by its back button); the
// page it uncovers is left as it was, and other pages keep the shell's grow.
TEST_F(CopilotWindow, TheChatRisesIntoPlaceAndSinksBackWhenClosed) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  QQuickItem* transition = item("page-grow-transition");
  ASSERT_NE(transition, nullptr);
  QQuickItem* home = item("home-screen");
  ASSERT_NE(home, nullptr);
  const auto closedBy = [&](const std::function<void()>& close) {
    click("copilot-launcher-button");
    ASSERT_TRUE(at("/copilot"));
    EXPECT_EQ(transition->property("kind").toString(), "rise");
    EXPECT_EQ(transition->property("duration").toInt(), 200);
    ASSERT_TRUE(waitUntil([&] { return !transition->property("running").toBool(); }));
    // Once in place the page below is hidden again and the chat carries no transform.
    EXPECT_FALSE(home->isVisible());
    QQuickItem* chat = item("copilot-chat");
    ASSERT_NE(chat, nullptr);
    EXPECT_DOUBLE_EQ(chat->opacity(), 1.0);
    EXPECT_EQ(chat->property("transform").value<QQmlListReference>().count(), 0);
    close();
    EXPECT_EQ(transition->property("kind").toString(), "close");
    EXPECT_EQ(transition->property("duration").toInt(), 260);
    ASSERT_TRUE(at("/home"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(home->isVisible());
    EXPECT_DOUBLE_EQ(home->opacity(), 1.0);
    EXPECT_EQ(home->property("transform").value<QQmlListReference>().count(), 0);
  };
  ASSERT_NO_FATAL_FAILURE(closedBy([&] { key(Qt::Key_Escape); }));
  ASSERT_NO_FATAL_FAILURE(closedBy([&] { click("page-back"); }));
  // Another route still grows.
  ASSERT_TRUE(shell->navigation()->push("/about"));
  ASSERT_TRUE(at("/about"));
  EXPECT_EQ(transition->property("kind").toString(), "grow");
}

// Whatever takes the chat away, it sinks back the same way: a pop from elsewhere and a redirect
// that replaces the whole stack (its new home screen grows in as any new page does). The router
// is on the next page at once (the view's current one, in front of the keyboard), while the chat
// sinks above it, out of reach. Under reduced motion, and at a sign-out, it goes at once: the
// sign-in page never has the user's conversation over it.
TEST_F(CopilotWindow, TheChatSinksBackWhateverTakesItAwayAndASignOutTakesItAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  QQuickItem* transition = item("page-grow-transition");
  QQuickItem* view = item("app-router-view");
  ASSERT_NE(transition, nullptr);
  ASSERT_NE(view, nullptr);
  struct MotionBack {
    ~MotionBack() { tarn::design::TarnThemeQml::instance().setReduceMotion(false); }
  } motionBack;
  const struct Way {
    const char* name;
    bool reduceMotion;
    std::function<void()> take;
    const char* next;
    bool sinks;
    const char* kind;  // the transition started last
  } ways[] = {
      {"a pop from elsewhere", false, [&] { shell->router().pop(); }, "/home", true, "close"},
      // "/" while signed in redirects to the home screen, a new one in place of the whole stack.
      {"a redirect", false, [&] { shell->navigation()->go("/"); }, "/home", true, "grow"},
      {"a pop under reduced motion", true, [&] { shell->router().pop(); }, "/home", false, ""},
      {"a sign-out", false, [&] { shell->accounts()->signOut(); }, "/login", false, ""},
  };
  const auto leaving = [&] { return transition->property("leaving").value<QQuickItem*>(); };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    tarn::design::TarnThemeQml::instance().setReduceMotion(w.reduceMotion);
    click("copilot-launcher-button");
    ASSERT_TRUE(at("/copilot"));
    ASSERT_TRUE(settle());
    const QPointer<QQuickItem> chat = item("copilot-chat");
    ASSERT_FALSE(chat.isNull());
    // The window as it is right after the router's change has reached the view (which follows
    // the router before this, connected later), before the event loop runs again.
    struct Moment {
      bool seen = false;
      QPointer<QQuickItem> leaving, current;
      QString kind;
      bool running = false, chatShown = false, chatEnabled = true, chatAbove = false;
    } at0;
    const QMetaObject::Connection watching =
        QObject::connect(&shell->router(), &tarn::platform::Router::stackChanged, [&] {
          if (std::exchange(at0.seen, true)) return;
          at0.leaving = leaving();
          at0.current = view->property("currentItem").value<QQuickItem*>();
          at0.kind = transition->property("kind").toString();
          at0.running = transition->property("running").toBool();
          at0.chatShown = showsNow("copilot-chat");
          if (!chat.isNull() && !at0.current.isNull()) {
            at0.chatEnabled = chat->isEnabled();
            at0.chatAbove = chat->z() > at0.current->z();
          }
        });
    w.take();
    ASSERT_TRUE(at(w.next));
    QObject::disconnect(watching);
    ASSERT_TRUE(at0.seen);
    if (!w.sinks) {
      // No sink, and nothing of the chat left in the window.
      EXPECT_EQ(at0.leaving, nullptr);
      EXPECT_FALSE(at0.chatShown);
      continue;
    }
    // The sink has just begun, the next page in place under it.
    EXPECT_EQ(at0.leaving, chat.data());
    EXPECT_EQ(at0.kind, w.kind);
    if (at0.kind == u"close") {
      EXPECT_EQ(transition->property("duration").toInt(), 260);
    }
    EXPECT_TRUE(at0.running);
    EXPECT_TRUE(at0.chatShown);
    ASSERT_FALSE(at0.current.isNull());
    EXPECT_EQ(at0.current->objectName(), "home-screen");
    // Above the next page, out of the pointer's and the keyboard's reach.
    EXPECT_FALSE(at0.chatEnabled);
    EXPECT_TRUE(at0.chatAbove);
    ASSERT_TRUE(settle());
    EXPECT_EQ(leaving(), nullptr);
    EXPECT_FALSE(showsNow("copilot-chat"));
    EXPECT_TRUE(at0.current->isVisible());
    EXPECT_DOUBLE_EQ(at0.current->opacity(), 1.0);
  }
}

// The conversation is the account's. With the chat open on one account, a switch to another
// takes the chat away at once (never drawn over the other account's pages), the other account's
// chat starts empty, and the answer still on its way to the first account lands nowhere.
TEST_F(CopilotTwoAccounts, AnAccountSwitchLeavesTheConversationWithItsAccount) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  const QString demo = shell->accountServices().activeAccountId().value_or(QString());
  ASSERT_TRUE(tarn::test::runTask(shell->auth().startAddAccount()));
  tarn::test::runTask(
      shell->auth().signInWithPassword(server.baseUrl(), QStringLiteral("kim@example.com"), QStringLiteral("kim")));
  ASSERT_TRUE(at("/home"));
  ASSERT_NE(shell->accountServices().activeAccountId().value_or(QString()), demo);
  // Kim's conversation, the last answer still on its way at the switch.
  click("copilot-launcher-button");
  ASSERT_TRUE(at("/copilot"));
  ASSERT_NO_FATAL_FAILURE(ask("kim asks"));
  ASSERT_TRUE(shown("copilot-chat-turn-1"));
  server.setState({{"copilot.hold_ms", 1500}});
  ASSERT_NO_FATAL_FAILURE(ask("kim asks again"));
  ASSERT_TRUE(shown("copilot-chat-typing"));
  bool chatAtTheChange = true;
  const QMetaObject::Connection watching =
      QObject::connect(&shell->router(), &tarn::platform::Router::stackChanged,
                       [&] { chatAtTheChange = chatAtTheChange && showsNow("copilot-chat"); });
  shell->accounts()->switchAccount(demo);
  ASSERT_TRUE(
      waitUntil([&] { return shell->accountServices().activeAccountId() == demo && shell->accounts()->signedIn(); },
                std::chrono::seconds(20)));
  ASSERT_TRUE(at("/home"));
  QObject::disconnect(watching);
  EXPECT_FALSE(chatAtTheChange);
  EXPECT_FALSE(showsNow("copilot-chat"));
  // Demo's chat is empty, and stays so past the arrival of Kim's answer.
  ASSERT_TRUE(shown("copilot-launcher-button"));
  click("copilot-launcher-button");
  ASSERT_TRUE(at("/copilot"));
  ASSERT_TRUE(shown("copilot-chat-empty"));
  ASSERT_TRUE(waitUntil([&] { return asks().size() == 2; }));
  ASSERT_NO_FATAL_FAILURE(screenshots("switched"));
  ASSERT_NO_FATAL_FAILURE(expectOnlyItsOwnTurns(3));
}

#include "copilot_window_test.moc"
