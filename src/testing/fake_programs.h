// A program runner that finds what a test says is there and records what it
// was asked to run, without running anything.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/programs.h"

namespace zelt {

class FakeProgramRunner : public ProgramRunner {
 public:
  std::map<std::string, std::string> found;           // file name -> path
  bool can_issue = true;                              // what run answers
  std::string failure = "COMSPEC is unset or empty";  // why, when it cannot issue
  std::vector<std::string> runs;                      // "path arguments" of each run asked for

  std::optional<std::string> find_program(const std::string& name) override {
    auto it = found.find(name);
    if (it == found.end()) return std::nullopt;
    return it->second;
  }
  bool run(const std::string& program, const std::string& arguments) override {
    runs.push_back(program + arguments);
    return can_issue;
  }
  std::string last_run_failure() const override { return can_issue ? "" : failure; }
};

}  // namespace zelt
