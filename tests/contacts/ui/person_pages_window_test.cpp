// The user's own page and a colleague's numbers dialled from their rows, then a colleague saved
// to the personal contacts and that contact's number blocked from its page, in the whole app
// against the stand-in server (its demo directory). Screenshots (TARN_SCREENSHOT_DIR, else
// the output folder): tarn-person-<step>-<light|dark>-<width>.png.
#include "app/call/phone/call_placer.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/contacts/vip_callers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/recents_providers.h"
#include "app/core/history/starred.h"
#include "app/core/http/api_client.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/recents/recording_placer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

class PersonPagesWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("person"); }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  void openPeople() {
    start();
    clickAndType(QStringLiteral("signin-email"), QStringLiteral("demo@example.com"));
    clickAndType(QStringLiteral("signin-password"), QStringLiteral("demo"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
    window->resize(1440, 900);
    click(QStringLiteral("shell-tab-people"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-ines") != nullptr; },
                          std::chrono::seconds(30)));
    // The page knows who is signed in before it is opened.
    ASSERT_TRUE(waitUntil([&] {
      const auto me = container().read(tarn::types::meProfileProvider);
      return me && me->userId == "u-demo";
    }));
  }
  void search(const QString& text) {
    QQuickItem* field = item(QStringLiteral("contacts-search"));
    ASSERT_NE(field, nullptr);
    field->setProperty("text", QString());
    click(QStringLiteral("contacts-search"));
    ASSERT_TRUE(focused(QStringLiteral("contacts-search")));
    typeKeys(text);
  }
  // A message of the user's own into a room, through the account's client.
  QCoro::Task<void> postMessage(QString roomId, QString text) {
    std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
    tarn::core::RestGroup group(api->httpClient(), api->baseUrl());
    tarn::platform::RequestOptions request =
        group.compose(QStringLiteral("POST"),
                      tarn::core::ApiPath(QStringLiteral("chat/rooms")).id(roomId).seg(QStringLiteral("messages")), {},
                      tarn::platform::RequestBody::json(QJsonObject{{"body", text}, {"client_id", "c-person-page-1"}}));
    QCoro::Task<tarn::platform::Response> sending = group.send(std::move(request));
    (void)co_await std::move(sending);
  }
  // The item scrolled into view in the page that scrolls it (a row below the window takes no
  // click, and a screenshot would not show it).
  void scrollTo(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr);
    QQuickItem* flick = target->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    ASSERT_NE(flick, nullptr);
    auto* content = flick->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    const qreal end = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
    const qreal want = std::clamp<qreal>(target->mapToItem(content, QPointF(0, 0)).y() - 24, 0, end);
    flick->setProperty("contentY", want);
    ASSERT_TRUE(waitUntil([&] { return qFuzzyCompare(flick->property("contentY").toReal() + 1, want + 1); }));
  }
  // Every look of the step, the page scrolled to the item in each (a new width builds it anew).
  void screenshotsAt(const QString& step, const QString& name) {
    const QSize before = window->size();
    for (const bool dark : {false, true}) {
      tarn::design::TarnThemeQml::instance().setDark(dark);
      for (const int width : {420, 1440}) {
        window->resize(width, 860);
        ASSERT_TRUE(settle());
        ASSERT_NO_FATAL_FAILURE(scrollTo(name));
        screenshot(QStringLiteral("%1-%2-%3").arg(step, dark ? "dark" : "light").arg(width));
      }
    }
    tarn::design::TarnThemeQml::instance().setDark(false);
    window->resize(before);
    ASSERT_TRUE(settle());
  }
  QString titleOf(const QString& name) {
    QQuickItem* i = visibleItem(window->contentItem(), name);
    return i ? i->property("title").toString() : QString();
  }
  // The POST bodies the server was sent for new call blocks.
  QList<QJsonObject> blockRequests() {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r.value("method").toString() == "POST" && r.value("path").toString() == "/api/v1/me/call-blocks")
        out.append(QJsonDocument::fromJson(r.value("body_text").toString().toUtf8()).object());
    }
    return out;
  }
};

}  // namespace

