/*
 * Checks how the app's texts are put together from layers, and which layer wins for a key. A load
 * starts from the shipped English texts, lays the shipped texts of the chosen language over them,
 * then those of the server if a fetcher is given, and publishes the language tag as the current
 * one. Small catalogues in memory make each layer visible, while the last suite reads the ones
 * compiled into the program. The current tag and the product name override are shared by the whole
 * process, so the tests that check them set them first.
 */
#include "app/core/l10n/catalogues.h"
#include "app/core/l10n/message_format.h"

#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

namespace tarn::core {
namespace {

using tarn::test::runTask;

// Shipped catalogues held in memory, counting reads.
class MapStore : public L10nAssetStore {
 public:
  // The path is logged before the lookup, so a request for a missing file is counted too.
  std::optional<QByteArray> read(const QString& assetPath) override {
    reads << assetPath;
    if (auto it = files.constFind(assetPath); it != files.constEnd()) return *it;
    return std::nullopt;
  }
  // Stores under the path that assetPathFor gives, so the tests name only a tag and the delegate
  // still finds the file under the path it asks for.
  void put(const QString& tag, const QByteArray& json) { files.insert(assetPathFor(tag), json); }
  QHash<QString, QByteArray> files;
  QStringList reads;
};

// The list for the asked tags may be null; if given, it must outlive the delegate's loads, as only
// the pointer is kept.
ServerTextsFetcher answering(QByteArray body, QStringList* asked = nullptr) {
  return [body, asked](const QString& tag) -> QCoro::Task<std::optional<ServerTexts>> {
    if (asked) asked->append(tag);
    co_return ServerTexts::fromJson(body);
  };
}

// Resolves the locale first, as the app's own choice of language would, so a regional tag such as
// "de-AT" reaches the delegate as "de".
std::shared_ptr<const Localizer> load(const CatalogueL10nDelegate& d, const char* locale) {
  return runTask(d.load(resolveSupportedLocale(QString::fromLatin1(locale))));
}

class CataloguesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_shared<MapStore>();
    // Each language lacks something on purpose: German has no onlyEn and Spanish only aB, so every
    // fall back to English can be seen. The keys that begin with "@" are notes of the ARB format
    // and must not end up among the messages.
    store->put("en", R"({"@@locale":"en","aB":"english aB","c":"english c","onlyEn":"E","@aB":{"description":"x"}})");
    store->put("de", R"({"aB":"german aB","c":"german c"})");
    store->put("es-MX", R"({"aB":"spanish aB"})");
  }
  std::shared_ptr<MapStore> store;
};

TEST_F(CataloguesTest, ShippedLayersOnly) {
  CatalogueL10nDelegate d(store);
  auto de = load(d, "de-AT");
  EXPECT_EQ(de->tag(), "de");
  // Files hold camel-case keys and callers ask with dotted ones: "app.a.b" finds aB, and
  // "app.only_en" finds onlyEn.
  EXPECT_EQ(de->text("app.a.b"), "german aB");
  EXPECT_EQ(de->text("app.only_en"), "E");
  EXPECT_FALSE(de->messages().contains("@@locale"));
  EXPECT_FALSE(de->messages().contains("@aB"));
  EXPECT_EQ(currentLocaleTag(), "de");
  // Argentine Spanish has no file and is served by the Mexican one. The tag has a hyphen, the file
  // name an underscore.
  auto es = load(d, "es-AR");
  EXPECT_EQ(es->tag(), "es-MX");
  EXPECT_TRUE(store->reads.contains("packages/tarn_l10n/assets/l10n/app_es_MX.arb"));
  EXPECT_EQ(es->text("app.c"), "english c");
}

TEST_F(CataloguesTest, EnglishIsReadOnce) {
  CatalogueL10nDelegate d(store);
  auto en = load(d, "en-GB");
  EXPECT_EQ(en->tag(), "en");
  // For English the base layer and the language layer are the same file, and a second read would
  // add a second entry here.
  EXPECT_EQ(store->reads, QStringList{"packages/tarn_l10n/assets/l10n/app_en.arb"});
  EXPECT_EQ(en->text("app.a.b"), "english aB");
}

