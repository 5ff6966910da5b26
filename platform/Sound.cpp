#include "platform/Sound.h"

#include "platform/SysUtils.h"

#include <canberra.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Margin on top of a sound's length: server start-up, opening the device, draining.
constexpr long long kMarginMs = 5000;
// Time-box of a sound whose length we cannot read (the default sound, other formats).
constexpr long long kUnknownLengthMs = 10000;
// How long past its time-box the caller waits for the worker to give up on a sound.
constexpr long long kGraceMs = 500;
// Beeps queued while the worker is busy beyond this are dropped, not piled up.
constexpr size_t kMaxQueued = 8;

struct Job {
  std::string eventId;  // played when `file` is empty, or as the fallback of a file
  std::string file;
  bool wait = false;           // the worker waits until the sound has ended
  Clock::time_point deadline;  // the worker gives up waiting then

  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool ok = false;
};

// One playback's end, signalled from canberra's callback. It is left to the callback to free
// when the worker gave up waiting, since canberra may still call it later.
struct Finish {
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  bool abandoned = false;
  int error = CA_SUCCESS;
};

void OnFinished(ca_context*, uint32_t, int error, void* userdata) {
  auto* f = static_cast<Finish*>(userdata);
  std::unique_lock lock(f->m);
  f->finished = true;
  f->error = error;
  if (f->abandoned) {
    lock.unlock();
    delete f;
    return;
  }
  f->cv.notify_all();
}

// ALSA writes a page of complaints to standard error on every attempt on a machine without a
// sound card. Its library is already loaded by canberra's ALSA driver when that is used.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
}

class SoundWorker {
 public:
  // Never destroyed: the detached thread may still run during static destruction.
  static SoundWorker& Instance() {
    static SoundWorker* worker = new SoundWorker;
    return *worker;
  }

  bool Submit(std::shared_ptr<Job> job) {
    std::lock_guard lock(m_);
    if (queue_.size() >= kMaxQueued) return false;
    // A worker still inside a sound long after its time-box hangs in the sound system
    // (a device that never opens): nothing more is sent its way.
    if (current_ && Clock::now() > current_->deadline + milliseconds(kGraceMs)) return false;
    queue_.push_back(std::move(job));
    cv_.notify_one();
    return true;
  }

 private:
  SoundWorker() {
    std::thread([this] { Run(); }).detach();
  }

  void Run() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return !queue_.empty(); });
        job = queue_.front();
        queue_.pop_front();
        current_ = job;
      }
      bool ok = Perform(*job);
      {
        std::lock_guard lock(m_);
        current_.reset();
      }
      std::lock_guard lock(job->m);
      job->ok = ok;
      job->done = true;
      job->cv.notify_all();
    }
  }

  bool Perform(const Job& job) {
    if (!ctx_) {
      QuietAlsa();
      if (ca_context_create(&ctx_) != CA_SUCCESS) {
        ctx_ = nullptr;
        return false;
      }
    }
    if (!job.file.empty()) {
      int err = Play(CA_PROP_MEDIA_FILENAME, job.file, "volatile", job);
      if (err == CA_SUCCESS) return true;
      // No file to play (or none we can decode): the default sound, as the system does.
      if (err != CA_ERROR_NOTFOUND && err != CA_ERROR_CORRUPT && err != CA_ERROR_NOTSUPPORTED &&
          err != CA_ERROR_TOOBIG && err != CA_ERROR_IO && err != CA_ERROR_ACCESS)
        return false;
    } else {
      int err = Play(CA_PROP_EVENT_ID, job.eventId, "permanent", job);
      if (err == CA_SUCCESS) return true;
      if (err != CA_ERROR_NOTFOUND || job.eventId == "bell") return false;
    }
    return Play(CA_PROP_EVENT_ID, "bell", "permanent", job) == CA_SUCCESS;
  }

  int Play(const char* key, const std::string& value, const char* cache, const Job& job) {
    ca_proplist* props = nullptr;
    if (ca_proplist_create(&props) != CA_SUCCESS) return CA_ERROR_OOM;
    ca_proplist_sets(props, key, value.c_str());
    ca_proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, cache);
    uint32_t id = ++lastId_;
    int err;
    if (!job.wait) {
      err = ca_context_play_full(ctx_, id, props, nullptr, nullptr);
      ca_proplist_destroy(props);
      return err;
    }
    auto* finish = new Finish;
    err = ca_context_play_full(ctx_, id, props, OnFinished, finish);
    ca_proplist_destroy(props);
    if (err != CA_SUCCESS) {
      // canberra calls back only for a playback it has started
      delete finish;
      return err;
    }
    std::unique_lock lock(finish->m);
    if (!finish->cv.wait_until(lock, job.deadline, [finish] { return finish->finished; })) {
      lock.unlock();
      ca_context_cancel(ctx_, id);
      lock.lock();
      if (!finish->finished) {
        finish->abandoned = true;
        return CA_ERROR_CANCELED;
      }
    }
    err = finish->error;
    lock.unlock();
    delete finish;
    return err;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::shared_ptr<Job> current_;
  ca_context* ctx_ = nullptr;  // worker thread only
  uint32_t lastId_ = 0;
};

}  // namespace

