#pragma once
// QrCodeView: a QR code of `text`, dark modules on a white square with a quiet zone of four
// modules, fitted to the item's width. Nothing is drawn for a text that cannot be encoded.

#include "app/chat/service/qr/qr_matrix.h"

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <optional>

namespace tarn::chat {

class QrCodeView : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  // Modules per side (0 when nothing is drawn).
  Q_PROPERTY(int modules READ modules NOTIFY textChanged)

 public:
  explicit QrCodeView(QQuickItem* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  int modules() const { return matrix_ ? matrix_->size : 0; }
  void paint(QPainter* painter) override;

 signals:
  void textChanged();

 private:
  QString text_;
  std::optional<QrMatrix> matrix_;
};

}  // namespace tarn::chat
