// The shell is where things are wired together, not where features are called: no source of
// app/shell includes a header of a feature folder. The shell builds on the platform layers,
// the shared types, the feature registry, the design system and the sign-in layer (the router
// redirects by the sign-in state); any other folder under app/ is a feature and plugs in through the registry.
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kRoot = QStringLiteral(TARN_SOURCE_DIR);

QStringList featureFolders() {
  static const QSet<QString> base = {"core", "platform", "types", "design", "shell", "auth", "registry"};
  QStringList out;
  for (const QString& name : QDir(kRoot + "/app").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (!base.contains(name)) out.append(name);
  return out;
}

// "<file>: <included header>" for each include of a feature folder's header under `folder`.
QStringList featureIncludes(const QString& folder, const QStringList& features) {
  const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*[<"]app/([a-z_]+)/([^">]+)[">])re"),
                                   QRegularExpression::MultilineOption);
  QStringList found;
  QDirIterator it(folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      found.append(path + ": unreadable");
      continue;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = include.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      if (features.contains(match.captured(1)))
        found.append(QDir(kRoot).relativeFilePath(path) + ": app/" + match.captured(1) + "/" + match.captured(2));
    }
  }
  return found;
}

}  // namespace

TEST(ShellNamesNoFeature, NoSourceOfTheShellIncludesAFeaturesHeader) {
  const QStringList features = featureFolders();
  // The folders are read from the tree, so a new feature folder counts without an edit here.
  ASSERT_TRUE(features.contains("call") && features.contains("chat") && features.contains("recents"))
      << features.join(' ').toStdString();
  const QStringList found = featureIncludes(kRoot + "/app/shell", features);
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// The scan itself finds such an include (in a folder of its own, so the tree stays clean).
TEST(ShellNamesNoFeature, TheScanFindsAFeatureIncludeAndPassesTheBase) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir(dir.path()).mkpath("nested");
  QFile file(dir.path() + "/nested/wiring.cpp");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "#include \"app/platform/state/provider.h\"\n#include \"app/auth/auth_state.h\"\n"
      "  #include <app/call/phone/phone_controller.h>\n// #include \"app/chat/x.h\" is not read as one\n");
  file.close();
  const QStringList found = featureIncludes(dir.path(), featureFolders());
  ASSERT_EQ(found.size(), 1) << found.join('\n').toStdString();
  EXPECT_TRUE(found.first().endsWith(": app/call/phone/phone_controller.h")) << found.first().toStdString();
}
