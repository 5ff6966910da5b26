#include "platform/AppException.h"

#include <cstdio>

namespace {
TApplicationExceptionHandler& Handler() {
  static TApplicationExceptionHandler handler;
  return handler;
}
}  // namespace

void SetApplicationExceptionHandler(TApplicationExceptionHandler handler) { Handler() = std::move(handler); }

void HandleApplicationException(const std::exception& e) {
  // A copy, so a handler that installs another one is not destroyed while it runs.
  const TApplicationExceptionHandler handler = Handler();
  if (handler) {
    handler(e);
  } else {
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
  }
}
