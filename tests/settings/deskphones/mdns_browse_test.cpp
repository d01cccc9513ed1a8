// The mDNS browse through avahi-browse, against a stand-in avahi-browse on PATH: what it prints
// is read only up to a bound (a program that floods it is stopped there, before it has written
// what it meant to), and a browse dropped while its program runs ends that program without
// the event loop waiting for it.
#include "app/settings/deskphones/lan_tools.h"

#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using tarn::settings::LanTools;
using tarn::settings::MdnsHit;
using tarn::test::waitFor;

namespace {

class MdnsBrowse : public ::testing::Test {
 protected:
  // An avahi-browse that runs `body` (with $5 the service type) in the test's folder.
  void standIn(const QString& body) {
    ASSERT_TRUE(programs_.isValid());
    QFile program(programs_.filePath(QStringLiteral("avahi-browse")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(QStringLiteral("#!/bin/sh\ncd '%1'\n%2\n").arg(programs_.path(), body).toUtf8());
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    path_ = qgetenv("PATH");
    qputenv("PATH", (programs_.path() + u':').toLocal8Bit() + path_);
  }
  void TearDown() override { qputenv("PATH", path_); }
  bool exists(const QString& name) const { return QFileInfo::exists(programs_.filePath(name)); }
  QString read(const QString& name) const {
    QFile f(programs_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
  }
  QTemporaryDir programs_;
  QByteArray path_;
};

}  // namespace

TEST_F(MdnsBrowse, AFloodIsCutAtTheBoundAndTheBrowseGoesOn) {
  // 8 MiB of one resolved phone per type, then a mark that the program got it all out.
  ASSERT_NO_FATAL_FAILURE(
      standIn(QStringLiteral("yes \"=;eth0;IPv4;Desk phone;$5;local;phone.local;10.0.0.9;5060;\" | head -c 8388608\n"
                             "touch \"written$5\"\nexec sleep 600")));
  LanTools tools;
  QList<MdnsHit> hits;
  bool ended = false;
  const auto browse = tools.mdnsBrowsePhones([&](const MdnsHit& h) { hits.append(h); }, [&] { ended = true; });
  ASSERT_TRUE(waitFor(QStringLiteral("the browse of every type"), [&] { return ended; }));
  // Every type was asked and gave its phone; none could write all it had.
  ASSERT_FALSE(hits.isEmpty());
  EXPECT_LE(hits.size(), 4 * 64);
  for (const MdnsHit& h : hits) EXPECT_EQ(h.address, "10.0.0.9");
  for (const char* type : {"_sip._udp", "_sip._tcp", "_http._tcp", "_https._tcp"})
    EXPECT_FALSE(exists(QStringLiteral("written") + QLatin1String(type))) << type;
}

TEST_F(MdnsBrowse, ADroppedBrowseEndsItsProgram) {
  ASSERT_NO_FATAL_FAILURE(standIn(QStringLiteral("echo $$ > pid\nexec sleep 600")));
  LanTools tools;
  bool ended = false;
  auto browse = tools.mdnsBrowsePhones([](const MdnsHit&) {}, [&] { ended = true; });
  ASSERT_TRUE(waitFor(QStringLiteral("the program"), [&] { return !read(QStringLiteral("pid")).isEmpty(); }));
  const QString proc = QStringLiteral("/proc/") + read(QStringLiteral("pid"));
  ASSERT_TRUE(QFileInfo::exists(proc));
  browse.reset();
  // Reaped by the event loop once it died: no zombie, no wait in the destructor.
  ASSERT_TRUE(waitFor(QStringLiteral("the program's end"), [&] { return !QFileInfo::exists(proc); }));
  EXPECT_FALSE(ended);
}
