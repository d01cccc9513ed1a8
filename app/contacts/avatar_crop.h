#pragma once
// The crop screen of a new own photo: the picked picture covers a square, the user pans and
// zooms it (1 to 6 times, not held inside the square), and the square becomes the 512 px photo
// on white. Every placement is worked out here; the screen draws the picture where it says.
//
// Square coordinates: (0, 0) is the square's top left, `side` its width in screen pixels. At
// zoom 1 the picture's shorter side spans the square and the picture is centred.
// Threading: event loop only; a picked file is decoded on the thread pool and the picture comes
// back to the event loop (a later pick wins over an earlier one still decoding).

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QImage>

namespace tarn::contacts {

inline constexpr double kCropMinZoom = 1.0;
inline constexpr double kCropMaxZoom = 6.0;

// Where the picture lies in the square: its top left and its drawn size.
struct CropPlacement {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CropPlacement&) const = default;
};

// The placement of a picture of `image` pixels in a square of `side` at `zoom`, moved by
// (panX, panY) from the centred position.
CropPlacement cropPlacement(QSize image, double side, double zoom, double panX, double panY);
// The square as a side x side picture on white.
QImage renderCrop(const QImage& picture, const CropPlacement& placement, double squareSide, int side);
// The side of the crop square for the space the screen has.
double cropSquareSide(double width, double height);
// A picked file's picture: at most 2048 px a side, turned as its EXIF says; null when it cannot
// be read. Safe on any thread.
QImage readCropPicture(const QString& path);

class AvatarCropState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl source READ source NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // A picked file is being decoded.
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(double side READ side WRITE setSide NOTIFY changed)
  Q_PROPERTY(double zoom READ zoom NOTIFY changed)
  Q_PROPERTY(double imageX READ imageX NOTIFY changed)
  Q_PROPERTY(double imageY READ imageY NOTIFY changed)
  Q_PROPERTY(double imageWidth READ imageWidth NOTIFY changed)
  Q_PROPERTY(double imageHeight READ imageHeight NOTIFY changed)

 public:
  explicit AvatarCropState(QObject* parent = nullptr);

  QUrl source() const { return source_; }
  bool ready() const { return !picture_.isNull(); }
  bool failed() const { return failed_; }
  bool loading() const { return loading_; }
  double side() const { return side_; }
  void setSide(double side);
  double zoom() const { return zoom_; }
  double imageX() const { return placement().x; }
  double imageY() const { return placement().y; }
  double imageWidth() const { return placement().width; }
  double imageHeight() const { return placement().height; }
  CropPlacement placement() const;

  Q_INVOKABLE double sideFor(double width, double height) const { return cropSquareSide(width, height); }
  // Reads the picture of a local file (readCropPicture) off the event loop.
  Q_INVOKABLE void open(const QUrl& file);
  void openImage(const QImage& picture);
  // The screen closed: the picture goes, and one still decoding is dropped when it comes.
  Q_INVOKABLE void close();
  Q_INVOKABLE void pan(double dx, double dy);
  // Zooms by `factor` around the point (x, y) of the square, within 1 and 6.
  Q_INVOKABLE void zoomBy(double factor, double x, double y);
  Q_INVOKABLE void reset();
  // The square as the JPEG to upload; empty (and failed) when it could not be made.
  Q_INVOKABLE QByteArray take();

 signals:
  void changed();

 private:
  QUrl source_;
  QImage picture_;
  bool failed_ = false;
  bool loading_ = false;
  quint64 opening_ = 0;  // the pick whose picture is awaited
  double side_ = 240;
  double zoom_ = 1;
  double panX_ = 0, panY_ = 0;
};

}  // namespace tarn::contacts
