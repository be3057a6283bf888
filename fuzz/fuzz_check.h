// The property checks of the fuzz targets: a failed one reports and aborts, which both libFuzzer
// and the corpus replays see as a failure.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QM_FUZZ_CHECK(condition)                                                         \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
