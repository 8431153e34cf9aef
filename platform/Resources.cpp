/*
 * Reads resources through Qt's resource system by name; an unknown or unopenable name gives no
 * bytes, and HasResource only tests that the name exists.
 */
#include "platform/Resources.h"

#include <QFile>
#include <QResource>

// Resources are compiled into the executable under ":/NAME".
std::vector<uint8_t> LoadResourceData(const std::string& name) {
  QFile f(QString(":/") + QString::fromStdString(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = f.readAll();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool HasResource(const std::string& name) {
  return QFile::exists(QString(":/") + QString::fromStdString(name));
}