// The own page by pointer: "(me)" after the name, no call, message, star, voicemail, add or VIP,
// no call buttons on the numbers, only the copy. A colleague opened by keyboard has a call
// button on each number row, run by pointer and by keyboard.
TEST_F(PersonPagesWindow, TheOwnPageOnlyCopiesAndAColleaguesNumbersAreDialledFromTheirRows) {
  ASSERT_NO_FATAL_FAILURE(openPeople());
  auto placer = std::make_shared<tarn::test::RecordingPlacer>(tarn::test::RecordingPlacer::Video::marked);
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);

  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Demo")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-ines") == nullptr; }));
  click(QStringLiteral("team-row-u-demo"));
  ASSERT_TRUE(shown(QStringLiteral("person-page")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("person-name")) == "Demo User (me)"; }))
      << textOf(QStringLiteral("person-name")).toStdString();
  ASSERT_TRUE(shown(QStringLiteral("team-detail-copy")));
  EXPECT_TRUE(shown(QStringLiteral("person-extension")));
  for (const char* name :
       {"team-detail-call", "team-detail-message", "team-detail-video", "person-star", "team-detail-ptt",
        "team-detail-voicemail", "team-detail-add-contact", "contact-vip", "person-extension-call"})
    EXPECT_TRUE(gone(QString::fromLatin1(name))) << name;
  screenshots(QStringLiteral("me"));
  click(QStringLiteral("team-detail-copy"));
  ASSERT_TRUE(toastSays("Number copied"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("person-page")));

  // Keyboard: search, Down into the list, Enter opens the colleague.
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Moreau")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-demo") == nullptr; }));
  ASSERT_TRUE(shown(QStringLiteral("team-row-u-ines")));
  key(Qt::Key_Down);
  QQuickItem* list = item(QStringLiteral("people-list"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); })) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("person-name")).startsWith("In"); }));
  EXPECT_FALSE(textOf(QStringLiteral("person-name")).contains("(me)"));
  ASSERT_TRUE(shown(QStringLiteral("person-extension-call")));
  ASSERT_TRUE(shown(QStringLiteral("person-mobile-call")));
  ASSERT_TRUE(shown(QStringLiteral("team-detail-add-contact")));
  screenshots(QStringLiteral("numbers"));

  click(QStringLiteral("person-mobile-call"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 1; }));
  item(QStringLiteral("person-extension-call"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("person-extension-call")));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 2; }));
  EXPECT_EQ(placer->dialled, (QStringList{"+33612345678", "204"}));
}

// A colleague's page offers push-to-talk once the channels are there: by keyboard, its row
// starts the private channel with that colleague and opens the channel's page.
TEST_F(PersonPagesWindow, TheTalkToRowOpensThePrivateChannelWithTheColleagueByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(openPeople());
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Moreau")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-demo") == nullptr; }));
  click(QStringLiteral("team-row-u-ines"));
  ASSERT_TRUE(shown(QStringLiteral("person-page")));
  ASSERT_TRUE(shown(QStringLiteral("team-detail-ptt")));
  EXPECT_EQ(item(QStringLiteral("team-detail-ptt"))->property("title").toString(),
            QStringLiteral("Talk to ") + textOf(QStringLiteral("person-name")));
  ASSERT_TRUE(tabTo(QStringLiteral("team-detail-ptt"), 40)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return location().startsWith("/ptt/"); })) << location().toStdString();
  QStringList members;
  for (const QJsonValue& r : server.requests())
    if (r["method"].toString() == u"POST" && r["path"].toString() == u"/api/v1/me/ptt/direct-channels")
      for (const QJsonValue& id : QJsonDocument::fromJson(r["body_text"].toString().toUtf8())["member_ids"].toArray())
        members.append(id.toString());
  EXPECT_EQ(members, QStringList{"u-ines"});
}

