// What the tests of the job built with its steps reported (qm_update_steps) share.
#pragma once

#include <cstddef>
#include <functional>

#include "update/steps.h"

namespace update_test {

// What the job does at each step it reaches, for the life of the object; called on the job's
// threads.
class OnStep {
 public:
  explicit OnStep(std::function<void(update::Step, std::size_t)> action);
  OnStep(const OnStep&) = delete;
  OnStep& operator=(const OnStep&) = delete;
  ~OnStep();
};

}  // namespace update_test
