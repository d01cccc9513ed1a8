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

  r.settingsRows().add({"z", "k.z", "/z", 1});
  r.settingsRows().add({"y", "k.y", "/y", 2});
  r.settingsRows().add({"z", "k.z", "/z", 3});
  EXPECT_EQ(ids(r.settingsRows().list()), (QStringList{"y", "z"}));

  r.addAction({"go", "a"});
  r.addAction({"go", "c"});
  ASSERT_NE(r.findAction("go"), nullptr);
  EXPECT_EQ(r.findAction("go")->tab, "c");
  EXPECT_EQ(r.findAction("stay"), nullptr);

  r.run().addSessionPart({"late", 30, {}, {}});
  r.run().addSessionPart({"early", 10, {}, {}});
  r.run().addSessionPart({"late", 5, {}, {}});
  r.run().addSessionPart({"also-early", 10, {}, {}});
  EXPECT_EQ(ids(r.run().sessionParts()), (QStringList{"late", "also-early", "early"}));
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
  r.texts().add("en", {{"k.one", "One"}, {"k.two", "Two"}});
  r.texts().add("de", {{"k.one", "Eins"}});
  r.texts().add("de-CH", {{"k.two", "Zwöi"}});
  r.texts().add("en", {{"k.three", "Three"}});
  struct Case {
    const char* key;
    const char* tag;
    std::optional<QString> text;
  } cases[] = {
      {"k.one", "de-CH", QStringLiteral("Eins")}, {"k.two", "de-CH", QStringLiteral("Zwöi")},
      {"k.two", "de", QStringLiteral("Two")},     {"k.one", "fr", QStringLiteral("One")},
      {"k.three", "en", QStringLiteral("Three")}, {"k.four", "en", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(r.texts().text(c.key, c.tag), c.text) << c.key << " " << c.tag;
  EXPECT_EQ(r.texts().keys(), (QStringList{"k.one", "k.three", "k.two"}));
  EXPECT_TRUE(r.texts().clashes().isEmpty());
  r.texts().add("en", {{"k.one", "One"}});
  EXPECT_TRUE(r.texts().clashes().isEmpty());
  r.texts().add("en", {{"k.one", "Uno"}});
  EXPECT_EQ(r.texts().clashes(), (QStringList{"en k.one"}));
}

// Features register before main(): a table given as a function costs nothing until a text is
// asked for, and then keeps its place in the registration order (a later table still wins).
namespace {
int builtTables = 0;
}  // namespace

TEST(FeatureRegistry, TextTablesAreBuiltOnTheFirstReadInRegistrationOrder) {
  builtTables = 0;
  FeatureRegistry r;
  r.texts().add("en", [] {
    ++builtTables;
    return QHash<QString, QString>{{"k.one", "One"}, {"k.two", "Two"}};
  });
  r.texts().add("en", {{"k.two", "Deux"}});
  r.texts().add("en", [] {
    ++builtTables;
    return QHash<QString, QString>{{"k.three", "Three"}};
  });
  EXPECT_EQ(builtTables, 0);
  EXPECT_EQ(r.texts().text("k.two", "en"), QStringLiteral("Deux"));
  EXPECT_EQ(builtTables, 2);
  EXPECT_EQ(r.texts().text("k.three", "en"), QStringLiteral("Three"));
  EXPECT_EQ(r.texts().clashes(), (QStringList{"en k.two"}));
  EXPECT_EQ(builtTables, 2);
}

TEST(FeatureRegistry, TextsPreparedOnAnotherThreadAreThereForTheReader) {
  FeatureRegistry r;
  r.texts().add("en", [] { return QHash<QString, QString>{{"k.one", "One"}}; });
  std::thread warmUp([&] { r.texts().prepare(); });
  EXPECT_EQ(r.texts().text("k.one", "en"), QStringLiteral("One"));
  warmUp.join();
  EXPECT_EQ(r.texts().keys(), (QStringList{"k.one"}));
}
