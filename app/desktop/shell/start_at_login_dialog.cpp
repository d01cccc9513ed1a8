/*
 * Shows the start-at-login question over a QML item and suspends the caller until an answer
 * arrives. Creation runs in two phases, so that the dialog has its parent, texts and answer object
 * before it completes.
 */
#include "app/desktop/shell/start_at_login_dialog.h"

#include "app/platform/async/next_signal.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace tarn::desktop {

QCoro::Task<std::optional<bool>> showStartAtLoginDialog(QObject* context, QVariantMap texts) {
  auto* view = qobject_cast<QQuickItem*>(context);
  QQmlEngine* engine = view ? qmlEngine(view) : nullptr;
  if (!engine) co_return std::nullopt;
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Tarn/Desktop/StartAtLoginDialog.qml")),
                          QQmlComponent::PreferSynchronous);
  QQmlContext* scope = qmlContext(view) ? qmlContext(view) : engine->rootContext();
  QObject* object = component.isReady() ? component.beginCreate(scope) : nullptr;
  QPointer<QQuickItem> dialog = qobject_cast<QQuickItem*>(object);
  if (!dialog) {
    delete object;
    qWarning().noquote() << "[desktop] start-at-login question not shown:" << component.errorString().trimmed();
    co_return std::nullopt;
  }
  // Ownership stays on the C++ side, so the QML garbage collector leaves the item to the
  // deleteLater below.
  QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
  // The question goes with the dialog: a dialog taken away with its view answers nothing.
  auto* question = new StartAtLoginQuestion(dialog);
  dialog->setParent(view);
  dialog->setParentItem(view);
  dialog->setProperty("texts", texts);
  dialog->setProperty("question", QVariant::fromValue<QObject*>(question));
  component.completeCreate();
  const std::optional<bool> answer = co_await platform::nextSignal(question, &StartAtLoginQuestion::answered);
  // The view may have taken the dialog with it during the wait; the QPointer is null then and
  // there is nothing left to delete.
  if (dialog) dialog->deleteLater();
  co_return answer;
}

}  // namespace tarn::desktop
