// Build-time tool: turns the packaged icon images into the raw pixels the
// program carries, so that the program decodes no image while it starts.
//   icon_pixels OUT_DIR IMAGE.png...
// Writes OUT_DIR/<side>.argb for each square image: side * side pixels, each
// a 32-bit 0xAARRGGBB value in the machine's byte order, row by row.
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: icon_pixels OUT_DIR IMAGE.png...\n");
    return 2;
  }
  const QString out_dir = QFile::decodeName(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const QString path = QFile::decodeName(argv[i]);
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() != image.height()) {
      std::fprintf(stderr, "icon_pixels: %s is no square image\n", argv[i]);
      return 1;
    }
    QFile out(QStringLiteral("%1/%2.argb").arg(out_dir).arg(image.width()));
    if (!out.open(QIODevice::WriteOnly)) {
      std::fprintf(stderr, "icon_pixels: cannot write %s\n", qPrintable(out.fileName()));
      return 1;
    }
    for (int y = 0; y < image.height(); ++y) {
      const auto row = reinterpret_cast<const char*>(image.constScanLine(y));
      if (out.write(row, qint64(image.width()) * 4) != qint64(image.width()) * 4) return 1;
    }
  }
  return 0;
}
