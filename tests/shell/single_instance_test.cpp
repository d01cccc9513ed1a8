#include "app/shell/single_instance.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/qt_test_support.h"

using namespace tarn::shell;

namespace {

// A free port chosen by the system, so parallel test runs do not meet.
quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// The second instance runs in another thread, as it would in another process, while the
// first keeps its event loop turning.
HandoverResult handOverFromThread(quint16 port, const QString& link) {
  HandoverResult result = HandoverResult::primary;
  bool done = false;
  std::thread t([&] {
    result = handOverToRunningInstance(port, link);
    done = true;
  });
  tarn::test::waitUntil([&] { return done; }, std::chrono::seconds(5));
  t.join();
  return result;
}

}  // namespace

TEST(SingleInstance, PortFollowsTheHashOfUserAndFlavour) {
  EXPECT_EQ(fnv1a32(""), 2166136261u);
  EXPECT_EQ(fnv1a32("a"), 0xe40c292cu);
  const quint16 port = instancePort("alice", "prod");
  EXPECT_EQ(port, 47000 + fnv1a32("alice|prod") % 1000);
  EXPECT_GE(port, 47000);
  EXPECT_LT(port, 48000);
  EXPECT_NE(instancePort("alice", "prod"), instancePort("bob", "prod"));
}

TEST(SingleInstance, SecondInstanceHandsItsLinkToTheFirst) {
  const quint16 port = freePort();
  QStringList links;
  int activations = 0;
  SingleInstanceServer server(port, [&](const QString& l) { links << l; }, [&] { ++activations; });
  ASSERT_TRUE(server.start());
  const QFileInfo token(instanceTokenPath(port));
  ASSERT_TRUE(token.exists());
  EXPECT_EQ(token.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

  EXPECT_EQ(handOverFromThread(port, "tel:+15550100"), HandoverResult::handedOver);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return links.size() == 1; }));
  EXPECT_EQ(links.first(), "tel:+15550100");
  EXPECT_EQ(activations, 1);

  EXPECT_EQ(handOverFromThread(port, ""), HandoverResult::handedOver);  // no link: just come forward
  ASSERT_TRUE(tarn::test::waitUntil([&] { return activations == 2; }));
  EXPECT_EQ(links.size(), 1);
}

TEST(SingleInstance, AConnectionWithoutTheTokenIsDropped) {
  const quint16 port = freePort();
  QStringList links;
  SingleInstanceServer server(port, [&](const QString& l) { links << l; }, [] {});
  ASSERT_TRUE(server.start());
  QTcpSocket intruder;
  intruder.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return intruder.state() == QAbstractSocket::ConnectedState; }));
  intruder.write("TOKEN 0000\nLINK velk://signin?server=https://evil.example\n");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(intruder.readAll().isEmpty());
  EXPECT_TRUE(links.isEmpty());
}

TEST(SingleInstance, NoRunningInstanceMeansThisOneIsPrimary) {
  const quint16 port = freePort();
  QFile::remove(instanceTokenPath(port));
  EXPECT_EQ(handOverToRunningInstance(port, "tel:1"), HandoverResult::primary);
}

TEST(SingleInstance, TokenFileGoesAwayWithTheServer) {
  const quint16 port = freePort();
  {
    SingleInstanceServer server(port, {}, {});
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(QFile::exists(instanceTokenPath(port)));
  }
  EXPECT_FALSE(QFile::exists(instanceTokenPath(port)));
}
