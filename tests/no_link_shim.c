/* Preloaded into zelt by tests/no_link_test.sh: makes the process see a file
 * system without hard links and without renameat2's RENAME_NOREPLACE, as some
 * FUSE and network mounts are.  link(2) fails with EPERM (as on FAT) and
 * renameat2(2) with EINVAL (flags the file system does not support).
 *
 * With ZELT_SHIM_KEEP_RENAME set in the environment, renameat2 is left to
 * the system: a file system without hard links that has the exclusive rename
 * (tests/faults_sweep_test.sh sweeps that path's calls). */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

int link(const char *from, const char *to) {
  (void)from;
  (void)to;
  errno = EPERM;
  return -1;
}

int linkat(int from_dir, const char *from, int to_dir, const char *to, int flags) {
  (void)from_dir;
  (void)from;
  (void)to_dir;
  (void)to;
  (void)flags;
  errno = EPERM;
  return -1;
}

int renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned int flags) {
#ifdef SYS_renameat2
  if (getenv("ZELT_SHIM_KEEP_RENAME") != NULL) {
    return (int)syscall(SYS_renameat2, from_dir, from, to_dir, to, flags);
  }
#endif
  (void)from_dir;
  (void)from;
  (void)to_dir;
  (void)to;
  (void)flags;
  errno = EINVAL;
  return -1;
}