// A colleague added to the contacts from their page: the form is saved and says so. The saved
// contact's page blocks its number from the more menu, by pointer (stored with the contact as
// the source) and by keyboard (the sheet opens and is left without sending).
TEST_F(PersonPagesWindow, AColleagueSavedToTheContactsIsBlockedFromTheContactsPage) {
  ASSERT_NO_FATAL_FAILURE(openPeople());
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Berg")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-ines") == nullptr; }));
  click(QStringLiteral("team-row-u-anna"));
  ASSERT_TRUE(shown(QStringLiteral("team-detail-add-contact")));
  click(QStringLiteral("team-detail-add-contact"));
  ASSERT_TRUE(shown(QStringLiteral("contact-editor")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-phone-input")) == "+4917012345"; }));
  // A new contact has nothing to block yet.
  EXPECT_TRUE(gone(QStringLiteral("contact-more")));
  click(QStringLiteral("contact-save-button"));
  ASSERT_TRUE(toastSays("Contact saved"));
  ASSERT_TRUE(gone(QStringLiteral("contact-editor")));

  std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
  const std::optional<tarn::contacts::BookContact> saved = tarn::test::runTask(
      tarn::contacts::findByNumber(api, tarn::contacts::ContactBook::personal, QStringLiteral("+4917012345")));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->firstName, "Anna");
  EXPECT_EQ(saved->lastName, "Berg");

  // Pointer: the more menu's block fills the blocklist's sheet for the number; Save stores it.
  ASSERT_TRUE(shell->navigation()->go(QStringLiteral("/contacts/personal/") + saved->id));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Anna Berg"; }));
  ASSERT_TRUE(shown(QStringLiteral("contact-more")));
  screenshots(QStringLiteral("contact"));
  click(QStringLiteral("contact-more"));
  ASSERT_TRUE(steady(QStringLiteral("contact-block")));
  screenshots(QStringLiteral("contact-more"));
  // Opened again at the window's size: the changes of size leave the sheet sliding.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("tarn-action-sheet")));
  click(QStringLiteral("contact-more"));
  ASSERT_TRUE(steady(QStringLiteral("contact-block")));
  click(QStringLiteral("contact-block"));
  ASSERT_TRUE(gone(QStringLiteral("tarn-action-sheet")));
  ASSERT_TRUE(steady(QStringLiteral("block-save")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("block-number")).contains("+4917012345"); }))
      << textOf(QStringLiteral("block-number")).toStdString();
  EXPECT_TRUE(blockRequests().isEmpty());
  screenshots(QStringLiteral("contact-block"));
  ASSERT_TRUE(steady(QStringLiteral("block-save")));
  click(QStringLiteral("block-save"));
  ASSERT_TRUE(toastSays("Number blocked"));
  ASSERT_TRUE(gone(QStringLiteral("block-editor")));
  const QList<QJsonObject> sent = blockRequests();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].value("pattern").toString(), "+4917012345");
  EXPECT_EQ(sent[0].value("source").toString(), "contact");
  EXPECT_EQ(sent[0].value("kind").toString(), "number");
  // The contact's page stays.
  EXPECT_EQ(textOf(QStringLiteral("contact-name")), "Anna Berg");

  // Keyboard: the more button opens the menu, Return chooses block, Escape leaves the sheet.
  item(QStringLiteral("contact-more"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("contact-more")));
  key(Qt::Key_Space);
  ASSERT_TRUE(steady(QStringLiteral("contact-block")));
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("contact-block")); })) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("block-editor")));
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("block-cancel")); })) << focusName().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("block-editor")));
  EXPECT_EQ(blockRequests().size(), 1);
  EXPECT_TRUE(shown(QStringLiteral("contact-page")));
}

