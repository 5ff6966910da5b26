// The application's exception handler: where an exception goes that no caller can take, such
// as one that escaped a handler of the process runner's events. The front end installs its
// error box here; until then the message goes to standard error. Main thread only.
#pragma once

#include <exception>
#include <functional>

using TApplicationExceptionHandler = std::function<void(const std::exception&)>;

// An empty handler restores the default (standard error).
void SetApplicationExceptionHandler(TApplicationExceptionHandler handler);
void HandleApplicationException(const std::exception& e);
