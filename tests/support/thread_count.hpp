#pragma once
// The number of live threads of a process (0: this one), for tests that show
// a program keeps its threads few. -1 where the system does not tell.

#include <sys/types.h>
#include <unistd.h>

#include <string>

#if defined(__APPLE__)
#include <libproc.h>
#include <mach/mach.h>
#elif defined(__linux__)
#include <dirent.h>
#endif

namespace vantor::test_support {

inline int threadCount(pid_t pid = 0) {
#if defined(__APPLE__)
  if (pid == 0 || pid == ::getpid()) {
    thread_act_array_t threads = nullptr;
    mach_msg_type_number_t count = 0;
    if (task_threads(mach_task_self(), &threads, &count) != KERN_SUCCESS) return -1;
    for (mach_msg_type_number_t i = 0; i < count; ++i) mach_port_deallocate(mach_task_self(), threads[i]);
    vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(threads), count * sizeof(thread_act_t));
    return static_cast<int>(count);
  }
  proc_taskinfo info{};
  if (proc_pidinfo(pid, PROC_PIDTASKINFO, 0, &info, sizeof info) != static_cast<int>(sizeof info)) return -1;
  return info.pti_threadnum;
#elif defined(__linux__)
  const std::string path = "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/task";
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count;
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace vantor::test_support