// A colleague's page ends with the calls with their numbers and the last message of the direct
// chat, which opens the chat by keyboard and by pointer; a saved contact's page lists its calls.
TEST_F(PersonPagesWindow, TheRecentCallsAndTheLastMessageOfAColleagueAndAContact) {
  ASSERT_NO_FATAL_FAILURE(openPeople());
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Moreau")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-demo") == nullptr; }));
  click(QStringLiteral("team-row-u-ines"));
  // The demo history has one call with Ines's extension: an internal one of 9 s.
  ASSERT_TRUE(shown(QStringLiteral("person-recent-calls")));
  ASSERT_TRUE(shown(QStringLiteral("person-recent-cdr-1004")));
  EXPECT_FALSE(showsNow(QStringLiteral("person-recent-none")));
  QQuickItem* call = item(QStringLiteral("person-recent-cdr-1004"));
  EXPECT_EQ(call->property("subtitle").toString(), "Internal · 0:09");
  EXPECT_TRUE(titleOf(QStringLiteral("person-recent-cdr-1004")).contains(", "));
  EXPECT_TRUE(shown(QStringLiteral("person-recent-icon-internal")));
  ASSERT_TRUE(shown(QStringLiteral("person-messages-none")));
  EXPECT_EQ(titleOf(QStringLiteral("person-messages-none")), "No messages yet");

  // A message in the direct chat shows once the room list has it.
  std::shared_ptr<tarn::chat::ChatRoomsService> rooms = container().read(tarn::chat::roomServiceProvider);
  const tarn::chat::ChatRoomDetail direct =
      tarn::test::runTask(rooms->admin().openDirectRoom(QStringLiteral("u-ines")));
  tarn::test::runTask(postMessage(direct.room.id, QStringLiteral("See you at the stand-up")));
  container().readNotifier(tarn::chat::chatRoomsProvider).reload();
  ASSERT_TRUE(waitUntil([&] { return titleOf(QStringLiteral("person-messages-last")) == "See you at the stand-up"; }))
      << titleOf(QStringLiteral("person-messages-none")).toStdString();
  EXPECT_FALSE(item(QStringLiteral("person-messages-last"))->property("subtitle").toString().isEmpty());
  ASSERT_NO_FATAL_FAILURE(screenshotsAt(QStringLiteral("recent"), QStringLiteral("person-recent-calls")));

  // Keyboard: Space on the row opens the chat.
  QQuickItem* last = item(QStringLiteral("person-messages-last"));
  last->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("person-messages-last")));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return location() == "/chat/" + direct.room.id; }, std::chrono::seconds(10)))
      << location().toStdString() << " " << focusName().toStdString();
  ASSERT_TRUE(shell->router().pop());
  // Pointer: the people screen shows the colleague again; scrolled down, a click opens the chat.
  ASSERT_TRUE(shown(QStringLiteral("person-messages-last")));
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("person-recent-calls")));
  click(QStringLiteral("person-messages-last"));
  ASSERT_TRUE(waitUntil([&] { return location() == "/chat/" + direct.room.id; }, std::chrono::seconds(10)))
      << location().toStdString();

  // A contact's page: its numbers' calls, here none.
  std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
  const tarn::contacts::BookContact saved = tarn::test::runTask(tarn::contacts::createContact(
      api,
      tarn::contacts::ContactFormValues{
          QStringLiteral("+4917099999"), QStringLiteral("Rita"), QStringLiteral("Roth"), {}, {}, {}, {}},
      tarn::contacts::ContactBook::personal));
  ASSERT_TRUE(shell->navigation()->go(QStringLiteral("/contacts/personal/") + saved.id));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Rita Roth"; }));
  // The history has a rejected call from the number: an incoming one without talk time.
  ASSERT_TRUE(shown(QStringLiteral("person-recent-cdr-1005")));
  EXPECT_EQ(item(QStringLiteral("person-recent-cdr-1005"))->property("subtitle").toString(), "Incoming");
  EXPECT_FALSE(showsNow(QStringLiteral("person-recent-messages")));
  ASSERT_NO_FATAL_FAILURE(screenshotsAt(QStringLiteral("contact-recent"), QStringLiteral("person-recent-calls")));

  // The contact is called by pointer and starred by keyboard from its page.
  auto placer = std::make_shared<tarn::test::RecordingPlacer>(tarn::test::RecordingPlacer::Video::marked);
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("contact-primary-call")));
  click(QStringLiteral("contact-primary-call"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+4917099999"}; }));
  // A text to it, by pointer: the SMS sheet with the number as the recipient.
  click(QStringLiteral("contact-primary-sms"));
  ASSERT_TRUE(shown(QStringLiteral("sms-new-sheet")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("sms-new-to")) == "+4917099999"; }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("sms-new-sheet")));
  // By keyboard: Space opens it, Esc closes it and gives the button its focus back.
  item(QStringLiteral("contact-primary-sms"))->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("sms-new-sheet")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("sms-new-sheet")));
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("contact-primary-sms")); }));
  QQuickItem* star = item(QStringLiteral("contact-fav"));
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->property("label").toString(), "Add to favourites");
  star->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("contact-fav")));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return container().read(tarn::contacts::favouritesProvider).isContact(saved.id); }));
  ASSERT_TRUE(waitUntil([&] { return star->property("label").toString() == "Remove from favourites"; }));
}

