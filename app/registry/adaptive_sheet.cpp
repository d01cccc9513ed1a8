/*
 * Holds at most one open sheet as a pair: current_ is what the view shows and pending_ is the
 * promise its caller awaits. show() fills both, and choose(), dismiss() or a newer show() ends the
 * sheet through finish(), which clears both and resolves the promise. The QML entry point wraps
 * show() in a detached coroutine that hands the answer to a callback.
 */
#include "app/registry/adaptive_sheet.h"

#include "app/platform/async/detach.h"

#include <QtCore/QPointer>
#include <QtQml/QJSEngine>

namespace tarn::shell {

AdaptiveSheetRequest AdaptiveSheetRequest::fromVariant(const QVariantMap& map) {
  AdaptiveSheetRequest r;
  r.title = map.value(QStringLiteral("title")).toString();
  r.message = map.value(QStringLiteral("message")).toString();
  r.cancelLabel = map.value(QStringLiteral("cancelLabel")).toString();
  for (const QVariant& v : map.value(QStringLiteral("items")).toList()) {
    const QVariantMap m = v.toMap();
    AdaptiveSheetItem item;
    item.value = m.value(QStringLiteral("value"));
    item.label = m.value(QStringLiteral("label")).toString();
    item.icon = m.value(QStringLiteral("icon")).toInt();
    item.destructive = m.value(QStringLiteral("destructive")).toBool();
    item.key = m.value(QStringLiteral("key")).toString();
    r.items << item;
  }
  return r;
}

AdaptiveSheets::AdaptiveSheets(QObject* parent) : QObject(parent) {}

AdaptiveSheets::~AdaptiveSheets() {
  // A waiting caller resumes at once with none; nothing is signalled from here on.
  closing_ = true;
  current_.reset();
  // The promise is moved out before it is resolved, so code that resumes inside resolve() finds no
  // sheet pending.
  if (pending_) {
    auto waiting = std::move(*pending_);
    pending_.reset();
    waiting.resolve(std::nullopt);
  }
}

// The entry's value is left out of the rows: the view answers with a row index, and choose() looks
// the value up in current_.
QVariantList AdaptiveSheets::items() const {
  QVariantList out;
  if (!current_) return out;
  for (const AdaptiveSheetItem& i : current_->items)
    out << QVariantMap{{QStringLiteral("label"), i.label},
                       {QStringLiteral("icon"), i.icon},
                       {QStringLiteral("destructive"), i.destructive},
                       {QStringLiteral("key"), i.key}};
  return out;
}

QCoro::Task<std::optional<QVariant>> AdaptiveSheets::show(AdaptiveSheetRequest request) {
  // This must come before the new state is stored: it answers an earlier caller with none, and
  // does nothing when no sheet is open.
  finish(std::nullopt);
  platform::Promise<std::optional<QVariant>> result;
  pending_ = result;
  current_ = std::move(request);
  emit changed();
  co_return co_await result;
}

void AdaptiveSheets::showAdaptiveSheet(const QVariantMap& request, const QJSValue& done) {
  // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
  // its parameters in its frame while captures would go with the lambda object when this call
  // returns.
  auto run = [](QPointer<AdaptiveSheets> self, AdaptiveSheetRequest request, QJSValue done) -> QCoro::Task<void> {
    QCoro::Task<std::optional<QVariant>> shown = self->show(std::move(request));
    const std::optional<QVariant> value = co_await std::move(shown);
    // QPointer turns null only in the QObject destructor, so closing_ covers a resume from within
    // ~AdaptiveSheets, when self still looks alive.
    if (!self || self->closing_ || !done.isCallable()) co_return;
    QJSEngine* engine = qjsEngine(self.data());
    if (value && engine)
      done.call({engine->toScriptValue(*value)});
    else
      done.call({QJSValue(QJSValue::UndefinedValue)});
  };
  platform::detach(run(this, AdaptiveSheetRequest::fromVariant(request), done), QStringLiteral("[shell] sheet"));
}

void AdaptiveSheets::choose(int index) {
  // With three entries, indexes 0 to 2 pass; a late click after the sheet has closed finds no
  // current_ and is ignored.
  if (!current_ || index < 0 || index >= current_->items.size()) return;
  finish(current_->items.at(index).value);
}

void AdaptiveSheets::dismiss() { finish(std::nullopt); }

// Both members are cleared before changed() goes out, so a handler that reads the properties sees
// a closed sheet, and one that opens a new sheet cannot disturb the promise already moved out
// here.
void AdaptiveSheets::finish(std::optional<QVariant> value) {
  if (!pending_) return;
  auto waiting = std::move(*pending_);
  pending_.reset();
  current_.reset();
  emit changed();
  // Chosen from inside the row's own click or key handler: the caller goes on afterwards.
  QMetaObject::invokeMethod(
      this, [waiting, value]() mutable { waiting.resolve(value); }, Qt::QueuedConnection);
}

}  // namespace tarn::shell