TEST_F(CataloguesTest, FlatServerMessagesWin) {
  // Without overrides or a pack, the flat messages are laid over the shipped texts.
  CatalogueL10nDelegate d(store, answering(R"({"messages":{"app.a.b":"M"}})"));
  EXPECT_EQ(load(d, "de")->text("app.a.b"), "M");
}

TEST_F(CataloguesTest, OverridesThenPackAndFlatMessagesUnused) {
  QStringList asked;
  CatalogueL10nDelegate d(
      store,
      answering(
          R"({"overrides":{"app.a.b":"O"},"pack":{"app.a.b":"P","app.c":"C"},"messages":{"app.c":"X","app.only_en":"X"}})",
          &asked));
  // All layers hold different values, so each result names its source. "app.a.b" is in both and
  // the override beats the pack; "app.c" comes from the pack and not from the flat "X";
  // "app.only_en" stands only in the flat messages, which are ignored here, so English remains.
  auto l = load(d, "de");
  EXPECT_EQ(asked, QStringList{"de"});
  EXPECT_EQ(l->text("app.a.b"), "O");
  EXPECT_EQ(l->text("app.c"), "C");
  EXPECT_EQ(l->text("app.only_en"), "E");
}

TEST_F(CataloguesTest, ServerKeysOutsideAppAndNonTextValuesAreDropped) {
  // One key outside "app.", one number, one null and one key that no shipped file has. Only the
  // last gets in; a dropped value leaves the shipped text below it untouched.
  CatalogueL10nDelegate d(store, answering(R"({"messages":{"vm.title":"V","app.c":5,"app.n":null,"app.x.y":"XY"}})"));
  auto l = load(d, "de");
  EXPECT_FALSE(l->messages().contains("vm.title"));
  // A key without any text is shown as itself, so a gap is visible on screen instead of blank.
  EXPECT_EQ(l->text("vm.title"), "vm.title");
  EXPECT_EQ(l->text("app.c"), "german c");
  EXPECT_EQ(l->text("app.x.y"), "XY");
  EXPECT_FALSE(l->messages().contains("n"));
}

TEST_F(CataloguesTest, UploadedLanguageShowsServerTextsOverEnglish) {
  CatalogueL10nDelegate d(store, answering(R"({"messages":{"app.a.b":"nederlands"}})"));
  EXPECT_FALSE(d.isSupported(resolveSupportedLocale("nl")));
  // Given twice, kept once. The tags alone decide whether a language without a shipped file is
  // supported, and an empty list takes it away again.
  d.setServerTags({"nl", "nl"});
  EXPECT_EQ(d.serverTags(), QStringList{"nl"});
  EXPECT_TRUE(d.isSupported(resolveSupportedLocale("nl")));
  auto l = load(d, "nl");
  EXPECT_EQ(l->tag(), "nl");
  EXPECT_EQ(l->text("app.a.b"), "nederlands");
  // There is no Dutch file, so what the server leaves out comes straight from English.
  EXPECT_EQ(l->text("app.c"), "english c");
  d.setServerTags({});
  EXPECT_FALSE(d.isSupported(resolveSupportedLocale("nl")));
}

