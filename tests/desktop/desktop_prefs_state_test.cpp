// The desktop options page's state over the stored options: each switch is saved at once, the
// outside page's template only while it is blank or makes an http(s) link, and the field keeps
// what was typed when the options change elsewhere.
#include "app/desktop/prefs/desktop_prefs_state.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QMap>

#include <gtest/gtest.h>

using namespace tarn::desktop;
using tarn::desktop::DesktopExtras;
using tarn::desktop::DesktopPrefs;
using tarn::platform::ProviderContainer;

namespace {

const QString kStored = QString::fromLatin1(tarn::desktop::kDesktopExtrasKey);

// The declaration order matters: the store's lambdas work on the map through this, the container
// hands out the same extras the tests hold, and the screen, declared last, is destroyed first,
// before the container it was given.
class DesktopPrefsStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only two fields are in the record, so the others take their defaults: the hot keys and the
    // headset buttons start on, both kinds of automatic answering off. It has to be in the map
    // before the load below, which is run to its end so that the screen starts on these values.
    stored.insert(kStored, QStringLiteral(R"({"focusOnIncoming":false,"externalUrl":"https://crm.test/?n={number}"})"));
    tarn::test::runTask(extras->load());
    screen.setContainer(&container);
    screen.start();
  }
  // The stored texts, written as they are saved.
  QMap<QString, QString> stored;
  std::shared_ptr<DesktopExtras> extras = std::make_shared<DesktopExtras>(
      tarn::recents::TextStore{[this](QString key) -> QCoro::Task<std::optional<QString>> {
                                 // A key never written gives no value, which is different from an
                                 // empty text.
                                 if (!stored.contains(key)) co_return std::nullopt;
                                 co_return stored.value(key);
                               },
                               [this](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                                 // A null value is kept as an empty text; the key is not removed.
                                 stored.insert(key, value.value_or(QString()));
                                 co_return;
                               }});
  ProviderContainer container{{tarn::desktop::desktopExtrasProvider.overrideWithValue(extras)}};
  DesktopPrefsState screen;
};

TEST(CrmTemplate, BlankOrAnHttpLinkWithAHost) {
  const struct {
    const char* text;
    bool usable;
  } cases[] = {
      {"", true},
      {"   ", true},
      {"https://crm.test/find?phone={number}&who={name}", true},
      {" http://crm.test/{number} ", true},
      {"ftp://crm.test/?n={number}", false},
      {"javascript:alert({number})", false},
      {"https:///nohost?n={number}", false},
      {"crm.test/?n={number}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(crmTemplateUsable(QString::fromUtf8(c.text)), c.usable) << c.text;
}

TEST_F(DesktopPrefsStateTest, EachSwitchIsSavedAtOnce) {
  EXPECT_FALSE(screen.focusOnIncoming());
  EXPECT_TRUE(screen.hotkeys());
  EXPECT_EQ(screen.crmUrl(), QStringLiteral("https://crm.test/?n={number}"));
  int changes = 0;
  QObject::connect(&screen, &DesktopPrefsState::changed, [&] { ++changes; });

  // Each of the five known names is set to the opposite of its starting value, so each call is a
  // real change and the count below is exactly five. The unknown name adds none.
  screen.setOption(QStringLiteral("focus"), true);
  screen.setOption(QStringLiteral("hotkeys"), false);
  screen.setOption(QStringLiteral("headset"), false);
  screen.setOption(QStringLiteral("autoAnswer"), true);
  screen.setOption(QStringLiteral("intercomAutoAnswer"), true);
  screen.setOption(QStringLiteral("nonsense"), true);  // no such option: nothing
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(screen.focusOnIncoming());
  EXPECT_FALSE(screen.hotkeys());
  EXPECT_FALSE(screen.headset());
  EXPECT_TRUE(screen.autoAnswer());
  EXPECT_TRUE(screen.intercomAutoAnswer());
  // The whole text is compared, so the field order counts too. The link was not touched by any
  // switch and must still be there, as a save writes the full record and not just the changed
  // field.
  EXPECT_EQ(stored.value(kStored),
            QStringLiteral(R"({"focusOnIncoming":true,"autoAnswer":true,"intercomAutoAnswer":true,)"
                           R"("hotkeys":false,"headset":false,"externalUrl":"https://crm.test/?n={number}"})"));
}

TEST_F(DesktopPrefsStateTest, AnUnusableTemplateIsShownAsSuchAndNeverStored) {
  // The text is compared before and after, so even a rewrite that changed only another field would
  // show.
  const QString before = stored.value(kStored);
  screen.saveCrmUrl(QStringLiteral("ftp://crm.test/?n={number}"));
  EXPECT_TRUE(screen.crmUrlInvalid());
  EXPECT_EQ(stored.value(kStored), before);
  EXPECT_EQ(extras->prefs().externalUrl, QStringLiteral("https://crm.test/?n={number}"));

  // Corrected: the error goes and the trimmed template is saved.
  screen.saveCrmUrl(QStringLiteral("  https://crm.test/find?phone={number}  "));
  EXPECT_FALSE(screen.crmUrlInvalid());
  EXPECT_EQ(extras->prefs().externalUrl, QStringLiteral("https://crm.test/find?phone={number}"));
  EXPECT_TRUE(
      stored.value(kStored).contains(QStringLiteral(R"("externalUrl":"https://crm.test/find?phone={number}")")));

  // Only spaces: no page at all.
  screen.saveCrmUrl(QStringLiteral("   "));
  EXPECT_FALSE(screen.crmUrlInvalid());
  // Removing the page leaves the field in the record with an empty text.
  EXPECT_TRUE(stored.value(kStored).contains(QStringLiteral(R"("externalUrl":"")")));
}

TEST_F(DesktopPrefsStateTest, TheFieldKeepsWhatItStartedWithWhenTheOptionsChangeElsewhere) {
  // Starts from a copy of the current options, so the save changes only the link and the headset
  // switch.
  DesktopPrefs other = extras->prefs();
  other.externalUrl = QStringLiteral("https://elsewhere.test/{number}");
  other.headset = false;
  tarn::test::runTask(extras->save(other));
  // The same save reaches the page in one part and not in the other: the switch shows the new
  // value, while the link field still holds the text it started with.
  EXPECT_FALSE(screen.headset());
  EXPECT_EQ(screen.crmUrl(), QStringLiteral("https://crm.test/?n={number}"));
  // Ended, the page no longer follows the options.
  screen.end();
  int changes = 0;
  QObject::connect(&screen, &DesktopPrefsState::changed, [&] { ++changes; });
  // Back from false to true, so the save is a real change and a count of zero can only mean that
  // the page has stopped listening.
  other.headset = true;
  tarn::test::runTask(extras->save(other));
  EXPECT_EQ(changes, 0);
}

}  // namespace
