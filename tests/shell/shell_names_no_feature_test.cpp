// The shell is where things are wired together, not where features are called: no source of
// app/shell includes a header of a feature folder, and none of its files names a feature's
// screen by its QML address or imports a feature's QML module. The shell builds on the platform layers,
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

// Each file under `folder` matching `patterns` with its text; an unreadable file is reported as
// "<path>: unreadable" through `found`.
template <typename OnText>
void scanFiles(const QString& folder, const QStringList& patterns, QStringList& found, OnText onText) {
  QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      found.append(path + ": unreadable");
      continue;
    }
    onText(QDir(kRoot).relativeFilePath(path), QString::fromUtf8(file.readAll()));
  }
}

// "<file>: <included header>" for each include of a feature folder's header under `folder`.
QStringList featureIncludes(const QString& folder, const QStringList& features) {
  const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*[<"]app/([a-z_]+)/([^">]+)[">])re"),
                                   QRegularExpression::MultilineOption);
  QStringList found;
  scanFiles(folder, {"*.h", "*.cpp"}, found, [&](const QString& path, const QString& text) {
    for (auto m = include.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      if (features.contains(match.captured(1)))
        found.append(path + ": app/" + match.captured(1) + "/" + match.captured(2));
    }
  });
  return found;
}

// "<file>: <address>" for each QML address of a feature's module ("qrc:/Tarn/Callscreen/…") named
// in a source, QML or script file under `folder`, and "<file>: import Tarn.<Module>" for each
// import of a feature's module in a QML or script file: a feature's screens and controls reach
// the shell through the registry (`Shell.featurePage`), never by their files or module.
QStringList featureAddresses(const QString& folder, const QStringList& features) {
  const QRegularExpression address(QStringLiteral(R"re(/Tarn/([A-Z][A-Za-z0-9]*)/[^"'\s]*)re"));
  const QRegularExpression import(QStringLiteral(R"re(^\s*import\s+Tarn\.([A-Z][A-Za-z0-9]*)\b)re"),
                                  QRegularExpression::MultilineOption);
  const auto isFeature = [&](QString module) {
    module[0] = module[0].toLower();
    return features.contains(module);
  };
  QStringList found;
  scanFiles(folder, {"*.qml", "*.js", "*.mjs", "*.h", "*.cpp"}, found, [&](const QString& path, const QString& text) {
    for (auto m = address.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      if (isFeature(match.captured(1))) found.append(path + ": " + match.captured(0));
    }
    if (!path.endsWith(".qml") && !path.endsWith(".js") && !path.endsWith(".mjs")) return;
    for (auto m = import.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      if (isFeature(match.captured(1))) found.append(path + ": import Tarn." + match.captured(1));
    }
  });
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

TEST(ShellNamesNoFeature, NoFileOfTheShellNamesAFeaturesQmlAddressOrModule) {
  const QStringList found = featureAddresses(kRoot + "/app/shell", featureFolders());
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// The address scan finds a feature's address in QML and C++ and a feature module's import in QML,
// and passes the shell's own and the base layers' (in a folder of its own, so the tree stays clean).
TEST(ShellNamesNoFeature, TheAddressScanFindsAFeaturesAddressAndPassesTheBase) {
  struct Case {
    const char* file;
    const char* text;
    const char* found;  // the address reported, "" for none
  };
  const Case cases[] = {
      {"Main.qml", "Loader { source: \"qrc:/Tarn/Callscreen/CallScreen.qml\" }\n", "/Tarn/Callscreen/CallScreen.qml"},
      {"pages.js", "var page = 'qrc:/Tarn/Chat/ChatRoomScreen.qml';\n", "/Tarn/Chat/ChatRoomScreen.qml"},
      {"wiring.cpp", "auto p = QStringLiteral(\"qrc:/Tarn/Recents/DialPad.qml\");\n", "/Tarn/Recents/DialPad.qml"},
      {"Lock.qml", "Loader { source: \"qrc:/Tarn/Shell/AppLockScreen.qml\" }\n", ""},
      {"base.cpp", "auto p = QStringLiteral(\"qrc:/Tarn/Core/AccountsPage.qml\");\n", ""},
      {"Asked.qml", "Loader { source: Shell.featurePage(\"locked-call\") }\n", ""},
      {"Host.qml", "import QtQuick\nimport Tarn.Callscreen\nItem {}\n", "import Tarn.Callscreen"},
      {"Base.qml", "import Tarn.Design\nimport Tarn.Shell\n// import Tarn.Chat is not read as one\nItem {}\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("nested");
    QFile file(dir.path() + "/nested/" + c.file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.text);
    file.close();
    const QStringList found = featureAddresses(dir.path(), featureFolders());
    if (*c.found == '\0') {
      EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
      continue;
    }
    ASSERT_EQ(found.size(), 1) << found.join('\n').toStdString();
    EXPECT_TRUE(found.first().endsWith(QStringLiteral(": ") + c.found)) << found.first().toStdString();
  }
}
