#pragma once
// Files dragged from the desktop onto a view: the zone's drag mark, and which dropped items can
// be handed to the view. An item is kept when it is a local regular file that opens for
// reading; a folder, a missing or unreadable file or an address elsewhere is left out. The view
// reads the kept files itself (its upload road caps their size), so a large drop is not held
// twice. Threading: event loop only.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace tarn::chat::hub {

struct DroppedFile {
  QString name;  // what follows the last "/" of the item's path
  QUrl url;
  bool operator==(const DroppedFile&) const = default;
};

// The readable items of a drop, in the order dropped.
QList<DroppedFile> readableDroppedFiles(const QList<QUrl>& urls);

class FileDropState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
  Q_PROPERTY(int handedOver READ handedOver NOTIFY handedOverChanged)

 public:
  explicit FileDropState(QObject* parent = nullptr) : QObject(parent) {}

  bool dragging() const { return dragging_; }
  // How many drops handed files over (for the screens' own checks).
  int handedOver() const { return handedOver_; }

  Q_INVOKABLE void enter();
  Q_INVOKABLE void leave();
  // Ends the drag; says filesDropped with the readable items when there is at least one.
  Q_INVOKABLE void drop(const QList<QUrl>& urls);

 signals:
  void draggingChanged();
  void handedOverChanged();
  void filesDropped(const QList<QUrl>& urls, const QStringList& names);

 private:
  void setDragging(bool on);

  bool dragging_ = false;
  int handedOver_ = 0;
};

}  // namespace tarn::chat::hub
