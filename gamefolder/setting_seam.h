// The one registry call of the setting that tests replace: no key that opens with full access
// can be made to refuse a value, so a failing store is only reached through a stand-in.
#pragma once

#include <windows.h>

namespace gamefolder::seam {

using SetValueFn = LSTATUS(WINAPI*)(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                    const BYTE* data, DWORD size);

// RegSetValueExW, unless a test has put its stand-in here.
extern SetValueFn set_value;

}  // namespace gamefolder::seam
