#pragma once
// QML items that paint the design system's vector shapes (and a soft shadow), through the
// painter functions of app/design/rules/painters.h.

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace tarn::design {

class PainterItem : public QQuickPaintedItem {
  Q_OBJECT
 public:
  explicit PainterItem(QQuickItem* parent = nullptr);

 protected:
  template <typename T>
  void assign(T& field, const T& v) {
    if (field == v) return;
    field = v;
    update();
    emit paramsChanged();
  }
 signals:
  void paramsChanged();
};

class PresenceRingPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(PresenceRingPainter)
  Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY paramsChanged)
  Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY paramsChanged)
  Q_PROPERTY(QString presence READ presence WRITE setPresence NOTIFY paramsChanged)
  Q_PROPERTY(QColor outlineColour READ outlineColour WRITE setOutlineColour NOTIFY paramsChanged)
 public:
  QColor colour() const { return colour_; }
  void setColour(const QColor& v) { assign(colour_, v); }
  double strokeWidth() const { return sw_; }
  void setStrokeWidth(double v) { assign(sw_, v); }
  QString presence() const { return presence_; }
  void setPresence(const QString& v) { assign(presence_, v); }
  QColor outlineColour() const { return outline_; }
  void setOutlineColour(const QColor& v) { assign(outline_, v); }
  void paint(QPainter* p) override;

 private:
  QColor colour_, outline_;
  double sw_ = 2;
  QString presence_ = QStringLiteral("available");
};

class GlassSheenPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(GlassSheenPainter)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY paramsChanged)
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY paramsChanged)
 public:
  double radius() const { return radius_; }
  void setRadius(double v) { assign(radius_, v); }
  bool dark() const { return dark_; }
  void setDark(bool v) { assign(dark_, v); }
  void paint(QPainter* p) override;

 private:
  double radius_ = 0;
  bool dark_ = false;
};

class BrandMarkPainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(BrandMarkPainter)
  Q_PROPERTY(QColor strokeColour READ strokeColour WRITE setStrokeColour NOTIFY paramsChanged)
  Q_PROPERTY(QColor dotColour READ dotColour WRITE setDotColour NOTIFY paramsChanged)
  Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY paramsChanged)
 public:
  QColor strokeColour() const { return stroke_; }
  void setStrokeColour(const QColor& v) { assign(stroke_, v); }
  QColor dotColour() const { return dot_; }
  void setDotColour(const QColor& v) { assign(dot_, v); }
  QColor background() const { return bg_; }
  void setBackground(const QColor& v) { assign(bg_, v); }  // invalid: no background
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
  Q_PROPERTY(QVariantList samples READ samples WRITE setSamples NOTIFY paramsChanged)
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY paramsChanged)
  Q_PROPERTY(QColor upcomingColour READ upcomingColour WRITE setUpcomingColour NOTIFY paramsChanged)
  Q_PROPERTY(QColor playedColour READ playedColour WRITE setPlayedColour NOTIFY paramsChanged)
 public:
  QVariantList samples() const { return samples_; }
  void setSamples(const QVariantList& v) { assign(samples_, v); }
  double progress() const { return progress_; }
  void setProgress(double v) { assign(progress_, v); }
  QColor upcomingColour() const { return upcoming_; }
  void setUpcomingColour(const QColor& v) { assign(upcoming_, v); }
  QColor playedColour() const { return played_; }
  void setPlayedColour(const QColor& v) { assign(played_, v); }
  void paint(QPainter* p) override;

 private:
  QVariantList samples_;
  double progress_ = 0;
  QColor upcoming_, played_;
};

class BubblePainterItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(BubblePainter)
  Q_PROPERTY(bool tailOnRight READ tailOnRight WRITE setTailOnRight NOTIFY paramsChanged)
  Q_PROPERTY(bool hasTail READ hasTail WRITE setHasTail NOTIFY paramsChanged)
  Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY paramsChanged)
  Q_PROPERTY(QColor border READ border WRITE setBorder NOTIFY paramsChanged)
 public:
  bool tailOnRight() const { return right_; }
  void setTailOnRight(bool v) { assign(right_, v); }
  bool hasTail() const { return tail_; }
  void setHasTail(bool v) { assign(tail_, v); }
  QColor fill() const { return fill_; }
  void setFill(const QColor& v) { assign(fill_, v); }
  QColor border() const { return border_; }
  void setBorder(const QColor& v) { assign(border_, v); }
  void paint(QPainter* p) override;

 private:
  bool right_ = false, tail_ = false;
  QColor fill_, border_;
};

// A soft drop shadow of a rounded rectangle, painted in software (the offscreen scene graph
// has no shader effects). `shadows` is a list of {colour, x, y, blur}; the item is the shape.
class TarnShadowItem : public PainterItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnShadow)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY paramsChanged)
  Q_PROPERTY(QVariantList shadows READ shadows WRITE setShadows NOTIFY paramsChanged)
 public:
  double radius() const { return radius_; }
  void setRadius(double v) { assign(radius_, v); }
  QVariantList shadows() const { return shadows_; }
  void setShadows(const QVariantList& v) { assign(shadows_, v); }
  void paint(QPainter* p) override;
  // Margin the item extends beyond the shape on every side.
  static constexpr double kOverhang = 48;

 private:
  double radius_ = 0;
  QVariantList shadows_;
};

}  // namespace tarn::design
