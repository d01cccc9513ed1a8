// The phrases editor: the own texts a save sends after one phrase is edited or reset (table),
// then the screen in the whole app against the stand-in server: an own text saved by pointer, a
// reset by keyboard, and a stale version told as such. Screenshots: tarn-phrases-*.png.
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_texts.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/ai/assistant/assistant_phrases.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

using tarn::ai::AssistantPhrase;
using tarn::ai::AssistantPhrases;
using tarn::test::waitUntil;

TEST(AssistantPhraseOverrides, EditsAndResetsKeepTheOtherOwnTexts) {
  const AssistantPhrases set{
      "en",
      {AssistantPhrase{"Hello", "greeting", true, "Hi there"}, AssistantPhrase{"Bye", "goodbye", false, "Bye"},
       AssistantPhrase{"Why?", "ask", true, "What is it about?"}},
      {"name"},
      3};
  struct Case {
    const char* what;
    QString id;
    QString text;
    QMap<QString, QString> want;
  };
  const Case cases[] = {
      {"an own text",
       "goodbye",
       "  See you  ",
       {{"greeting", "Hi there"}, {"ask", "What is it about?"}, {"goodbye", "See you"}}},
      {"a reset of an own text", "greeting", "", {{"ask", "What is it about?"}}},
      {"a reset without one", "goodbye", "", {{"greeting", "Hi there"}, {"ask", "What is it about?"}}},
      {"the default text", "ask", "Why?", {{"greeting", "Hi there"}}},
      {"only spaces", "ask", "   ", {{"greeting", "Hi there"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::ai::phraseOverrides(set, c.id, c.text), c.want) << c.what;
  EXPECT_THROW(AssistantPhrases::fromJson(QJsonObject{{"locale", "en"}, {"phrases", QJsonArray{}}, {"version", 1}}),
               std::exception);
  EXPECT_THROW(AssistantPhrases::fromJson(QJsonObject{
                   {"locale", "en"}, {"phrases", QJsonArray{}}, {"placeholders", QJsonArray{1}}, {"version", 1}}),
               std::exception);
}

namespace {

class PhrasesWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("phrases"); }
  QJsonObject lastOverrides() {
    QJsonObject out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == "/api/v1/me/assistant/phrases" &&
          v.toObject().value("method").toString() == "PUT")
        out = QJsonDocument::fromJson(v.toObject().value("body_text").toString().toUtf8())
                  .object()
                  .value("overrides")
                  .toObject();
    return out;
  }
};

}  // namespace

TEST_F(PhrasesWindow, AnOwnTextIsSavedResetAndAStaleSaveIsTold) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/assistant/customise")));
  ASSERT_TRUE(shown("assistant-phrases-row"));
  click("assistant-phrases-row");
  ASSERT_TRUE(shown("assistant-phrase-greeting"));
  EXPECT_TRUE(textOf("assistant-phrases-hint").endsWith("{name}"));
  EXPECT_EQ(item("assistant-phrase-greeting")->property("subtitle").toString(), "");

  const QPointer<QQuickItem> goodbyeRow = item("assistant-phrase-goodbye");
  ASSERT_NE(goodbyeRow, nullptr);
  click("assistant-phrase-greeting");
  ASSERT_TRUE(shown("assistant-phrase-save"));
  EXPECT_TRUE(textOf("assistant-phrase-default").startsWith("Default: Hello"));
  // Named by its label for a screen reader; the label shows once, above it.
  const QString ownLabel = shell->texts()->text("app.assistant.phrase_own");
  EXPECT_EQ(tarn::test::accessibleName(item("assistant-phrase-field")), ownLabel);
  EXPECT_EQ(tarn::test::visibleTexts(item("assistant-phrase-dialog"), ownLabel), 1);
  ASSERT_NO_FATAL_FAILURE(screenshots("dialog"));
  QQuickItem* field = item("assistant-phrase-field");
  ASSERT_NE(field, nullptr);
  field->setProperty("text", QString());
  ASSERT_NO_FATAL_FAILURE(clickAndType("assistant-phrase-field", "  Hi, this is Sam.  "));
  click("assistant-phrase-save");
  ASSERT_TRUE(waitUntil([&] {
    return item("assistant-phrase-greeting") &&
           item("assistant-phrase-greeting")->property("subtitle").toString() == "Your own text";
  }));
  EXPECT_EQ(lastOverrides(), (QJsonObject{{"greeting", "Hi, this is Sam."}}));
  // The save changed its own row; the others are the same items, so a keyboard user keeps their place.
  EXPECT_EQ(item("assistant-phrase-goodbye"), goodbyeRow.data());
  ASSERT_NO_FATAL_FAILURE(screenshots("own"));

  // Reset by keyboard: the row, then the dialog's reset button.
  ASSERT_TRUE(tabTo("assistant-phrase-greeting", 30)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("assistant-phrase-reset"));
  click("assistant-phrase-reset");
  ASSERT_TRUE(waitUntil([&] { return item("assistant-phrase-greeting")->property("subtitle").toString().isEmpty(); }));
  EXPECT_EQ(lastOverrides(), QJsonObject());

  // Another device saved meanwhile: the save is refused as stale, the list stays.
  server.addFault(QJsonObject{
      {"method", "PUT"}, {"path", "/api/v1/me/assistant/phrases"}, {"mode", "fail"}, {"status", 412}, {"count", 1}});
  click("assistant-phrase-goodbye");
  ASSERT_TRUE(shown("assistant-phrase-save"));
  ASSERT_NO_FATAL_FAILURE(clickAndType("assistant-phrase-field", " Bye now"));
  click("assistant-phrase-save");
  ASSERT_TRUE(waitUntil([&] { return textOf("tarn-toast-message").startsWith("Changed on another device"); }));
  EXPECT_TRUE(item("assistant-phrase-goodbye")->property("subtitle").toString().isEmpty());
}
