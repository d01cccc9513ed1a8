/*
 * Encodes the text once, when it changes, and keeps the modules, so paint() only scales and draws
 * what is held.
 */
#include "app/chat/service/qr/qr_code_view.h"

#include <QtGui/QPainter>

namespace tarn::chat {

namespace {
constexpr int kQuietModules = 4;
}

QrCodeView::QrCodeView(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCodeView::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  matrix_ = encodeQr(text);
  emit textChanged();
  update();
}

void QrCodeView::paint(QPainter* painter) {
  if (!matrix_ || matrix_->size == 0) return;
  const qreal side = std::min(width(), height());
  // The quiet zone counts on both sides: a code of 21 modules gives 21 + 2 * 4 = 29 units, so on a
  // side of 290 each unit is 10 and the first module starts at 40.
  const int total = matrix_->size + 2 * kQuietModules;
  painter->fillRect(QRectF(0, 0, side, side), Qt::white);
  const qreal unit = side / total;
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::black);
  for (int y = 0; y < matrix_->size; ++y)
    for (int x = 0; x < matrix_->size; ++x)
      if (matrix_->dark(x, y))
        // A hair wider than the module, so that neighbours leave no seam between them.
        painter->drawRect(QRectF((x + kQuietModules) * unit, (y + kQuietModules) * unit, unit + 0.5, unit + 0.5));
}

}  // namespace tarn::chat
