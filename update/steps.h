// The moments of the update job at which a test build stops or holds it. Tests build the job a
// second time with QM_UPDATE_STEPS defined and give Reached a body; the updater is built
// without it, and the calls compile to nothing.
#pragma once

#include <cstddef>

namespace update {

enum class Step {
  FileStaged,      // a staged file is complete and checked
  JournalWritten,  // the journal is on the disk; no target has changed yet
  BackupMade,      // a target has its backup
  TargetReplaced,  // a staged file stands at its target's name
  BackupRemoved,   // a backup is gone
  Committed,       // the journal says every target holds its new file (file 0)
};

#ifdef QM_UPDATE_STEPS
// `file` is the index in the payload list (0 for JournalWritten and Committed). May be called from
// the staging threads at once.
void Reached(Step step, std::size_t file);
#else
inline void Reached(Step, std::size_t) {}
#endif

}  // namespace update
