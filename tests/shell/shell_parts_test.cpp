// The shell's parts on a shell of their own (a memory key store, no server, never started): the
// texts follow the server's branding, places asked for before a sign-in wait for it, and an item
// is inside a section only below the section's frame.
#include "app/core/accounts/key_store.h"
#include "app/platform/router/router.h"
#include "app/shell/app_shell.h"
#include "app/shell/branding.h"
#include "app/shell/links.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_texts.h"

#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>

#include <memory>

#include <gtest/gtest.h>

namespace {

using tarn::shell::AppShell;
using tarn::shell::ServerBranding;
using tarn::shell::ShellNavigation;
using tarn::shell::ShellTexts;

std::unique_ptr<AppShell> memoryShell() {
  AppShell::Options options;
  options.keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  options.version = QStringLiteral("1.2.3");
  return std::make_unique<AppShell>(std::move(options));
}

TEST(ShellTexts, TheServersBrandingRenamesTheProductOnceAndTheShellPassesItOn) {
  const std::unique_ptr<AppShell> shell = memoryShell();
  ShellTexts& texts = *shell->texts();
  const QString builtIn = texts.productName();
  const int revision = texts.textRevision();
  QSignalSpy changed(&texts, &ShellTexts::changed);
  QSignalSpy branding(&texts, &ShellTexts::brandingChanged);
  QSignalSpy shellTexts(shell.get(), &AppShell::textsChanged);
  QSignalSpy shellBranding(shell.get(), &AppShell::brandingChanged);
  ServerBranding named;
  named.productName = QStringLiteral("Velk Demo");

  texts.setBranding(named);
  EXPECT_EQ(texts.productName(), QStringLiteral("Velk Demo"));
  EXPECT_EQ(texts.textRevision(), revision + 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(branding.count(), 1);
  EXPECT_EQ(shellTexts.count(), 1);
  EXPECT_EQ(shellBranding.count(), 1);

  // The same branding again renders nothing again.
  texts.setBranding(named);
  EXPECT_EQ(texts.textRevision(), revision + 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(branding.count(), 1);

  // A server without branding names the product as shipped.
  texts.setBranding(std::nullopt);
  EXPECT_EQ(texts.productName(), builtIn);
  EXPECT_EQ(texts.textRevision(), revision + 2);
  EXPECT_EQ(branding.count(), 2);
  EXPECT_EQ(texts.appVersion(), QStringLiteral("1.2.3"));
}

TEST(ShellNavigation, PlacesAskedForBeforeASignInWaitForItInTheirOrder) {
  const std::unique_ptr<AppShell> shell = memoryShell();
  ShellNavigation& navigation = *shell->navigation();
  const QUrl settings(QStringLiteral("velk://settings"));
  const QUrl home(QStringLiteral("velk://home"));
  navigation.handleAppLink(settings);
  // A sign-in link is the link queue's, not a place.
  navigation.handleAppLink(QUrl(QStringLiteral("velk://signin?server=pbx.example.com")));
  navigation.handleAppLink(home);
  const QStringList expected{*tarn::shell::navigationLocation(settings), *tarn::shell::navigationLocation(home)};
  EXPECT_EQ(navigation.pendingNavigation(), expected);
  EXPECT_EQ(shell->router().location(), QStringLiteral("/"));
}

TEST(ShellNavigation, AnItemIsInsideASectionOnlyBelowTheSectionsFrame) {
  const std::unique_ptr<AppShell> shell = memoryShell();
  QQuickItem root;
  QQuickItem frame(&root);
  frame.setProperty("shellSectionMarker", true);
  QQuickItem page(&frame);
  QQuickItem row(&page);
  QQuickItem beside(&root);
  struct Case {
    const char* what;
    QQuickItem* item;
    bool inside;
  };
  const Case cases[] = {
      {"a row of the section's page", &row, true},
      {"the frame itself", &frame, true},
      {"an item beside the frame", &beside, false},
      {"the root above it", &root, false},
      {"no item", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shell->navigation()->insideShellSection(c.item), c.inside);
  }
}

}  // namespace
