#pragma once
// QML items that paint the design system's vector shapes (and a soft shadow), through the
// painter functions of app/design/rules/painters.h.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickPaintedItem>

namespace tarn::design {

// Every parameter is a MEMBER property: QML writes it, a change emits paramsChanged, and the
// base class repaints on that signal.
class PainterItem : public QQuickPaintedItem {
  Q_OBJECT
 public:
  explicit PainterItem(QQuickItem* parent = nullptr);

 protected:
  // A hidden item gets no image until it is first shown (many are made hidden and stay so).
  QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

 signals:
  void paramsChanged();
};

class PresenceRingPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(PresenceRingPainter)
  Q_PROPERTY(QColor colour MEMBER colour_ NOTIFY paramsChanged)
  Q_PROPERTY(double strokeWidth MEMBER sw_ NOTIFY paramsChanged)
  Q_PROPERTY(QString presence MEMBER presence_ NOTIFY paramsChanged)
  Q_PROPERTY(QColor outlineColour MEMBER outline_ NOTIFY paramsChanged)
 public:
  void paint(QPainter* p) override;

 private:
  QColor colour_, outline_;
  double sw_ = 2;
  QString presence_ = QStringLiteral("available");
};

class GlassSheenPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(GlassSheenPainter)
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY paramsChanged)
  Q_PROPERTY(bool dark MEMBER dark_ NOTIFY paramsChanged)
 public:
  void paint(QPainter* p) override;

 private:
  double radius_ = 0;
  bool dark_ = false;
};

class BrandMarkPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(BrandMarkPainter)
  Q_PROPERTY(QColor strokeColour MEMBER stroke_ NOTIFY paramsChanged)
  Q_PROPERTY(QColor dotColour MEMBER dot_ NOTIFY paramsChanged)
  Q_PROPERTY(QColor background MEMBER bg_ NOTIFY paramsChanged)  // invalid: no background
 public:
  void paint(QPainter* p) override;

 private:
  QColor stroke_, dot_, bg_;
};

class ScanFramePainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(ScanFramePainter)
 public:
  void paint(QPainter* p) override;
};

class CropMaskPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(CropMaskPainter)
 public:
  void paint(QPainter* p) override;
};

class WaveformPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(WaveformPainter)
  Q_PROPERTY(QVariantList samples MEMBER samples_ NOTIFY paramsChanged)
  Q_PROPERTY(double progress MEMBER progress_ NOTIFY paramsChanged)
  Q_PROPERTY(QColor upcomingColour MEMBER upcoming_ NOTIFY paramsChanged)
  Q_PROPERTY(QColor playedColour MEMBER played_ NOTIFY paramsChanged)
 public:
  void paint(QPainter* p) override;

 private:
  QVariantList samples_;
  double progress_ = 0;
  QColor upcoming_, played_;
};

class BubblePainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(BubblePainter)
  Q_PROPERTY(bool tailOnRight MEMBER right_ NOTIFY paramsChanged)
  Q_PROPERTY(bool hasTail MEMBER tail_ NOTIFY paramsChanged)
  Q_PROPERTY(QColor fill MEMBER fill_ NOTIFY paramsChanged)
  Q_PROPERTY(QColor border MEMBER border_ NOTIFY paramsChanged)
  // Room on each side of the body for the tail, which stands outside it.
  Q_PROPERTY(double tailRoom MEMBER tailRoom_ NOTIFY paramsChanged)
 public:
  void paint(QPainter* p) override;

 private:
  bool right_ = false, tail_ = false;
  double tailRoom_ = 0;
  QColor fill_, border_;
};

// A soft drop shadow of a rounded rectangle, painted in software (the offscreen scene graph
// has no shader effects). `shadows` is a list of {colour, x, y, blur}; the item is the shape.
class TarnShadowItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnShadow)
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY paramsChanged)
  Q_PROPERTY(QVariantList shadows MEMBER shadows_ NOTIFY paramsChanged)
 public:
  void paint(QPainter* p) override;
  // Margin the item extends beyond the shape on every side.
  static constexpr double kOverhang = 48;

 private:
  double radius_ = 0;
  QVariantList shadows_;
};

// A photo cut to the circle that fills the item: the centre square of the picture, decoded on
// a worker at the item's own pixel size (never the picture's), so a large photo costs what the
// avatar shows. Sources: file:, qrc: and data: addresses. Anything else, or a picture whose
// header states more than kMaxPictureSide on a side or kMaxPicturePixels in all, paints nothing.
class AvatarPhotoPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(AvatarPhotoPainter)
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
 public:
  static constexpr int kMaxPictureSide = 8192;
  static constexpr qint64 kMaxPicturePixels = 4096LL * 4096;

  explicit AvatarPhotoPainterItem(QQuickItem* parent = nullptr);
  QUrl source() const { return source_; }
  void setSource(const QUrl& source);
  bool ready() const { return !image_.isNull(); }
  void paint(QPainter* p) override;

  // The bytes a source address names (read from its file); empty for other kinds.
  static QByteArray bytesOf(const QUrl& source);
  // The centre square of the picture in bytes at side x side pixels; null when refused.
  static QImage centreSquare(const QByteArray& bytes, int side);

 signals:
  void sourceChanged();
  void readyChanged();

 private:
  void reload();

  QUrl source_;
  QImage image_;
  int loadedSide_ = 0;
  int generation_ = 0;
};

}  // namespace tarn::design