// A stored contact whose number is a colleague's extension shows that colleague's presence on
// its page; its VIP switch puts the number among the VIP callers by pointer and takes it out by
// keyboard.
TEST_F(PersonPagesWindow, AContactsPageShowsThePresenceBehindItsNumberAndItsVipSwitch) {
  ASSERT_NO_FATAL_FAILURE(openPeople());
  std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
  const tarn::contacts::BookContact desk = tarn::test::runTask(tarn::contacts::createContact(
      api,
      tarn::contacts::ContactFormValues{
          QStringLiteral("2 04"), QStringLiteral("Support"), QStringLiteral("desk"), {}, {}, {}, {}},
      tarn::contacts::ContactBook::personal));
  ASSERT_TRUE(shell->navigation()->go(QStringLiteral("/contacts/personal/") + desk.id));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Support desk"; }));
  // Inès Moreau has the extension 204 and is away.
  ASSERT_TRUE(waitUntil([&] {
    return item(QStringLiteral("contact-avatar"))->property("presence").toString() == "away";
  })) << item(QStringLiteral("contact-avatar"))->property("presence").toString().toStdString();
  ASSERT_TRUE(shown(QStringLiteral("contact-vip")));
  ASSERT_NO_FATAL_FAILURE(screenshotsAt(QStringLiteral("contact-vip"), QStringLiteral("contact-vip")));

  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("contact-vip")));
  click(QStringLiteral("contact-vip"));
  ASSERT_TRUE(waitUntil([&] {
    return container().read(tarn::contacts::vipCallersProvider).callers.contains("204") &&
           item(QStringLiteral("contact-vip"))->property("value").toBool();
  })) << container().read(tarn::contacts::vipCallersProvider).callers.join(',').toStdString();
  item(QStringLiteral("contact-vip"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("contact-vip")));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] {
    return !container().read(tarn::contacts::vipCallersProvider).callers.contains("204") &&
           !item(QStringLiteral("contact-vip"))->property("value").toBool();
  }));

  // Its row in my contacts carries the same mark and a call button.
  auto placer = std::make_shared<tarn::test::RecordingPlacer>(tarn::test::RecordingPlacer::Video::marked);
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);
  ASSERT_TRUE(shell->navigation()->go(QStringLiteral("/home?tab=people")));
  click(QStringLiteral("contacts-book-personal"));
  ASSERT_TRUE(shown(QStringLiteral("contact-avatar-") + desk.id));
  EXPECT_EQ(item(QStringLiteral("contact-avatar-") + desk.id)->property("presence").toString(), "away");
  click(QStringLiteral("contact-row-call-") + desk.id);
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 1; }));
  EXPECT_EQ(placer->dialled.value(0).remove(u' '), "204");
  screenshots(QStringLiteral("contact-rows"));
}

// The favourites above the colleague list: a starred colleague's tile opens their page by
// pointer and by keyboard (Tab, Right, Return), a starred contact's tile its page, a number
// starred on the starred panel dials (pointer and Return); the row steps aside while a search
// is typed.
TEST_F(PersonPagesWindow, TheFavouritesRowOpensAStarredColleagueAndAStarredContact) {
  ASSERT_NO_FATAL_FAILURE(openPeople());
  EXPECT_FALSE(showsNow(QStringLiteral("people-favourites-row")));
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Moreau")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-demo") == nullptr; }));
  click(QStringLiteral("team-row-u-ines"));
  ASSERT_TRUE(shown(QStringLiteral("person-star")));
  click(QStringLiteral("person-star"));
  ASSERT_TRUE(waitUntil(
      [&] { return container().read(tarn::contacts::favouritesProvider).isColleague(QStringLiteral("u-ines")); }));
  // Hidden while searching.
  EXPECT_FALSE(showsNow(QStringLiteral("favourite-tile-colleague-u-ines")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("person-page")));

  // A starred contact too.
  std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
  const tarn::contacts::BookContact rita = tarn::test::runTask(tarn::contacts::createContact(
      api,
      tarn::contacts::ContactFormValues{
          QStringLiteral("+4917099999"), QStringLiteral("Rita"), QStringLiteral("Roth"), {}, {}, {}, {}},
      tarn::contacts::ContactBook::personal));
  ASSERT_TRUE(tarn::test::runTask(container().readNotifier(tarn::contacts::favouritesProvider).toggleContact(rita.id)));

  click(QStringLiteral("tarn-search-clear"));
  ASSERT_TRUE(shown(QStringLiteral("favourite-tile-colleague-u-ines")));
  ASSERT_TRUE(shown(QStringLiteral("favourite-tile-contact-") + rita.id));
  screenshots(QStringLiteral("favourites"));

  // Pointer: the colleague's tile opens their page.
  click(QStringLiteral("favourite-tile-colleague-u-ines"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("person-name")).startsWith("In"); }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("person-page")));

  // Keyboard: Tab from the search reaches the first tile, Right the next, Return opens it.
  click(QStringLiteral("contacts-search"));
  ASSERT_TRUE(focused(QStringLiteral("contacts-search")));
  ASSERT_TRUE(tabTo(QStringLiteral("favourite-tile-colleague-u-ines"), 4)) << focusName().toStdString();
  key(Qt::Key_Right);
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("favourite-tile-contact-") + rita.id); }))
      << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("contact-page")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Rita Roth"; }));
  // Beside the list: Escape closes it.
  EXPECT_EQ(location(), "/home");
  ASSERT_TRUE(waitUntil([&] { return focusName().startsWith("contact-"); })) << focusName().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("contact-page")));

  // A number starred on the starred panel follows, named by itself, and dials when chosen.
  auto placer = std::make_shared<tarn::test::RecordingPlacer>(tarn::test::RecordingPlacer::Video::marked);
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);
  ASSERT_TRUE(waitUntil([&] { return container().read(tarn::recents::starredProvider).hasValue(); }));
  ASSERT_EQ(
      tarn::test::runTask(
          container().readNotifier(tarn::recents::starredProvider).addNumber(QStringLiteral("+41 44 000 10 00"), {})),
      tarn::recents::StarredAdd::ok);
  const QString number = container().read(tarn::recents::starredProvider).value().favourites.value(0);
  ASSERT_FALSE(number.isEmpty());
  const QString tile = QStringLiteral("favourite-tile-number-") + number;
  ASSERT_TRUE(shown(tile));
  screenshots(QStringLiteral("favourites-number"));
  click(tile);
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{number}; }))
      << placer->dialled.join(',').toStdString();
  item(tile)->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(tile));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 2; }));
  EXPECT_EQ(location(), "/home");
}

