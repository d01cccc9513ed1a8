#include "app/core/support/file_name.h"
#include "app/core/support/flavor.h"
#include "app/core/support/random_uuid.h"
#include "app/core/support/text_cut.h"
#include "app/core/support/transport_rules.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::types::AppFlavor;

namespace {
struct FixedSource : tarn::platform::RandomSource {
  QByteArray bytes(qsizetype count) override { return QByteArray(count, char(0xFF)); }
};
}  // namespace

TEST(RandomUuid, VersionAndVariantBits) {
  static const QRegularExpression shape(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  for (int i = 0; i < 200; ++i) {
    const QString u = randomUuid();
    ASSERT_EQ(u.size(), 36);
    ASSERT_TRUE(shape.match(u).hasMatch()) << u.toStdString();
  }
  FixedSource ones;
  EXPECT_EQ(randomUuid(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}

TEST(Flavor, NamesAndDefaults) {
  EXPECT_EQ(flavorFromName("dev"), AppFlavor::dev);
  EXPECT_EQ(flavorFromName("staging"), AppFlavor::staging);
  EXPECT_EQ(flavorFromName("prod"), AppFlavor::prod);
  EXPECT_EQ(flavorFromName("Dev"), AppFlavor::prod);
  EXPECT_EQ(flavorFromName(nullptr), AppFlavor::prod);
  EXPECT_EQ(appFlavor(), AppFlavor::prod);  // this build defines no flavour
  EXPECT_EQ(defaultServerBaseUrl(AppFlavor::prod), "");
  EXPECT_EQ(defaultServerBaseUrl(AppFlavor::dev), "http://127.0.0.1:8080");
  EXPECT_FALSE(sipDevOverrides().webSocketUrl);
  const SipDevOverrides dev = sipDevOverridesFor(AppFlavor::dev, "  wss://127.0.0.1:5066/ws ", "AQID\n BA==");
  EXPECT_EQ(dev.webSocketUrl, QUrl(QStringLiteral("wss://127.0.0.1:5066/ws")));
  EXPECT_EQ(dev.extraTrustedCertificate, QByteArray("\x01\x02\x03\x04"));
  EXPECT_FALSE(sipDevOverridesFor(AppFlavor::staging, "wss://x", "AQID").webSocketUrl);
}

// The certificate file scripts/run names is trusted by a developer build only, and only when it
// can be read; a release build takes nothing from the environment.
TEST(Flavor, OnlyADeveloperBuildTrustsTheCertificateFile) {
  QTemporaryDir dir;
  const QString pem = dir.filePath(QStringLiteral("cert.pem"));
  QFile file(pem);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("-----BEGIN CERTIFICATE-----\nAQID\n-----END CERTIFICATE-----\n");
  file.close();
  struct Case {
    const char* name;
    bool release;
    QString path;
    bool trusted;
  };
  const Case cases[] = {
      {"developer build", false, pem, true},
      {"release build", true, pem, false},
      {"no file named", false, QString(), false},
      {"unreadable file", false, dir.filePath(QStringLiteral("missing.pem")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SipDevOverrides o = sipDevOverridesOfDeveloperBuild(c.release, c.path);
    EXPECT_FALSE(o.webSocketUrl);
    EXPECT_EQ(o.extraTrustedCertificate.has_value(), c.trusted);
    if (c.trusted) {
      EXPECT_TRUE(o.extraTrustedCertificate->startsWith("-----BEGIN CERTIFICATE-----"));
    }
  }
}

TEST(TransportRules, CredentialsTravelOnlyOverHttpsOrToLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {{"https://pbx.example", true},
               {"http://pbx.example", false},
               {"http://127.0.0.1:8080", true},
               {"http://127.9.9.9", true},
               {"http://[::1]:80", true},
               {"http://localhost", true},
               {"http://LocalHost:8080", true},
               {"http://10.0.0.1", false},
               {"wss://pbx.example/ws", true},
               {"ws://pbx.example/ws", false},
               {"ws://127.0.0.1/ws", true},
               {"ftp://127.0.0.1", false},
               {"https://", false},
               // Names that only look local.
               {"http://evil.localhost", false},
               {"http://api.localhost:8080", false},
               {"ws://a.b.localhost/ws", false},
               {"http://localhost.", false},
               {"http://localhost.example", false},
               {"http://127.0.0.1.example", false},
               {"http://128.0.0.1", false},
               {"http://[::2]", false},
               {"http://0.0.0.0", false}};
  for (const auto& c : cases) EXPECT_EQ(isSecureOrLoopback(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

TEST(TransportRules, LoopbackHostsAreLiteralAddressesOrLocalhostItself) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {{"127.0.0.1", true},
               {"127.255.255.254", true},
               {"::1", true},
               {"[::1]", true},
               {"localhost", true},
               {" LOCALHOST ", true},
               {"evil.localhost", false},
               {".localhost", false},
               {"localhost.", false},
               {"xlocalhost", false},
               {"[127.0.0.1", false},
               {"::", false},
               {"", false},
               {"10.0.0.1", false}};
  for (const auto& c : cases) EXPECT_EQ(isLoopbackHost(QString::fromUtf8(c.host)), c.loopback) << c.host;
}

TEST(TextCut, TheCutFallsOnAWholeCharacter) {
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");   // one character, two units
  const QString accented = QStringLiteral("e") + QChar(0x0301);  // e and its combining accent
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");  // man ZWJ woman
  struct Case {
    const char* name;
    QString text;
    qsizetype max;
    QString cut;
  };
  const QList<Case> cases{
      {"short enough", QStringLiteral("abc"), 3, QStringLiteral("abc")},
      {"plain", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
      {"nothing", QStringLiteral("abc"), 0, QString()},
      {"inside a surrogate pair", QStringLiteral("ab") + smile, 3, QStringLiteral("ab")},
      {"after the pair", QStringLiteral("ab") + smile + QStringLiteral("c"), 4, QStringLiteral("ab") + smile},
      {"before a combining mark", QStringLiteral("ab") + accented, 3, QStringLiteral("ab")},
      {"inside a joined emoji", QStringLiteral("a") + family, 4, QStringLiteral("a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tarn::core::cutOnGraphemes(c.text, c.max), c.cut);
  }
}

TEST(SanitizeFileName, OneComponentThatStaysInItsFolderAndReadsAsItIs) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("C:\\Users\\me\\report.pdf"), QStringLiteral("report.pdf")},
      {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
      {QStringLiteral("folder/"), QStringLiteral("file")},
      {QStringLiteral("."), QStringLiteral("file")},
      {QStringLiteral(".."), QStringLiteral("file")},
      {QStringLiteral(""), QStringLiteral("file")},
      {QStringLiteral("   "), QStringLiteral("file")},
      {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
      {QStringLiteral("a:b*c?d\"e<f>g|h"), QStringLiteral("a_b_c_d_e_f_g_h")},
      {QStringLiteral("a\tb\x01.txt"), QStringLiteral("a_b_.txt")},
      {QStringLiteral("line\nbreak.txt"), QStringLiteral("line_break.txt")},
      {QStringLiteral("del\x7F"), QStringLiteral("del_")},
      {QStringLiteral("\tname"), QStringLiteral("_name")},
      {QStringLiteral("  my file.txt  "), QStringLiteral("my file.txt")},
      {QString::fromUtf8("invoice\u202Efdp.exe"), QStringLiteral("invoice_fdp.exe")},
      {QString::fromUtf8("\U0001F4C4 notes.txt"), QString::fromUtf8("\U0001F4C4 notes.txt")},
      {QString::fromUtf8("Übersicht.pdf"), QString::fromUtf8("Übersicht.pdf")},
      {QString::fromUtf8("\U0001F468\u200D\U0001F469.jpg"), QString::fromUtf8("\U0001F468\u200D\U0001F469.jpg")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tarn::core::sanitizeFileName(in), out) << in.toStdString();
}

TEST(SavedFileNames, LongNamesAreCutToTheCapKeepingTheirExtension) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {QStringLiteral("short.pdf"), QStringLiteral("short.pdf")},
      {QString(300, u'x') + ".pdf", QString(196, u'x') + ".pdf"},
      {QString(300, u'x'), QString(200, u'x')},
      // two bytes a letter: 98 of them and the extension
      {QString(150, QChar(0xE9)) + ".txt", QString(98, QChar(0xE9)) + ".txt"},
      // a pair that does not fit whole is left out whole
      {"a" + QString::fromUtf8("\U0001F4C4").repeated(60), "a" + QString::fromUtf8("\U0001F4C4").repeated(49)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(savedFileName(c.in), c.out) << c.in.left(20).toStdString();
    EXPECT_LE(savedFileName(c.in).toUtf8().size(), kMaxSavedNameBytes);
  }
}

TEST(SavedFileNames, ANewFileNeverReplacesOneThatIsThere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const auto read = [&](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  put("a.txt", "old");
  for (int n = 1; n <= 999; ++n) put(QStringLiteral("a (%1).txt").arg(n), QByteArray::number(n));
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {{"a.txt", "a (1000).txt"}, {"a.txt", "a (1001).txt"}, {"../b", "b"}, {"b", "b (1)"}};
  for (const auto& c : cases) {
    const std::optional<QString> path = writeNewFile(dir.path(), c.name, "new");
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).fileName(), c.expected);
    EXPECT_EQ(read(*path), "new");
  }
  EXPECT_EQ(read(dir.filePath("a.txt")), "old");
  EXPECT_EQ(read(dir.filePath("a (999).txt")), "999");
  // A name that is a folder already: the copy gets a number.
  ASSERT_TRUE(QDir(dir.path()).mkdir("c"));
  EXPECT_EQ(QFileInfo(writeNewFile(dir.path(), "c", "x").value_or("")).fileName(), "c (1)");
  EXPECT_EQ(writeNewFile("/proc/none", "d", "x"), std::nullopt);  // not writable
}
