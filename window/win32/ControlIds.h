// The identifiers that the window gives its controls and their subclasses.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace larkspan::win32 {

// A control's id is this plus its row in the layout table; a browse button's, the other one
// plus the row of its edit.
inline constexpr int kFirstControlId = 100;
inline constexpr int kFirstBrowseButtonId = 200;
inline constexpr UINT_PTR kSpinEditSubclass = 1;
inline constexpr UINT_PTR kBrowseKeySubclass = 2;
inline constexpr UINT_PTR kListToolTipSubclass = 3;
// The system menu's "关于": below the system's own commands, a multiple of 16.
inline constexpr UINT kAboutCommand = 0x0010;

}  // namespace larkspan::win32
