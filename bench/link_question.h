#pragma once
// The benchmarks launch the app with a sign-in link to the stand-in server; the link asks
// before it sets the server, and they say yes.

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace tarn::bench {

inline QQuickItem* visibleNamed(QQuickItem* root, const QString& name) {
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = visibleNamed(child, name)) return hit;
  return nullptr;
}

// Presses the question's "sign in" once it shows; false when it does not within limitMs.
inline bool confirmSignInLink(QQuickWindow* window, int limitMs = 10000) {
  QElapsedTimer waited;
  waited.start();
  QQuickItem* yes = nullptr;
  while (!(yes = visibleNamed(window->contentItem(), QStringLiteral("link-signin-confirm"))) &&
         waited.elapsed() < limitMs)
    QTest::qWait(10);
  if (!yes) return false;
  QTest::mouseClick(window, Qt::LeftButton, {},
                    yes->mapToScene(QPointF(yes->width() / 2, yes->height() / 2)).toPoint());
  return true;
}

}  // namespace tarn::bench