const char* BeepEventId(unsigned type) {
  switch (type) {
    case BEEP_STOP: return "dialog-error";
    case BEEP_QUESTION: return "dialog-question";
    case BEEP_EXCLAMATION: return "dialog-warning";
    case BEEP_ASTERISK: return "dialog-information";
    default: return "bell";
  }
}

bool MessageBeep(unsigned type) {
  auto job = std::make_shared<Job>();
  job->eventId = BeepEventId(type);
  job->deadline = Clock::now() + milliseconds(kUnknownLengthMs);
  return SoundWorker::Instance().Submit(std::move(job));
}

bool PlaySoundFile(const std::string& fileName) {
  if (PlaySoundFileHook) return PlaySoundFileHook(fileName);
  auto job = std::make_shared<Job>();
  // A pipe or a device in the sound file's place would keep its reading waiting for good: it
  // counts as missing, and the default sound plays.
  job->file = IsRegularOrAbsent(fileName) ? fileName : std::string();
  job->eventId = BeepEventId(BEEP_DEFAULT);
  job->wait = true;
  // The time-box covers the file and, when it cannot be played, the default sound.
  const long long length = WavDurationMs(fileName);
  job->deadline = Clock::now() + milliseconds(length >= 0 ? length + kMarginMs : kUnknownLengthMs);
  if (!SoundWorker::Instance().Submit(job)) return false;
  std::unique_lock lock(job->m);
  if (!job->cv.wait_until(lock, job->deadline + milliseconds(kGraceMs), [&job] { return job->done; }))
    return false;
  return job->ok;
}

long long WavDurationMs(const std::string& fileName) {
  if (!IsRegularFile(fileName)) return -1;
  std::ifstream in(fileName, std::ios::binary);
  unsigned char header[12];
  if (!in.read(reinterpret_cast<char*>(header), 12)) return -1;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return -1;
  in.seekg(0, std::ios::end);
  const long long fileSize = in.tellg();
  long long pos = 12;
  uint32_t byteRate = 0;
  while (pos + 8 <= fileSize) {
    unsigned char chunk[8];
    in.seekg(pos);
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) return -1;
    const long long size = LittleEndian32(chunk + 4);
    const long long body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
      byteRate = LittleEndian32(fmt + 8);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (byteRate == 0) return -1;
      // Streamed or truncated files carry a size past the end: count what is there.
      const long long bytes = std::min(size, fileSize - body);
      return bytes * 1000 / byteRate;
    }
    pos = body + size + (size & 1);
  }
  return -1;
}
