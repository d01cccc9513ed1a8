#include "app/core/l10n/localizer.h"

#include <gtest/gtest.h>

#include <QtCore/QObject>

#include <stdexcept>

namespace tarn::core {
namespace {

std::shared_ptr<Localizer> make(const QString& tag, QHash<QString, QString> messages) {
  auto l = std::make_shared<Localizer>();
  setCurrentLocale(*l, tag, std::move(messages));
  return l;
}

class LocalizerTest : public ::testing::Test {
 protected:
  void SetUp() override { setProductNameOverride(std::nullopt); }
  void TearDown() override { setProductNameOverride(std::nullopt); }
};

TEST(NormalizeTextKey, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"app.chat_x.e2e_notice", "chatXE2eNotice"},
      {"app.phone.ext", "phoneExt"},
      {"app.shell.product", "shellProduct"},
      {"app.2fa.title", "k2faTitle"},
      {"app..a__b", "aB"},
      {"app.auth.error.server_space", "authErrorServerSpace"},
      {"app.desktop.tray.st.dnd", "desktopTrayStDnd"},
      {"app.call.video.participant_n", "callVideoParticipantN"},
      {"vm.title", "vm.title"},
      {"app.", ""},
      {"app", "app"},
      {"app._.x", "x"},
      {"app.a.éclair", "aÉclair"},
  };
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(normalizeTextKey(QString::fromUtf8(key)), QString::fromUtf8(expected)) << key;
}

TEST_F(LocalizerTest, LookupNeverFails) {
  auto l = make("en", {{"vm.title", "Voicemail"},
                       {"chatCount", "{n, plural, one{# chat} other{# chats}}"},
                       {"broken", "{n, plural, one{x}}"},
                       {"greet", "Hi {name}"}});
  EXPECT_EQ(l->text("app.missing.key"), "app.missing.key");
  EXPECT_EQ(l->text("vm.title"), "Voicemail");
  EXPECT_EQ(l->text("app.chat_count", {{"n", 3}}), "3 chats");
  EXPECT_EQ(l->text("app.chat_count"), "{n}");
  EXPECT_EQ(l->text("app.broken", {{"n", 1}}), "{n, plural, one{x}}");
  EXPECT_EQ(l->text("app.greet"), "Hi {name}");
  EXPECT_TRUE(isLocalizedKey(*l, "app.greet"));
  EXPECT_FALSE(isLocalizedKey(*l, "app.missing.key"));
  EXPECT_EQ(currentLocaleTag(), "en");
}

TEST_F(LocalizerTest, ProductArgument) {
  const QHash<QString, QString> withProduct{{"welcome", "Welcome to {product}"}, {"shellProduct", "Velk Phone"}};
  const QHash<QString, QString> withoutProduct{{"welcome", "Welcome to {product}"}};
  auto a = make("en", withProduct);
  auto b = make("en", withoutProduct);
  EXPECT_EQ(a->text("app.welcome"), "Welcome to Velk Phone");
  EXPECT_EQ(b->text("app.welcome"), "Welcome to TarnPhone");
  QVariantMap args{{"product", "X"}};
  EXPECT_EQ(b->text("app.welcome", args), "Welcome to X");
  EXPECT_EQ(args.size(), 1);
  setProductNameOverride(QStringLiteral("Acme Voice"));
  EXPECT_EQ(a->text("app.welcome"), "Welcome to Acme Voice");
  EXPECT_EQ(b->text("app.welcome"), "Welcome to Acme Voice");
  EXPECT_EQ(b->text("app.welcome", {{"product", "X"}}), "Welcome to X");
  setProductNameOverride(QString());  // empty counts as none
  EXPECT_EQ(a->text("app.welcome"), "Welcome to Velk Phone");
  // The product text itself is taken raw, not rendered.
  auto c = make("en", {{"welcome", "Welcome to {product}"}, {"shellProduct", "It''s {x}"}});
  EXPECT_EQ(c->text("app.welcome"), "Welcome to It''s {x}");
}

TEST_F(LocalizerTest, ExtensionLabelTemplateFollowsTheCatalogue) {
  const QString before = extensionLabelTemplate();
  make("de", {});
  EXPECT_EQ(extensionLabelTemplate(), before);  // no phoneExt: unchanged
  make("de", {{"phoneExt", "Durchwahl {number}"}});
  EXPECT_EQ(extensionLabelTemplate(), QStringLiteral("Durchwahl ") + QChar(kExtensionPlaceholder));
  make("en", {{"phoneExt", "no placeholder"}});
  EXPECT_EQ(extensionLabelTemplate(), QStringLiteral("Durchwahl ") + QChar(kExtensionPlaceholder));
  make("en", {{"phoneExt", "Ext. {number}"}});
  EXPECT_EQ(extensionLabelTemplate(), QStringLiteral("Ext. ") + QChar(kExtensionPlaceholder));
  EXPECT_EQ(extensionLabelTemplate().size(), 6);
  EXPECT_EQ(currentLocaleTag(), "en");
}

TEST_F(LocalizerTest, ApplicationTitle) {
  auto empty = make("en", {});
  EXPECT_EQ(applicationTitle(*empty, ""), "TarnPhone");
  EXPECT_EQ(applicationTitle(*empty, "Dev"), "TarnPhone Dev");
  auto named = make("en", {{"shellProduct", "Velk"}});
  EXPECT_EQ(applicationTitle(*named, "Staging"), "Velk Staging");
  setProductNameOverride(QStringLiteral("Acme"));
  EXPECT_EQ(applicationTitle(*named, ""), "Acme");
}

TEST_F(LocalizerTest, OfFindsTheLocalizerAboveAView) {
  QObject root;
  auto* host = new LocalizerHost(&root);
  QObject page(&root);
  QObject button(&page);
  EXPECT_THROW(Localizer::of(&button), std::logic_error);
  auto l = make("fr", {{"a", "b"}});
  host->setLocalizer(l);
  EXPECT_EQ(Localizer::of(&button), l);
  EXPECT_EQ(Localizer::of(host), l);
  QObject orphan;
  EXPECT_THROW(Localizer::of(&orphan), std::logic_error);
  EXPECT_THROW(Localizer::of(nullptr), std::logic_error);
}

}  // namespace
}  // namespace tarn::core
