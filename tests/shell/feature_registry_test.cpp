#include "app/registry/feature_registry.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tarn::shell;

namespace {

template <typename T>
QStringList ids(const std::vector<T>& list) {
  QStringList out;
  for (const T& e : list) out.append(e.id);
  return out;
}

}  // namespace

TEST(FeatureRegistry, TabsAndSettingsComeByOrderThenIdAndALaterEntryReplacesAnEarlierOne) {
  FeatureRegistry r;
  r.addTab({"b", "k.b", "inbox", 20, {}, {}});
  r.addTab({"a", "k.a", "inbox", 20, {}, {}});
  r.addTab({"c", "k.c", "inbox", 10, {}, {}});
  r.addTab({"b", "k.b2", "people", 5, "qrc:/B.qml", {"x"}});
  EXPECT_EQ(ids(r.tabs()), (QStringList{"b", "c", "a"}));
  ASSERT_NE(r.findTab("b"), nullptr);
  EXPECT_EQ(r.findTab("b")->titleKey, "k.b2");
  EXPECT_EQ(r.findTab("B"), nullptr);

  r.addSetting({"z", "k.z", "/z", 1});
  r.addSetting({"y", "k.y", "/y", 2});
  r.addSetting({"z", "k.z", "/z", 3});
  EXPECT_EQ(ids(r.settings()), (QStringList{"y", "z"}));

  r.addAction({"go", "a"});
  r.addAction({"go", "c"});
  ASSERT_NE(r.findAction("go"), nullptr);
  EXPECT_EQ(r.findAction("go")->tab, "c");
  EXPECT_EQ(r.findAction("stay"), nullptr);

  r.addSessionPart({"late", 30, {}, {}});
  r.addSessionPart({"early", 10, {}, {}});
  r.addSessionPart({"late", 5, {}, {}});
  r.addSessionPart({"also-early", 10, {}, {}});
  EXPECT_EQ(ids(r.sessionParts()), (QStringList{"late", "also-early", "early"}));
}

TEST(FeatureRegistry, DialLinksAreTheRegisteredDialersToTake) {
  FeatureRegistry r;
  EXPECT_FALSE(r.dialsLink("tel:1"));
  r.setDialLinks([](const QString& text) { return text.startsWith("tel:"); });
  EXPECT_TRUE(r.dialsLink("tel:1"));
  EXPECT_FALSE(r.dialsLink("mailto:a@b"));
}

TEST(FeatureRegistry, AReservedPlaceStaysReservedUntilARouteTakesItsPath) {
  FeatureRegistry r;
  r.reserveRoute("/later", true);
  r.reserveRoute("/taken");
  r.addRoute({"/taken", "qrc:/Tarn/Taken.qml", false});
  r.addRoute({"/own", "qrc:/Tarn/Own.qml", true});
  r.addRoute({"/own", "qrc:/Tarn/Own2.qml", true});
  ASSERT_EQ(r.routes().size(), 2u);
  EXPECT_EQ(r.routes()[1].page, "qrc:/Tarn/Own2.qml");
  const auto reserved = r.reservedRoutes();
  ASSERT_EQ(reserved.size(), 1u);
  EXPECT_EQ(reserved[0].path, "/later");
  EXPECT_TRUE(reserved[0].reachableSignedOut);
}

TEST(FeatureRegistry, TextsFallBackFromTheRegionToTheLanguageToEnglish) {
  FeatureRegistry r;
  r.addTexts("en", {{"k.one", "One"}, {"k.two", "Two"}});
  r.addTexts("de", {{"k.one", "Eins"}});
  r.addTexts("de-CH", {{"k.two", "Zwöi"}});
  r.addTexts("en", {{"k.three", "Three"}});
  struct Case {
    const char* key;
    const char* tag;
    std::optional<QString> text;
  } cases[] = {
      {"k.one", "de-CH", QStringLiteral("Eins")}, {"k.two", "de-CH", QStringLiteral("Zwöi")},
      {"k.two", "de", QStringLiteral("Two")},     {"k.one", "fr", QStringLiteral("One")},
      {"k.three", "en", QStringLiteral("Three")}, {"k.four", "en", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(r.text(c.key, c.tag), c.text) << c.key << " " << c.tag;
  EXPECT_EQ(r.textKeys(), (QStringList{"k.one", "k.three", "k.two"}));
  EXPECT_TRUE(r.textClashes().isEmpty());
  r.addTexts("en", {{"k.one", "One"}});
  EXPECT_TRUE(r.textClashes().isEmpty());
  r.addTexts("en", {{"k.one", "Uno"}});
  EXPECT_EQ(r.textClashes(), (QStringList{"en k.one"}));
}

// Features register before main(): a table given as a function costs nothing until a text is
// asked for, and then keeps its place in the registration order (a later table still wins).
namespace {
int builtTables = 0;
}  // namespace

TEST(FeatureRegistry, TextTablesAreBuiltOnTheFirstReadInRegistrationOrder) {
  builtTables = 0;
  FeatureRegistry r;
  r.addTexts("en", [] {
    ++builtTables;
    return QHash<QString, QString>{{"k.one", "One"}, {"k.two", "Two"}};
  });
  r.addTexts("en", {{"k.two", "Deux"}});
  r.addTexts("en", [] {
    ++builtTables;
    return QHash<QString, QString>{{"k.three", "Three"}};
  });
  EXPECT_EQ(builtTables, 0);
  EXPECT_EQ(r.text("k.two", "en"), QStringLiteral("Deux"));
  EXPECT_EQ(builtTables, 2);
  EXPECT_EQ(r.text("k.three", "en"), QStringLiteral("Three"));
  EXPECT_EQ(r.textClashes(), (QStringList{"en k.two"}));
  EXPECT_EQ(builtTables, 2);
}

TEST(FeatureRegistry, TextsPreparedOnAnotherThreadAreThereForTheReader) {
  FeatureRegistry r;
  r.addTexts("en", [] { return QHash<QString, QString>{{"k.one", "One"}}; });
  std::thread warmUp([&] { r.prepareTexts(); });
  EXPECT_EQ(r.text("k.one", "en"), QStringLiteral("One"));
  warmUp.join();
  EXPECT_EQ(r.textKeys(), (QStringList{"k.one"}));
}
