/*
 * Keeps each input in one QSettings under its name and reads it back; a name never saved gives
 * nothing, not an empty value. Each save ends with a sync, so the change goes to storage at once
 * instead of at Qt's next flush. A path has two stored forms, and the stored type tells the loader
 * which one it has.
 */
#include "window/qt/QtFormSettings.h"

#include <QByteArray>
#include <QVariant>
#include <string>

#include "core/encoding/PathText.h"

namespace larkspan::ui {

namespace {

QString Key(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtFormSettings::QtFormSettings()
    : QtFormSettings(
          std::make_unique<QSettings>(QStringLiteral("Larkspan"), QStringLiteral("Larkspan"))) {}

QtFormSettings::QtFormSettings(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)) {}

std::optional<core::ExactPathText> QtFormSettings::LoadPath(std::string_view name) {
  const QVariant value = settings_->value(Key(name));
  if (!value.isValid()) return std::nullopt;
  // Bytes must not pass through a QString here: toString() would replace those that are not UTF-8.
  const QByteArray bytes =
      value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
  return core::ExactPathText(bytes.toStdString());
}

void QtFormSettings::SavePath(std::string_view name, const core::ExactPathText& path) {
  // A name holding the lone byte 0xFF, for example, has no QString form that gives the byte back,
  // so it takes the byte array branch.
  if (core::IsUtf8Path(core::PathFromExactText(path))) {
    settings_->setValue(Key(name), FromUtf8(path.bytes()));
  } else {
    settings_->setValue(Key(name), QByteArray::fromStdString(path.bytes()));
  }
  settings_->sync();
}

std::optional<core::Utf8String> QtFormSettings::LoadText(std::string_view name) {
  const QVariant value = settings_->value(Key(name));
  if (!value.isValid()) return std::nullopt;
  return core::Utf8String(value.toString().toStdString());
}

void QtFormSettings::SaveText(std::string_view name, core::Utf8View text) {
  settings_->setValue(Key(name), FromUtf8(text.bytes()));
  settings_->sync();
}

}  // namespace larkspan::ui
