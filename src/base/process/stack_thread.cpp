/*
 * Runs a callable on a thread with a chosen stack size and brings its result or exception back.
 * The Job lives on the caller's stack, which works because the join comes before it is read or
 * goes out of scope.
 */
#include "base/process/stack_thread.h"

#include <pthread.h>

#include <exception>

namespace base {
namespace {

struct Job {
  const std::function<int()>& work;
  int result = 0;
  std::exception_ptr failure;
};

void* RunJob(void* argument) {
  Job& job = *static_cast<Job*>(argument);
  try {
    job.result = job.work();
  } catch (...) {
    // An exception that left the thread's start function would end the process.
    job.failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

int RunWithStack(std::size_t stack_bytes, const std::function<int()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return work();
  }
  Job job{work, 0, nullptr};
  pthread_t thread{};
  const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, RunJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    return work();
  }
  pthread_join(thread, nullptr);
  if (job.failure) {
    std::rethrow_exception(job.failure);
  }
  return job.result;
}

}  // namespace base
