// The window's kept inputs in Qt's settings: organization and application "Larkspan", in the
// user's own settings place unless a test hands in a QSettings of its own.
#pragma once

#include <QSettings>
#include <memory>

#include "window/form/FormSettings.h"

namespace larkspan::ui {

class QtFormSettings : public form::FormSettings {
 public:
  QtFormSettings();
  explicit QtFormSettings(std::unique_ptr<QSettings> settings);

  // A path of UTF-8 names is kept as text, any other as its bytes, so that both come back
  // exactly.
  std::optional<core::ExactPathText> LoadPath(std::string_view name) override;
  void SavePath(std::string_view name, const core::ExactPathText& path) override;
  std::optional<core::Utf8String> LoadText(std::string_view name) override;
  void SaveText(std::string_view name, core::Utf8View text) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace larkspan::ui
