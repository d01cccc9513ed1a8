#pragma once
// A short keyed list of texts for a screen (roles "key" and "label"): setItems() reports only
// the rows inserted, removed, moved and changed, so the views keep their delegates and focus.
// Threading: event loop only.

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>

namespace tarn::auth {

struct KeyedText {
  QString key;
  QString label;
  bool operator==(const KeyedText&) const = default;
};

class KeyedTextList : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  enum Role { KeyRole = Qt::UserRole + 1, LabelRole };
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(items_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(items_.size()); }
  const QList<KeyedText>& items() const { return items_; }
  // Keys must be unique.
  void setItems(const QList<KeyedText>& items);

 signals:
  void countChanged();

 private:
  QList<KeyedText> items_;
};

}  // namespace tarn::auth
