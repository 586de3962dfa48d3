// A job object for the processes that the tests start on Windows: every process in it ends once
// its last handle closes, as when the process that made it ends, however it ends.
#pragma once

#include <windows.h>

inline HANDLE jobThatEndsWithIt() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}