// A colleague's row calls and messages them from its buttons; its quick actions (the menu key)
// call, open and star them. The user's own row has neither.
TEST_F(PersonPagesWindow, AColleaguesRowCallsMessagesAndOffersItsQuickActions) {
  ASSERT_NO_FATAL_FAILURE(openPeople());
  auto placer = std::make_shared<tarn::test::RecordingPlacer>(tarn::test::RecordingPlacer::Video::marked);
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);
  ASSERT_TRUE(shown(QStringLiteral("team-call-u-ines")));
  ASSERT_TRUE(shown(QStringLiteral("team-message-u-ines")));
  EXPECT_FALSE(showsNow(QStringLiteral("team-call-u-demo")));
  EXPECT_FALSE(showsNow(QStringLiteral("team-message-u-demo")));
  screenshots(QStringLiteral("rows"));

  click(QStringLiteral("team-call-u-ines"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"204"}; }));

  // Keyboard: into the list, the menu key opens the row's quick actions.
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("Moreau")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-u-demo") == nullptr; }));
  key(Qt::Key_Down);
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("people-list"))->hasActiveFocus(); }))
      << focusName().toStdString();
  key(Qt::Key_Menu);
  ASSERT_TRUE(shown(QStringLiteral("team-quick-call-u-ines")));
  ASSERT_TRUE(shown(QStringLiteral("team-quick-message-u-ines")));
  ASSERT_TRUE(shown(QStringLiteral("team-quick-open-u-ines")));
  ASSERT_TRUE(shown(QStringLiteral("team-quick-fav-u-ines")));
  screenshot(QStringLiteral("row-quick-light-1440"));
  click(QStringLiteral("team-quick-fav-u-ines"));
  ASSERT_TRUE(waitUntil(
      [&] { return container().read(tarn::contacts::favouritesProvider).isColleague(QStringLiteral("u-ines")); }));
  ASSERT_TRUE(gone(QStringLiteral("tarn-action-sheet")));
  // Shift+F10 too; Escape leaves the sheet without acting.
  item(QStringLiteral("people-list"))->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(shown(QStringLiteral("team-quick-call-u-ines")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("tarn-action-sheet")));
  EXPECT_EQ(placer->dialled, QStringList{"204"});

  // Pointer: the message button opens the direct chat.
  click(QStringLiteral("team-message-u-ines"));
  ASSERT_TRUE(waitUntil([&] { return location().startsWith("/chat/room-dm-"); }, std::chrono::seconds(10)))
      << location().toStdString();
}
