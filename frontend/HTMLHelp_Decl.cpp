/*
 * Loads the help library with dlopen at the first HtmlHelp call, looks up its five chm_ functions,
 * binds them into the help run time's entry point and sends it HH_INITIALIZE once; every later
 * call goes straight to the stored entry.
 */
#include "frontend/HTMLHelp_Decl.h"

#include "platform/SysUtils.h"

#include <dlfcn.h>

void* HtmlHelpLibrary = nullptr;
THtmlHelpEntry HtmlHelpEntry = nullptr;
std::uint32_t HtmlHelpCookie = 0;
std::string HtmlHelpLibraryFile = "libchm.so.1";

namespace {

template <typename F>
bool LookUp(F& Target, const char* Name) {
  Target = reinterpret_cast<F>(dlsym(HtmlHelpLibrary, Name));
  return Target != nullptr;
}

}  // namespace

QWidget* HtmlHelp(QWidget* CallerWindow, const std::string& FileName, std::uint32_t Command,
                  std::uintptr_t Data) {
  if (HtmlHelpEntry == nullptr) {
    if (HtmlHelpLibrary == nullptr) {
      // A library loaded by an earlier call whose lookups failed stays loaded and is reused; only
      // the lookups are tried again.
      HtmlHelpLibrary = dlopen(HtmlHelpLibraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (HtmlHelpLibrary == nullptr) {
        throw Exception(std::string("HHCtrl.OCX not installed!") + '\r' + " HTMLHELP cannot displayed!");
      }
    }
    ChmFunctions chm;
    // The lookups stop at the first missing name, and HtmlHelpEntry stays null, so the next call
    // binds again.
    if (!LookUp(chm.open, "chm_open") || !LookUp(chm.close, "chm_close") ||
        !LookUp(chm.resolve_object, "chm_resolve_object") ||
        !LookUp(chm.retrieve_object, "chm_retrieve_object") || !LookUp(chm.enumerate, "chm_enumerate")) {
      throw Exception("Function HTMLHELP cannot loaded!");
    }
    HtmlHelpEntry = BindHelpRuntime(chm);
    HtmlHelpEntry(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<std::uintptr_t>(&HtmlHelpCookie));
  }
  return HtmlHelpEntry(CallerWindow, FileName.c_str(), Command, Data);
}
