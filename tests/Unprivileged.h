// Checks whose outcome rests on file permissions, run where those permissions bind. Root
// passes every permission bit, so under root the check runs in a child process that has
// dropped to the unprivileged user "nobody" or, where that is not possible, in a child with a
// mount namespace of its own in which the read-only path is a read-only bind mount (EROFS
// binds root too).
#pragma once

#include <cerrno>
#include <functional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

struct TDeniedRun {
  bool Ran = false;        // the check ran where the permissions bind
  std::string Failure;     // what the check found wrong; empty when it held
  std::string SkipReason;  // why it could not run (Ran false)
};

namespace detail {

constexpr int kCannotRun = 77;

// Runs the check in a forked child after `enter` set the child up; kCannotRun from `enter`
// means this way is not open here.
inline bool RunInChild(const std::function<bool()>& enter, const std::function<std::string()>& check,
                       TDeniedRun& run) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    if (!enter()) _exit(kCannotRun);
    const std::string failure = check();
    size_t done = 0;
    while (done < failure.size()) {
      const ssize_t n = write(fds[1], failure.data() + done, failure.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(failure.empty() ? 0 : 1);
  }
  close(fds[1]);
  std::string failure;
  char buf[512];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0)
      failure.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRun) return false;
  run.Ran = true;
  run.Failure = failure;
  if (failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    run.Failure = "the checking child ended abnormally (status " + std::to_string(status) + ")";
  return true;
}

}  // namespace detail

// Runs `check` as a user whose writes the permission bits refuse. `workFolder` is the test's
// folder: under root it is handed to "nobody", who must be able to write there, so only the
// read-only path's own bits can refuse. `readOnlyPath` is what the bind mount makes
// read-only when no user switch is possible.
inline TDeniedRun RunWhereWritesAreDenied(const std::string& workFolder, const std::string& readOnlyPath,
                                          const std::function<std::string()>& check) {
  TDeniedRun run;
  if (geteuid() != 0) {
    run.Ran = true;
    run.Failure = check();
    return run;
  }
  if (const passwd* pw = getpwnam("nobody")) {
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    struct stat before {};
    if (stat(workFolder.c_str(), &before) == 0 && chown(workFolder.c_str(), uid, gid) == 0) {
      const bool ran = detail::RunInChild(
          [&] {
            return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && geteuid() != 0 &&
                   access(workFolder.c_str(), W_OK | X_OK) == 0;
          },
          check, run);
      if (chown(workFolder.c_str(), before.st_uid, before.st_gid) != 0) {
        // The folder stays nobody's; root removes it all the same.
      }
      if (ran) return run;
    }
  }
  const bool ran = detail::RunInChild(
      [&] {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(readOnlyPath.c_str(), readOnlyPath.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, readOnlyPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
      },
      check, run);
  if (!ran)
    run.SkipReason =
        "running as root, which writes whatever the permission bits say, and neither a switch to the user "
        "\"nobody\" (setuid) nor a read-only bind mount (needs CAP_SYS_ADMIN) is possible here";
  return run;
}

}  // namespace unprivileged
