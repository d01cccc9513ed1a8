// The safety number's QR picture: what the view paints reads back as the code it was given.
#include "app/chat/service/qr/qr_code_view.h"
#include "app/auth/onboarding/qr_image.h"
#include "app/chat/service/e2e/safety_number.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace {

using tarn::chat::QrCodeView;

QImage painted(QrCodeView& view, int side) {
  view.setSize(QSizeF(side, side));
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter p(&image);
  view.paint(&p);
  return image;
}

TEST(QrCodeView, ThePaintedSafetyCodeReadsBackAndBadTextsDrawNothing) {
  QByteArray number(32, '\0');
  for (int i = 0; i < number.size(); ++i) number[i] = char(i * 37 + 11);
  const QString code = tarn::chat::safetyCode(number);

  QrCodeView view;
  view.setText(code);
  EXPECT_GT(view.modules(), 20);
  for (const int side : {176, 352}) {
    const QImage image = painted(view, side);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << "quiet zone at " << side;
    const tarn::auth::QrImageResult read = tarn::auth::readQrImage(image);
    ASSERT_TRUE(read.text.has_value()) << side;
    EXPECT_EQ(*read.text, code) << side;
  }

  // Nothing to encode, or more than a QR code holds: no picture at all.
  for (const QString& bad : {QString(), QString(4000, QLatin1Char('9'))}) {
    view.setText(bad);
    EXPECT_EQ(view.modules(), 0);
    EXPECT_EQ(painted(view, 176).pixelColor(1, 1), QColor(Qt::gray));
  }
}

}  // namespace