TEST_F(CataloguesTest, FailingOrSlowServerGivesShippedTexts) {
  auto failing = [](const QString&) -> QCoro::Task<std::optional<ServerTexts>> {
    throw std::runtime_error("boom");
    co_return std::nullopt;
  };
  CatalogueL10nDelegate a(store, failing);
  EXPECT_EQ(load(a, "de")->text("app.a.b"), "german aB");
  // An answer of nullopt, meaning no texts, is treated like a failure: the shipped texts stand.
  CatalogueL10nDelegate none(store,
                             [](const QString&) -> QCoro::Task<std::optional<ServerTexts>> { co_return std::nullopt; });
  EXPECT_EQ(load(none, "de")->text("app.a.b"), "german aB");
  // A fetch that has not answered when the cap passes is left behind.
  // A static, not a capture: the coroutine may outlive the closure that started it.
  static bool lateAnswered;
  // A static keeps its value when the tests are repeated in one process, so it is reset before
  // use.
  lateAnswered = false;
  auto never = [](const QString&) -> QCoro::Task<std::optional<ServerTexts>> {
    // Well past the cap of 50 milliseconds set below, so the load has ended long before this
    // answers.
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    lateAnswered = true;
    co_return ServerTexts::fromJson(R"({"messages":{"app.a.b":"late"}})");
  };
  CatalogueL10nDelegate slow(store, never);
  slow.setLoadTimeout(std::chrono::milliseconds(50));
  EXPECT_EQ(slow.loadTimeout(), std::chrono::milliseconds(50));
  EXPECT_EQ(CatalogueL10nDelegate(store).loadTimeout(), std::chrono::milliseconds(4000));
  auto de = load(slow, "de");
  EXPECT_EQ(de->text("app.a.b"), "german aB");
  // The late answer changes nothing that was published.
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the late answer"), [] { return lateAnswered; }));
  // Lets whatever the late answer still sets off run first; the checks below would prove nothing
  // before that.
  tarn::test::drainEvents();
  EXPECT_EQ(de->text("app.a.b"), "german aB");
  EXPECT_EQ(currentLocaleTag(), "de");
}

TEST_F(CataloguesTest, MalformedShippedFilesGiveEmptyLayers) {
  // An empty object, blanks, a list, broken JSON and no bytes at all: each must give an empty
  // layer instead of an exception, as a bad file must not stop the app from starting.
  for (const QByteArray& bad :
       {QByteArray("{}"), QByteArray("   \n "), QByteArray("[1,2]"), QByteArray("{broken"), QByteArray()}) {
    auto s = std::make_shared<MapStore>();
    s->put("en", bad);
    EXPECT_TRUE(runTask(loadAssetTexts(s, "en")).isEmpty()) << bad.constData();
  }
  auto empty = std::make_shared<MapStore>();
  // The delegate is a temporary, which is fine because load() waits for the result before the
  // expression ends.
  auto l = load(CatalogueL10nDelegate(empty), "fr");
  EXPECT_TRUE(l->messages().isEmpty());
  EXPECT_EQ(l->text("app.a.b"), "app.a.b");
  // A null store is allowed and gives no texts.
  EXPECT_TRUE(runTask(loadAssetTexts(nullptr, "en")).isEmpty());
}

TEST(ServerTexts, FromJson) {
  // The number under "b" is dropped while its neighbour stays. A pack that is a list counts as
  // absent, not as empty, and that matters because a pack that is present decides whether the flat
  // messages are used.
  ServerTexts t = ServerTexts::fromJson(R"({"messages":{"a":"1","b":2},"overrides":{"c":"3"},"pack":[]})");
  EXPECT_EQ(t.messages, (TextMap{{"a", "1"}}));
  ASSERT_TRUE(t.overrides);
  EXPECT_EQ(*t.overrides, (TextMap{{"c", "3"}}));
  EXPECT_FALSE(t.pack);
  ServerTexts junk = ServerTexts::fromJson("[\"x\"]");
  EXPECT_TRUE(junk.messages.isEmpty());
  EXPECT_FALSE(junk.overrides);
  EXPECT_FALSE(junk.pack);
  // The "app." prefix is removed, and each dot or underscore makes the next letter upper case:
  // "app.x_y.z" becomes xYZ. The prefix includes its dot, so "apps.b" is refused.
  EXPECT_EQ(normalizeServerLayer({{"app.x_y.z", "1"}, {"vm.a", "2"}, {"apps.b", "3"}}), (TextMap{{"xYZ", "1"}}));
}

