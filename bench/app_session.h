#pragma once
// What the window benchmarks share: the stand-in server started on a free port, and the app
// signed in to it as the demo user. They launch the app with a sign-in link to that server; the
// link asks before it sets the server, and they say yes.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <functional>

namespace tarn::bench {

inline bool waitFor(const std::function<bool()>& pred, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

inline QQuickItem* findVisible(QQuickItem* root, const QString& name) {
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = findVisible(child, name)) return hit;
  return nullptr;
}

inline void clickCentre(QQuickWindow* window, QQuickItem* item) {
  QTest::mouseClick(window, Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Starts the stand-in server (its program and fixtures as the benchmark was built with) on a
// free port; its base address, or empty when it did not say it listens within 10 s.
inline QString startStandIn(QProcess& server, const QString& program, const QString& fixtures) {
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"), fixtures});
  QString url;
  QByteArray out;
  waitFor(
      [&] {
        out += server.readAll();
        const int at = out.indexOf("listening ");
        const int end = at < 0 ? -1 : out.indexOf('\n', at);
        if (end < 0) return false;
        url = QString::fromUtf8(out.mid(at + 10, end - at - 10)).trimmed();
        return true;
      },
      10000);
  return url;
}

// Presses the question's "sign in" once it shows; false when it does not within limitMs.
inline bool confirmSignInLink(QQuickWindow* window, int limitMs = 10000) {
  QQuickItem* yes = nullptr;
  if (!waitFor([&] { return (yes = findVisible(window->contentItem(), QStringLiteral("link-signin-confirm"))); },
               limitMs))
    return false;
  clickCentre(window, yes);
  return true;
}

// Fills the sign-in form with the demo user (and the server, when one is named) and submits it;
// false when the form does not show within 10 s.
inline bool submitDemoSignIn(QQuickWindow* window, const QString& server = {}) {
  QQuickItem *host = nullptr, *email = nullptr, *password = nullptr, *submit = nullptr;
  waitFor(
      [&] {
        host = findVisible(window->contentItem(), QStringLiteral("signin-server"));
        email = findVisible(window->contentItem(), QStringLiteral("signin-email"));
        password = findVisible(window->contentItem(), QStringLiteral("signin-password"));
        submit = findVisible(window->contentItem(), QStringLiteral("signin-submit"));
        return email && password && submit && (server.isEmpty() || host);
      },
      10000);
  if (!submit || !email || !password) return false;
  if (!server.isEmpty()) host->setProperty("text", server);
  email->setProperty("text", QStringLiteral("demo@example.com"));
  password->setProperty("text", QStringLiteral("demo"));
  QTest::qWait(50);
  clickCentre(window, submit);
  return true;
}

}  // namespace tarn::bench
