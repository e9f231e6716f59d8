#include "frame/process/app_title.h"

#include <QFile>

#include <climits>
#include <unistd.h>

namespace frame {

QString title_from_path(const QString& path) {
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  // The whole tail from the first dot goes, not just the last extension.
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString program_file_path() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
  return QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(length)));
}

}  // namespace frame
