// Reading QR codes from pictures: PNG files drawn here with libqrencode (an onboarding link, a
// code of other text, small and large), a picture with no code, and files that are no picture;
// the barcodes of a device label (drawn with ZXing's writer), read only when labels are asked for.
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include "app/auth/onboarding/qr_image.h"
#include "tests/auth/onboarding/qr_picture.h"
#include "tests/support/barcode_picture.h"

using tarn::auth::CodeKinds;
using tarn::auth::QrImageProblem;
using tarn::auth::readCodesInImage;
using tarn::auth::readQrImage;
using tarn::auth::readQrImageFile;

namespace {

class QrImageFiles : public ::testing::Test {
 protected:
  QString save(const QImage& image, const QString& name) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  QString write(const QByteArray& bytes, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(QrImageFiles, ReadsTheTextOfACodeInAPngFile) {
  const QString link =
      QStringLiteral("velk://onboard?server=https%3A%2F%2Fphone.example.com&token=velka_DemoOnboardGood0000001f627");
  struct Case {
    QString text;
    int modulePixels;
  } const cases[] = {
      {link, 8},
      {link, 3},
      {QStringLiteral("hello, world"), 6},
      {QStringLiteral("Grüße – 日本"), 6},
  };
  for (const Case& c : cases) {
    const auto result =
        readQrImageFile(save(tarn::test::qrPicture(c.text, c.modulePixels), QStringLiteral("code.png")));
    EXPECT_EQ(result.text, c.text) << c.text.toStdString();
    EXPECT_FALSE(result.problem);
  }
}

TEST_F(QrImageFiles, APictureWithoutACodeAndFilesThatAreNoPictureSaySo) {
  QImage blank(300, 300, QImage::Format_RGB32);
  blank.fill(Qt::white);
  QImage noise(300, 300, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, ((x * 7 + y * 13) % 5) ? 0xffffffu : 0xff000000u);
  QByteArray png;
  {
    QFile f(save(tarn::test::qrPicture(QStringLiteral("velk://signin?server=phone.example.com")),
                 QStringLiteral("whole.png")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    png = f.readAll();
  }
  ASSERT_GT(png.size(), 100);
  struct Case {
    QString path;
    QrImageProblem problem;
  } const cases[] = {
      {save(blank, QStringLiteral("blank.png")), QrImageProblem::noCode},
      {save(noise, QStringLiteral("noise.png")), QrImageProblem::noCode},
      {write(png.left(60), QStringLiteral("cut.png")), QrImageProblem::unreadable},
      {write(png.left(8) + QByteArray(400, '\x5a'), QStringLiteral("garbled.png")), QrImageProblem::unreadable},
      {write("velk://onboard?token=x", QStringLiteral("text.png")), QrImageProblem::unreadable},
      {write({}, QStringLiteral("empty.png")), QrImageProblem::unreadable},
      {dir.filePath(QStringLiteral("missing.png")), QrImageProblem::unreadable},
      {dir.path(), QrImageProblem::unreadable},
  };
  for (const Case& c : cases) {
    const auto result = readQrImageFile(c.path);
    EXPECT_FALSE(result.text) << c.path.toStdString();
    EXPECT_EQ(result.problem, c.problem) << c.path.toStdString();
  }
  EXPECT_EQ(readQrImage(QImage()).problem, QrImageProblem::unreadable);
}

TEST(QrImageFrames, ReadsAFrameInMemoryInAnyPixelFormat) {
  const QString text = QStringLiteral("velk://signin?server=phone.example.com");
  const QImage picture = tarn::test::qrPicture(text, 5);
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                      QImage::Format_Grayscale8, QImage::Format_Mono}) {
    EXPECT_EQ(readQrImage(picture.convertToFormat(format)).text, text) << int(format);
  }
}

TEST(LabelCodes, BarcodesAreReadOnlyForLabelsAndEveryCodeOfALabelIsFound) {
  const QString mac = QStringLiteral("805EC0A1B2C3");
  const QString serial = QStringLiteral("SN 4711-0815");
  const QImage code128 = tarn::test::barcodeLabel({mac});
  const QImage twoCodes = tarn::test::barcodeLabel({serial, QStringLiteral("MAC ") + mac});
  const QImage code39 = tarn::test::barcodeLabel({mac}, ZXing::BarcodeFormat::Code39);
  const QImage qr = tarn::test::qrPicture(QStringLiteral("MAC 80:5E:C0:A1:B2:C3"), 6);
  struct Case {
    const char* what;
    QImage picture;
    CodeKinds kinds;
    QStringList texts;
  } const cases[] = {
      {"Code 128 looked at for QR codes only", code128, CodeKinds::qr, {}},
      {"Code 128 on a label", code128, CodeKinds::labels, {mac}},
      {"Code 39 on a label", code39, CodeKinds::labels, {mac}},
      {"a serial number above the MAC", twoCodes, CodeKinds::labels, {QStringLiteral("MAC ") + mac, serial}},
      {"a QR code on a label", qr, CodeKinds::labels, {QStringLiteral("MAC 80:5E:C0:A1:B2:C3")}},
      {"a QR code", qr, CodeKinds::qr, {QStringLiteral("MAC 80:5E:C0:A1:B2:C3")}},
  };
  for (const Case& c : cases) {
    QStringList found = readCodesInImage(c.picture, c.kinds);
    found.sort();
    EXPECT_EQ(found, c.texts) << c.what;
    EXPECT_EQ(readQrImage(c.picture, c.kinds).text.has_value(), !c.texts.isEmpty()) << c.what;
  }
  EXPECT_EQ(readQrImage(code128).problem, QrImageProblem::noCode);
}

}  // namespace
