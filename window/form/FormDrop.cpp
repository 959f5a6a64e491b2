#include "window/form/FormDrop.h"

#include <exception>
#include <string_view>

#include "core/encoding/AsciiCase.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/outputs/EnvirLayout.h"
#include "window/form/FormLayout.h"

namespace larkspan::form {
namespace fs = std::filesystem;

namespace {

struct PathField {
  FormEdit edit;
  std::string_view control;
};

constexpr PathField kPathFields[] = {{FormEdit::EnvirDir, "EditEnvirDir"},
                                     {FormEdit::DropEffectList, "EditDropEffectList"},
                                     {FormEdit::DropItemEffectList, "EditDropItemEffectList"}};

bool HasTextExtension(std::string_view name) {
  constexpr std::string_view kExtension = ".txt";
  return name.size() > kExtension.size() &&
         core::EqualsIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension);
}

}  // namespace

std::optional<FormEdit> PathFieldAt(int x, int y) {
  for (const PathField& field : kPathFields) {
    const Rect& place = ControlNamed(field.control).place;
    if (x >= place.left && x < place.left + place.width && y >= place.top &&
        y < place.top + place.height) {
      return field.edit;
    }
  }
  return std::nullopt;
}

std::optional<DropPlacement> PlaceDropped(core::FileCalls& files, const fs::path& dropped,
                                          std::optional<FormEdit> underPointer) {
  if (core::IsExistingDirectory(files, dropped)) {
    std::optional<fs::path> subfolder;
    try {
      // The run converts a given Envir directory itself, whatever folder named Envir it holds.
      if (core::EnvirLayout::Of(dropped, files).HoldsEnvirFiles(files)) {
        return DropPlacement{FormEdit::EnvirDir, dropped};
      }
      subfolder = core::EnvirSubfolderOf(dropped, files);
    } catch (const std::exception&) {
      // A folder that cannot be listed is taken as dropped; the run's start says why it fails.
    }
    return DropPlacement{FormEdit::EnvirDir, subfolder.value_or(dropped)};
  }
  if (!core::IsExistingFile(files, dropped)) return std::nullopt;
  // A name in GBK bytes, as unpacked from a Windows archive, is compared as the text it spells.
  const core::Utf8String name = core::TextFromPath(dropped.filename());
  if (!HasTextExtension(name.bytes())) return std::nullopt;
  for (const PathField& field : kPathFields) {
    if (field.edit != FormEdit::EnvirDir &&
        core::EqualsIgnoringAsciiCase(name.bytes(), ControlNamed(field.control).text)) {
      return DropPlacement{field.edit, dropped};
    }
  }
  if (underPointer && *underPointer != FormEdit::EnvirDir) {
    return DropPlacement{*underPointer, dropped};
  }
  return std::nullopt;
}

}  // namespace larkspan::form
