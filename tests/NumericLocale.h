// Switches the C library's numeric locale for the life of the object (tests only).
#pragma once

#include <clocale>
#include <string>

class NumericLocale {
 public:
  explicit NumericLocale(const char* name) : FOld(setlocale(LC_NUMERIC, nullptr)) {
    FOk = setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~NumericLocale() { setlocale(LC_NUMERIC, FOld.c_str()); }
  NumericLocale(const NumericLocale&) = delete;
  NumericLocale& operator=(const NumericLocale&) = delete;
  // False when the machine lacks the locale (scripts/setup generates de_DE.UTF-8).
  bool Ok() const { return FOk; }

 private:
  std::string FOld;
  bool FOk;
};