TEST(RootL10n, DelegateFollowsTheRevision) {
  // The override is global, so a value left by an earlier test is cleared first.
  setProductNameOverride(std::nullopt);
  RootL10nState root(std::make_shared<MapStore>());
  // Returns whether a new delegate was made, which happens on the first build and when the
  // revision changes.
  EXPECT_TRUE(root.build(0, {"nl"}, std::nullopt));
  auto first = root.delegate();
  EXPECT_EQ(first->revision(), 0);
  EXPECT_EQ(first->serverTags(), QStringList{"nl"});
  // With the same revision the delegate object stays and its tags are replaced in place, which is
  // why the pointer taken earlier now shows "sv". An empty product name counts as none.
  EXPECT_FALSE(root.build(0, {"sv"}, QStringLiteral("")));
  EXPECT_EQ(root.delegate(), first);
  EXPECT_EQ(first->serverTags(), QStringList{"sv"});
  EXPECT_EQ(productNameOverride(), std::nullopt);
  EXPECT_TRUE(root.build(2, {}, QStringLiteral("Acme")));
  EXPECT_NE(root.delegate(), first);
  EXPECT_EQ(root.delegate()->revision(), 2);
  EXPECT_EQ(productNameOverride(), "Acme");
  // A build without a name also removes the one set by the build before, here "Acme".
  root.build(2, {"nl"}, std::nullopt);
  EXPECT_EQ(productNameOverride(), std::nullopt);
  EXPECT_EQ(root.supportedLocales().size(), 10u);
  EXPECT_EQ(root.resolveLocale(std::vector{resolveSupportedLocale("nl")}, std::nullopt).languageTag(), "nl");
  EXPECT_EQ(root.resolveLocale(std::nullopt, QStringLiteral("ja-JP")).languageTag(), "ja");
}

// The catalogues compiled into the program.
class ShippedCatalogues : public ::testing::Test {
 protected:
  static TextMap read(const QString& tag) {
    L10nAssetStore store;
    return readAssetTexts(store, tag);
  }
};

TEST_F(ShippedCatalogues, EveryBuiltInLanguageIsShippedAndRenders) {
  const TextMap en = read("en");
  ASSERT_FALSE(en.isEmpty());
  EXPECT_EQ(en.value("shellProduct"), "TarnPhone");
  EXPECT_EQ(en.value("phoneExt"), "Ext. {number}");
  // Takes the word after an opening brace: "{number}" gives number, and "{count, plural," gives
  // count.
  static const QRegularExpression argName(QStringLiteral("\\{\\s*([A-Za-z0-9_]+)"));
  for (const BuiltInLocale& b : builtInLocales()) {
    const TextMap texts = read(b.tag);
    EXPECT_FALSE(texts.isEmpty()) << b.tag.toStdString();
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
      // English is the layer under all others, so a key it lacks would have no text in the other
      // languages.
      EXPECT_TRUE(en.contains(it.key())) << b.tag.toStdString()
                                         << " has a key English lacks: " << it.key().toStdString();
      const QString& m = it.value();
      // Only these two characters mean anything to the message format, a brace opening an argument
      // and an apostrophe quoting, so plain texts need no parsing.
      if (m.contains(u'{') || m.contains(u'\'')) {
        EXPECT_NO_THROW(parseMessage(m)) << b.tag.toStdString() << " " << it.key().toStdString();
      }
      // A translation names no argument that English does not pass.
      QSet<QString> enArgs;
      for (const auto& match : argName.globalMatch(en.value(it.key()))) enArgs.insert(match.captured(1));
      for (const auto& match : argName.globalMatch(m)) {
        // An argument that English does not name would not be passed by the caller and could not
        // be filled in. Only "product" may appear in a translation where English leaves it out.
        EXPECT_TRUE(enArgs.contains(match.captured(1)) || match.captured(1) == u"product")
            << b.tag.toStdString() << " " << it.key().toStdString() << " {" << match.captured(1).toStdString() << "}";
      }
    }
  }
}

}  // namespace
}  // namespace tarn::core
