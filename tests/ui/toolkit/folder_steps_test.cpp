/*
 * Checks how ui::StepsFromRoot splits a path into the steps that lead down to it, each with a
 * short name and the full path up to that point. A table of cases feeds one test, which compares
 * names and paths separately and in order.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/toolkit/folder_steps.h"

namespace {

// The two lists run in parallel: names[i] labels the step whose full path is paths[i].
struct StepsCase {
  const wchar_t* folder;
  std::vector<std::wstring> names;
  std::vector<std::wstring> paths;
};

void PrintTo(const StepsCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::wstring(c.folder));
}

class FolderSteps : public testing::TestWithParam<StepsCase> {};

TEST_P(FolderSteps, RunFromTheRootDownToTheFolder) {
  const StepsCase& c = GetParam();
  std::vector<std::wstring> names, paths;
  for (const ui::FolderStep& step : ui::StepsFromRoot(c.folder)) {
    names.push_back(step.name);
    paths.push_back(step.path);
  }
  EXPECT_EQ(names, c.names);
  EXPECT_EQ(paths, c.paths);
}

// Doubled, trailing and forward slashes disappear, a bare drive gains its backslash, a server and
// share form one step, and an empty path has none.
INSTANTIATE_TEST_SUITE_P(
    Paths, FolderSteps,
    testing::Values(
        StepsCase{L"C:\\", {L"C:\\"}, {L"C:\\"}}, StepsCase{L"C:", {L"C:\\"}, {L"C:\\"}},
        StepsCase{L"C:\\Games\\Quill moor",
                  {L"C:\\", L"Games", L"Quill moor"},
                  {L"C:\\", L"C:\\Games", L"C:\\Games\\Quill moor"}},
        StepsCase{L"d:\\a\\\\b\\", {L"d:\\", L"a", L"b"}, {L"d:\\", L"d:\\a", L"d:\\a\\b"}},
        StepsCase{L"C:/a/b", {L"C:\\", L"a", L"b"}, {L"C:\\", L"C:\\a", L"C:\\a\\b"}},
        StepsCase{L"\\\\server\\share\\dir",
                  {L"\\\\server\\share", L"dir"},
                  {L"\\\\server\\share", L"\\\\server\\share\\dir"}},
        StepsCase{L"\\\\server\\share", {L"\\\\server\\share"}, {L"\\\\server\\share"}},
        StepsCase{L"sub\\dir", {L"sub", L"dir"}, {L"sub", L"sub\\dir"}}, StepsCase{L"", {}, {}}));

}  // namespace
